#pragma once

#include <qcoro/qcorotask.h>

#include "models/task_board.h"
#include "utils/cubit.h"

namespace corvanta {

class TaskBoardCubit;

struct TaskBoardEditState {
    TaskBoard board;
    bool loading = false;

    // A name, a place, a document type, a status and a title field.
    bool canSave() const;
    // A new board named by "common.tasks" when none is given.
    static TaskBoardEditState initial(const std::optional<TaskBoard>& board);
    QString toString() const;
    bool operator==(const TaskBoardEditState&) const = default;
};

// The editor's holder of one board.
class TaskBoardEditCubit : public Cubit<TaskBoardEditState> {
    Q_OBJECT
public:
    TaskBoardEditCubit(TaskBoardCubit& boards, const std::optional<TaskBoard>& board,
                       QObject* parent = nullptr);

    struct Update {
        std::optional<QString> name;
        std::optional<std::optional<QString>> description;
        std::optional<std::vector<BackEndDocumentTypeResult>> smartUploadDocumentTypes;
        std::optional<std::optional<BackEndcustomFieldResult>> statusCustomField;
        std::optional<std::optional<BackEndcustomFieldResult>> titleCustomField;
        std::optional<std::optional<std::vector<BackEndCustomFieldOrder>>> visibleCustomFields;
    };
    void updateBoard(const Update& update);
    // Another type clears the status, title and visible fields.
    void updateDocType(const std::optional<BackEndDocumentTypeResult>& type);
    // Another connection or library clears the type and the fields.
    void updateLibrary(const std::optional<TenantLibraryInfo>& library);
    // The saved board, or none when the backend refused it; a raised error is passed on.
    QCoro::Task<std::optional<TaskBoard>> submit();
    QCoro::Task<void> remove();

private:
    void setLoading(bool loading);
    TaskBoardCubit& boards_;
};

}  // namespace corvanta
