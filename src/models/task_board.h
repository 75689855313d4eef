#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "models/library_selection_item.h"
#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/json.h"

namespace corvanta {

// A board over the documents of one document type: columns by a status field.
struct TaskBoard {
    std::optional<int> id;
    QString name;
    std::optional<QString> description;
    std::optional<BackEndDocumentTypeResult> documentType;
    std::vector<BackEndDocumentTypeResult> smartUploadDocumentTypes;
    std::optional<TenantLibraryInfo> libraryInfo;
    std::optional<BackEndcustomFieldResult> statusCustomField;
    std::optional<BackEndcustomFieldResult> titleCustomField;
    // Absent and empty differ.
    std::optional<std::vector<BackEndCustomFieldOrder>> visibleCustomFields;
    QStringList hiddenItems;

    // Reads the backend's board record; a missing or mistyped required key throws. The board's
    // place is its document type's: a whole connection for a connection-wide type, else the
    // type's library; `tenantOfDrive` finds the connection of a type without a tenant id.
    static TaskBoard fromBackEnd(const json& j,
                                 const std::function<QString(const QString&)>& tenantOfDrive = {});
    // The board update's input, keys in the backend's order. Needs a document type and both
    // fields.
    ordered_json toEditorMap() const;
    ordered_json toJson() const;
    QString toString() const;
    bool isStringStatusField() const;
    bool operator==(const TaskBoard&) const = default;
};
std::size_t qHash(const TaskBoard& board, std::size_t seed = 0);

enum class TaskBoardViewMode { list, kanban };
enum class TaskBoardListDialogType { create = 0, manage = 1 };

// A column's order: the field (none: the board's title field) and the direction.
struct TaskBoardSorting {
    std::optional<BackEndcustomFieldResult> field;
    bool ascending = true;
    bool operator==(const TaskBoardSorting&) const = default;
};

struct TaskBoardState {
    std::optional<TaskBoard> selectedBoard;
    std::vector<std::optional<LibrarySelectionItem>> libraryFilter;
    std::vector<TaskBoard> boards;
    bool showHiddenItems = false;
    bool loading = false;
    bool itemsLoading = false;
    std::vector<BackEndExternalDocumentResult> items;
    TaskBoardViewMode viewMode = TaskBoardViewMode::kanban;
    std::optional<std::vector<LibrarySelectionItem>> librarySelectionItems;
    std::optional<QStringList> selectedBoardOptions;
    // Column key (the empty text for the column without status) to its order.
    std::map<QString, TaskBoardSorting> sorting;
    // Tasks the backend holds beyond the ones loaded (it answers at most 10,000).
    int totalItemsCount = 0;

    // The boards the user may manage: those of an administered connection (a connection-wide
    // board) or library.
    std::vector<TaskBoard> adminBoards(const QStringList& adminTenantIds,
                                       const QStringList& adminDriveIds) const;
    QString toString() const;
    bool operator==(const TaskBoardState&) const = default;
};

// The value of a task's custom field; none when the task has no entry for it.
const QString* taskValue(const BackEndExternalDocumentResult& task, int customFieldId);
// A task is hidden when its id is among the board's hidden ones.
bool isTaskHidden(const TaskBoard* board, const BackEndExternalDocumentResult& task);

struct TaskSortKey;

// The display order of a column's tasks: by the entry's field (else the board's title field),
// ascending unless the entry says otherwise. Tasks without a value lead when ascending; values
// that do not parse as the field's kind follow the parsed ones; ties keep their loaded order
// (their index among the loaded tasks), so the order is total and one task can be placed alone.
class TaskOrder {
public:
    TaskOrder(const std::optional<TaskBoardSorting>& entry, const std::optional<TaskBoard>& board);
    // Whether task `a` (loaded at `aIndex`) comes before task `b`.
    bool before(const BackEndExternalDocumentResult& a, int aIndex,
                const BackEndExternalDocumentResult& b, int bIndex) const;
    // Sorts indices into `items`.
    void sort(const std::vector<BackEndExternalDocumentResult>& items,
              std::vector<int>& indices) const;
    // Where task `item` goes among `sorted` (indices into `items` in this order, not holding it).
    std::size_t position(const std::vector<BackEndExternalDocumentResult>& items,
                         const std::vector<int>& sorted, int item) const;

private:
    bool keyBefore(const TaskSortKey& x, int xIndex, const TaskSortKey& y, int yIndex) const;
    std::optional<int> fieldId_;
    int kind_ = 0;
    bool ascending_ = true;
};

// The tasks in display order (see TaskOrder): by the entry's field (else the board's title field),
// ascending unless the entry says otherwise. Tasks without a value lead when ascending; values that
// do not parse as the field's kind follow the parsed ones; ties keep their loaded order.
std::vector<BackEndExternalDocumentResult> sortItems(
    std::vector<BackEndExternalDocumentResult> items, const std::optional<TaskBoardSorting>& entry,
    const std::optional<TaskBoard>& board);

}  // namespace corvanta
