#pragma once

#include <qcoro/qcorotask.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "models/task_board.h"
#include "utils/cubit.h"
#include "utils/request_slot.h"

namespace corvanta {

class BackendClient;
class FilePicker;
class InAppNotificationUtils;

// What the task boards use besides the backend.
struct TaskBoardServices {
    BackendClient* backend = nullptr;
    // The choosable libraries of a connection; none: no library filter choices.
    std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)>
        librarySelectionItems;
    // The library id a choice stands for; throws when it cannot be resolved.
    std::function<QCoro::Task<QString>(LibrarySelectionItem item)> libraryIdOf;
    // The open-file dialog of the import; none: no import.
    FilePicker* files = nullptr;
    InAppNotificationUtils* notifications = nullptr;
};

// The progress of a running task import: the tasks created (or refused) of all, or while the
// file is still read (no tasks yet), the percentage read.
struct TaskImportProgress {
    int done = 0;
    int total = 0;
    int readPercent = 100;
    bool operator==(const TaskImportProgress&) const = default;
};

// The one holder of the task boards: the boards, the selected board's tasks, filters, sorting
// and view mode; moves tasks, hides them, imports tasks and saves boards for the editor.
class TaskBoardCubit : public Cubit<TaskBoardState> {
    Q_OBJECT
public:
    explicit TaskBoardCubit(TaskBoardServices services, QObject* parent = nullptr);
    ~TaskBoardCubit() override;

    // Replaces the state, noting whether its tasks changed.
    void emit(TaskBoardState next);
    // Counts the changes of the tasks: screens fill their columns again only when it moved.
    quint64 itemsRevision() const { return itemsRevision_; }
    // The task the newest change of the tasks was confined to (its values changed in place, the
    // others untouched); none when it was any other change.
    const std::optional<QString>& itemsChangedTask() const { return changedTask_; }

    // A call while a load runs makes the load run once more after it, so nothing new is missed.
    QCoro::Task<void> loadBoards(bool callLoadItems = true);
    // Only the newest load counts; `itemsLoading` ends false even when a step fails.
    QCoro::Task<void> loadItems();
    QCoro::Task<QStringList> loadOptionsForSelectedBoard(bool force = false);
    void selectTaskBoard(const TaskBoard& board);
    void selectLibraryFilter(std::vector<std::optional<LibrarySelectionItem>> entries);
    void setAllLibraryFilterItems(const std::vector<LibrarySelectionItem>& entries);
    void updateSorting(const QString& columnKey, bool ascending,
                       std::optional<BackEndcustomFieldResult> field);
    void toogleVisibility();
    // Hides or shows a task and saves the board's hidden list; a refused save undoes it.
    QCoro::Task<void> toogleItemVisibility(QString taskId);
    void setViewMode(TaskBoardViewMode mode);
    // Moves a task into the column of `value`: at once on screen, then saved. A refused save
    // moves it back (unless it was moved again meanwhile) and says so. An empty value, no status
    // field or a task of another document type writes nothing.
    QCoro::Task<void> updateTaskCustomfieldValue(QString value, BackEndExternalDocumentResult task);
    // Adds a document that was attached to a task on the backend to the task's card.
    void addFileToItem(const QString& taskId, int boardId,
                       const BackEndExternalDocumentResult& document);
    QCoro::Task<std::optional<TaskBoard>> editTaskBoard(TaskBoard board);
    QCoro::Task<void> deleteTaskBoard(TaskBoard board);

    // Imports tasks from a CSV file the user picks (see task_board_import.cpp).
    QCoro::Task<void> importTasksCsv();
    // Imports from a known file; the picker's part of the import.
    QCoro::Task<void> importTasksFromFile(QString path);
    // The open-file dialog of the import, given by the screens.
    void setFilePicker(FilePicker* files) { services_.files = files; }
    void cancelImport();
    const std::optional<TaskImportProgress>& importProgress() const { return importProgress_; }

Q_SIGNALS:
    void importProgressChanged();

private:
    // Changes one task in place; `change` answers whether anything differs.
    template <class Change>
    void modifyTask(const QString& taskId, Change&& change) {
        modify([&](TaskBoardState& st) {
            if (!change(st)) return false;
            ++itemsRevision_;
            changedTask_ = taskId;
            return true;
        });
    }
    QCoro::Task<void> loadBoardsOnce(bool callLoadItems);
    QCoro::Task<void> loadLibrarySelectionItems();
    void setImportProgress(std::optional<TaskImportProgress> progress);
    void toastError(const QString& text);
    void toastInfo(const QString& text);

    TaskBoardServices services_;
    RequestSlot items_{this};
    RequestSlot libraries_{this};
    bool reloadBoards_ = false;
    bool reloadWithItems_ = false;
    bool importing_ = false;
    bool importCancelled_ = false;
    // Set to stop the reading of the import's file, which runs on a thread of its own.
    std::shared_ptr<std::atomic_bool> importStop_;
    std::optional<TaskImportProgress> importProgress_;
    quint64 itemsRevision_ = 0;
    std::optional<QString> changedTask_;
};

}  // namespace corvanta
