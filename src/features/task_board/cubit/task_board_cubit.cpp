/*
 * Holds the state of the task boards and changes it in two ways: most methods copy state(), alter
 * the copy and pass it to emit(), while changes to a single task go through modifyTask() in place.
 * Loading boards leads on to the library choices and the tasks, and loading tasks first fetches
 * the status options. Hiding or moving a task shows at once, is then saved, and is taken back when
 * saving fails. Each wait may outlive the cubit or the selected board, so code after a wait checks
 * for that and reads the state afresh.
 */
#include "features/task_board/cubit/task_board_cubit.h"

#include <QDebug>
#include <QPointer>

#include "utils/backend/backend_client.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

namespace corvanta {

TaskBoardCubit::TaskBoardCubit(TaskBoardServices services, QObject* parent)
    : Cubit(TaskBoardState{}, parent), services_(std::move(services)) {}

TaskBoardCubit::~TaskBoardCubit() {
    // The flag is shared, so the thread reading the import file can still look at it after the
    // cubit is gone.
    if (importStop_) importStop_->store(true);
}

void TaskBoardCubit::cancelImport() {
    // Kept apart from the stop flag, which may not exist at this moment.
    importCancelled_ = true;
    if (importStop_) importStop_->store(true);
}

void TaskBoardCubit::toastError(const QString& text) {
    // Without a notifier the message is dropped.
    if (services_.notifications) services_.notifications->showFlushbarError(text);
}

void TaskBoardCubit::toastInfo(const QString& text) {
    if (services_.notifications) services_.notifications->showFlushbar(text);
}

// Calls made during a load are folded into one further run. If three arrive and one of them wants
// the tasks, there is a single rerun, and it loads the tasks.
QCoro::Task<void> TaskBoardCubit::loadBoards(bool callLoadItems) {
    if (state().loading) {
        // Asked again while a load runs: that load runs once more when it ends.
        reloadBoards_ = true;
        // Combined with "or", so a later call without tasks does not cancel an earlier wish for
        // them.
        reloadWithItems_ = reloadWithItems_ || callLoadItems;
        co_return;
    }
    QPointer<TaskBoardCubit> self(this);
    bool withItems = callLoadItems;
    for (;;) {
        co_await loadBoardsOnce(withItems);
        // `self` is tested first because reloadBoards_ is a member and the cubit may have gone
        // during the wait.
        if (!self || !reloadBoards_) co_return;
        // Both flags are cleared before the next run, so a call arriving during that run is noted
        // again.
        reloadBoards_ = false;
        withItems = reloadWithItems_;
        reloadWithItems_ = false;
    }
}

// One pass of loading. It keeps the selected board where it can and otherwise falls back to the
// first board, or to none when the list is empty.
QCoro::Task<void> TaskBoardCubit::loadBoardsOnce(bool callLoadItems) {
    if (!services_.backend) co_return;  // nothing to load from
    QPointer<TaskBoardCubit> self(this);
    {
        TaskBoardState next = state();
        next.loading = true;
        emit(std::move(next));
    }
    try {
        std::vector<TaskBoard> boards = co_await services_.backend->loadTaskBoard();
        if (!self) co_return;
        // Taken after the wait: a copy made before it would undo whatever was selected or filtered
        // in the meantime.
        TaskBoardState next = state();
        bool loadItemsNow = callLoadItems;
        if (!next.selectedBoard) {
            if (!boards.empty()) next.selectedBoard = boards.front();
        } else {
            const auto same = std::find_if(boards.begin(), boards.end(), [&](const TaskBoard& b) {
                return b.id == next.selectedBoard->id;
            });
            // Tasks are loaded even if the caller did not ask when the selected board is gone or
            // comes back with different contents.
            if (same == boards.end() || !(*same == *next.selectedBoard)) loadItemsNow = true;
            if (same != boards.end())
                next.selectedBoard = *same;
            else if (!boards.empty())
                next.selectedBoard = boards.front();
            else
                next.selectedBoard.reset();
            // Tasks, sorting, options and filter belonged to the vanished board and must not
            // appear under its replacement.
            if (same == boards.end()) {
                next.items.clear();
                next.sorting.clear();
                next.selectedBoardOptions.reset();
                next.libraryFilter.clear();
            }
        }
        next.loading = false;
        // Moved only here, since `same` and front() above still read from the vector.
        next.boards = std::move(boards);
        emit(std::move(next));
        // Neither call is awaited. A QCoro task starts running when it is called, so the library
        // choices and the tasks load side by side, both for the board emitted just above.
        loadLibrarySelectionItems();
        if (loadItemsNow) loadItems();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Exception while loading task boards " << e.what();
        if (!self) co_return;
        TaskBoardState next = state();
        // Must be lowered on failure too: with `loading` left true, later calls of loadBoards()
        // would only set the rerun flags and load nothing. The boards loaded earlier stay.
        next.loading = false;
        emit(std::move(next));
    }
}

QCoro::Task<void> TaskBoardCubit::loadLibrarySelectionItems() {
    // Started before the checks, so a change to a board without library choices also replaces the
    // request of the previous board.
    const RequestSlot::Request request = libraries_.start();
    const auto& board = state().selectedBoard;
    // Choices exist only for a board whose document type is tenant-global. For other boards,
    // choices left from an earlier board are removed, with an emit only if there were some.
    if (!board || !board->documentType || !board->documentType->isTenantGlobal ||
        !services_.librarySelectionItems) {
        if (state().librarySelectionItems) {
            TaskBoardState next = state();
            next.librarySelectionItems.reset();
            emit(std::move(next));
        }
        co_return;
    }
    // `board` refers into the state, which an emit during the wait can replace, so the tenant is
    // copied out beforehand.
    const QString tenant = board->libraryInfo ? board->libraryInfo->tenantId
                                              : board->documentType->tenantId.value_or(QString());
    try {
        auto items = co_await request.guard(services_.librarySelectionItems(tenant));
        // An empty answer from guard() ends the load and leaves the state as it is.
        if (!items) co_return;
        TaskBoardState next = state();
        next.librarySelectionItems = std::move(*items);
        emit(std::move(next));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Exception while loading library choices " << e.what();
    }
}

// Answers from the state when the options are already there, unless `force` asks for fresh ones. A
// board without a string status field has none and gives an empty list. Errors from the backend
// pass to the caller; loadItems() catches them.
QCoro::Task<QStringList> TaskBoardCubit::loadOptionsForSelectedBoard(bool force) {
    const auto board = state().selectedBoard;
    if (!board || !board->isStringStatusField()) co_return QStringList{};
    if (state().selectedBoardOptions && !force) co_return *state().selectedBoardOptions;
    if (!services_.backend) co_return QStringList{};
    QPointer<TaskBoardCubit> self(this);
    QStringList options = co_await services_.backend->getTaskBoardStatusOptions(*board);
    // The options are a local value and can still be returned when the cubit is gone; only storing
    // them needs it.
    if (!self) co_return options;
    // Kept only while the board they belong to is still the one shown.
    if (state().selectedBoard && state().selectedBoard->id == board->id) {
        TaskBoardState next = state();
        next.selectedBoardOptions = options;
        emit(std::move(next));
    }
    co_return options;
}

// Runs in three steps: the status options, the library ids of the filter, then the tasks. After
// each wait an empty answer ends the run, leaving the state to the newer load.
QCoro::Task<void> TaskBoardCubit::loadItems() {
    if (!services_.backend) co_return;  // nothing to load from
    if (!state().selectedBoard) {
        items_.cancel();
        if (state().itemsLoading) {
            // An outdated load returns without touching `itemsLoading`, so the flag has to be
            // lowered here.
            TaskBoardState next = state();
            next.itemsLoading = false;
            emit(std::move(next));
        }
        co_return;
    }
    const RequestSlot::Request request = items_.start();
    // A copy, because the selection can change during the waits while this run must stay with one
    // board.
    const TaskBoard board = *state().selectedBoard;
    try {
        const std::optional<QStringList> options =
            co_await request.guard(loadOptionsForSelectedBoard(true));
        if (!options) co_return;
        {
            // Raised only after the options have arrived; until then the state does not report the
            // tasks as loading.
            TaskBoardState next = state();
            next.itemsLoading = true;
            emit(std::move(next));
        }
        QStringList driveIds;
        const auto filter = state().libraryFilter;
        for (const auto& entry : filter) {
            // Each entry has its own try, so one that cannot be resolved is logged and left out
            // while the others still count. With three entries and the second failing, two ids are
            // sent.
            try {
                if (!entry || !services_.libraryIdOf) throw std::runtime_error("no library");
                const auto id = co_await request.guard(services_.libraryIdOf(*entry));
                if (!id) co_return;
                driveIds.append(*id);
            } catch (const std::exception& e) {
                qDebug().noquote() << "Exception while loading library filter " << e.what();
            }
        }
        BackendClient::TaskBoardItems loaded;
        if (services_.backend) {
            auto answer =
                co_await request.guard(services_.backend->loadTaskBoardItems(board, driveIds));
            if (!answer) co_return;
            loaded = std::move(*answer);
        }
        TaskBoardState next = state();
        next.items = std::move(loaded.items);
        next.totalItemsCount = loaded.totalItemsCount;
        next.itemsLoading = false;
        emit(std::move(next));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Exception while loading tasks " << e.what();
        // An outdated run must not lower the flag, since it now belongs to the newer load.
        if (!request.isCurrent()) co_return;
        TaskBoardState next = state();
        next.itemsLoading = false;
        emit(std::move(next));
    }
}

// Selecting the board that is already selected works as a reload: the tasks, sorting and options
// are dropped as for a new board, but the library filter stays. That holds only if the boards are
// equal as a whole, not just by id.
void TaskBoardCubit::selectTaskBoard(const TaskBoard& board) {
    TaskBoardState next = state();
    const bool same = next.selectedBoard && *next.selectedBoard == board;
    next.selectedBoard = board;
    if (!same) next.libraryFilter.clear();
    next.items.clear();
    next.totalItemsCount = 0;
    next.sorting.clear();
    next.selectedBoardOptions.reset();
    emit(std::move(next));
    loadLibrarySelectionItems();
    loadItems();
}

// The old tasks stay in the state until the filtered ones arrive.
void TaskBoardCubit::selectLibraryFilter(std::vector<std::optional<LibrarySelectionItem>> entries) {
    TaskBoardState next = state();
    next.libraryFilter = std::move(entries);
    emit(std::move(next));
    loadItems();
}

void TaskBoardCubit::setAllLibraryFilterItems(const std::vector<LibrarySelectionItem>&) {
    loadItems();
}

void TaskBoardCubit::updateSorting(const QString& columnKey, bool ascending,
                                   std::optional<BackEndcustomFieldResult> field) {
    TaskBoardState next = state();
    // Sorting is kept per column, so a second call for a column replaces its first. The tasks
    // themselves are neither reordered nor loaded again here.
    next.sorting[columnKey] = TaskBoardSorting{std::move(field), ascending};
    emit(std::move(next));
}

void TaskBoardCubit::toogleVisibility() {
    TaskBoardState next = state();
    // Changes only whether hidden tasks are shown. The board's hidden list stays as it is and
    // nothing is saved.
    next.showHiddenItems = !next.showHiddenItems;
    emit(std::move(next));
}

namespace {

// The board with the task's hidden mark flipped.
TaskBoard withHiddenFlipped(TaskBoard board, const QString& taskId) {
    // An empty id (what an empty stored list reads as) hides nothing.
    board.hiddenItems.removeAll(QString());
    // With "a" hidden, flipping "a" gives an empty list and flipping "b" gives "a", "b".
    if (board.hiddenItems.contains(taskId))
        board.hiddenItems.removeAll(taskId);
    else
        board.hiddenItems.append(taskId);
    return board;
}

// The state holds the board twice, as the selection and in the list. Both copies must change
// together or they would disagree about the hidden tasks.
void putBoard(TaskBoardState& state, const TaskBoard& board) {
    state.selectedBoard = board;
    for (TaskBoard& b : state.boards)
        if (b.id == board.id) b = board;
}

}  // namespace

QCoro::Task<void> TaskBoardCubit::toogleItemVisibility(QString taskId) {
    if (!state().selectedBoard) co_return;
    // The whole board is kept from before and after the change: one to restore, the other to tell
    // whether it changed again.
    const TaskBoard before = *state().selectedBoard;
    const TaskBoard after = withHiddenFlipped(before, taskId);
    {
        TaskBoardState next = state();
        putBoard(next, after);
        emit(std::move(next));
    }
    // Without a backend the change stays in the state, unsaved.
    if (!services_.backend) co_return;
    QPointer<TaskBoardCubit> self(this);
    bool saved = false;
    try {
        const std::optional<TaskBoard> stored = co_await services_.backend->editTaskBoard(after);
        // An empty answer counts as a refusal, just like an exception.
        saved = stored.has_value();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Saving the hidden tasks failed:" << e.what();
    }
    if (!self || saved) co_return;
    // Undone unless the board changed again meanwhile.
    if (state().selectedBoard && *state().selectedBoard == after) {
        TaskBoardState next = state();
        putBoard(next, before);
        emit(std::move(next));
    }
    // Shown even when a newer change kept the undo from happening, because this save failed either
    // way.
    toastError(corvanta::tr("task_board.hide_failed"));
}

void TaskBoardCubit::setViewMode(TaskBoardViewMode mode) {
    TaskBoardState next = state();
    next.viewMode = mode;
    emit(std::move(next));
}

QCoro::Task<void> TaskBoardCubit::updateTaskCustomfieldValue(QString value,
                                                             BackEndExternalDocumentResult task) {
    const auto& board = state().selectedBoard;
    if (value.isEmpty() || !board || !board->statusCustomField ||
        !board->statusCustomField->customFieldId)
        co_return;
    // A task of another document type does not get this board's status field.
    if (task.docType && board->documentType && board->documentType->documentTypeId &&
        task.docType->documentTypeId != *board->documentType->documentTypeId)
        co_return;
    // The id and tenant are copied now: `board` refers into the state, which may be replaced
    // before the save ends.
    const int statusId = *board->statusCustomField->customFieldId;
    const std::optional<QString> tenant =
        board->libraryInfo ? std::optional(board->libraryInfo->tenantId) : std::nullopt;
    // The values come from the state's own task, since the one passed in may be older. A task no
    // longer on the board is left alone.
    const auto at = std::find_if(state().items.begin(), state().items.end(), [&](const auto& t) {
        return t.documentGuid == task.documentGuid;
    });
    if (at == state().items.end()) co_return;
    const auto previous = at->customFieldValues;
    auto moved = previous;
    // Moving from "Open" to "Done" overwrites the existing status entry; a task that has none gets
    // a new one. The other field values stay the same.
    auto entry = std::find_if(moved.begin(), moved.end(),
                              [&](const auto& v) { return v.field.customFieldId == statusId; });
    if (entry != moved.end())
        entry->value = value;
    else
        moved.push_back({value, task.documentGuid, *board->statusCustomField});
    // In place: a board holds up to 10,000 tasks, a copy of the state per move would cost more
    // than the move itself.
    modifyTask(task.documentGuid, [&](TaskBoardState& st) {
        for (auto& t : st.items)
            if (t.documentGuid == task.documentGuid) t.customFieldValues = moved;
        // True makes modifyTask() raise the revision and note this task as the only one changed.
        return true;
    });
    if (!services_.backend) co_return;
    QPointer<TaskBoardCubit> self(this);
    bool saved = false;
    // Built before the wait: GCC 12 mishandles braced temporaries inside co_await.
    std::vector<std::pair<int, QString>> written;
    written.emplace_back(statusId, value);
    try {
        saved = co_await services_.backend->setCustomFields(
            task.documentGuid, task.documentLibraryGuid, task.markup, std::move(written), tenant);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Saving the task's status failed:" << e.what();
    }
    if (!self || saved) co_return;
    // Moved back unless it was moved again meanwhile.
    modifyTask(task.documentGuid, [&](TaskBoardState& st) {
        // Stays false if the task is gone or has other values by now; then no change of the tasks
        // is counted.
        bool undone = false;
        for (auto& t : st.items)
            if (t.documentGuid == task.documentGuid && t.customFieldValues == moved) {
                t.customFieldValues = previous;
                undone = true;
            }
        return undone;
    });
    toastError(corvanta::tr("task_board.move_failed"));
}

void TaskBoardCubit::addFileToItem(const QString& taskId, int boardId,
                                   const BackEndExternalDocumentResult& document) {
    // The document may have been attached for a board that is no longer selected; its tasks are
    // not in the state then.
    if (!state().selectedBoard || state().selectedBoard->id != boardId) return;
    modifyTask(taskId, [&](TaskBoardState& st) {
        for (auto& t : st.items) {
            if (t.documentGuid != taskId) continue;
            // A task without a list of documents starts with an empty one.
            auto mapped = t.mappedDocuments.value_or(std::vector<BackEndExternalDocumentResult>{});
            for (const auto& d : mapped)
                if (d.documentGuid == document.documentGuid) return false;
            mapped.push_back(document);
            t.mappedDocuments = std::move(mapped);
            return true;
        }
        return false;
    });
}

void TaskBoardCubit::emit(TaskBoardState next) {
    // Compared before `next` is moved away. A replacement may affect any number of tasks, so the
    // note of a single changed task is dropped. When the tasks are equal, as after a change of
    // view mode, the revision stays and screens need not fill their columns again.
    if (next.items != state().items) {
        ++itemsRevision_;
        changedTask_.reset();
    }
    Cubit<TaskBoardState>::emit(std::move(next));
}

// Hands the board to the backend without touching the state, so the caller has to reload to see
// the result. No value comes back when there is no backend; exceptions reach the caller.
QCoro::Task<std::optional<TaskBoard>> TaskBoardCubit::editTaskBoard(TaskBoard board) {
    if (!services_.backend) co_return std::nullopt;
    co_return co_await services_.backend->editTaskBoard(std::move(board));
}

QCoro::Task<void> TaskBoardCubit::deleteTaskBoard(TaskBoard board) {
    // Here, too, the state keeps the board until the boards are loaded again.
    if (!services_.backend) co_return;
    co_await services_.backend->deleteTaskBoard(std::move(board));
}

void TaskBoardCubit::setImportProgress(std::optional<TaskImportProgress> progress) {
    // Stored before the signal, so a receiver calling importProgress() gets the new value.
    importProgress_ = progress;
    Q_EMIT importProgressChanged();
}

}  // namespace corvanta
