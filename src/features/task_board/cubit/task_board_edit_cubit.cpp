/*
 * Holds the editor's working copy of one board and hands it to the TaskBoardCubit to be saved or
 * deleted. Each change copies the whole state, alters the copy and emits it. Choices depend on
 * each other downwards: another library drops the document type and its fields, another type drops
 * the fields, so set the library first, then the type, then the fields. The loading flag is up
 * while the board holder works.
 */
#include "features/task_board/cubit/task_board_edit_cubit.h"

#include <QPointer>

#include "features/task_board/cubit/task_board_cubit.h"
#include "utils/localization.h"

namespace corvanta {

bool TaskBoardEditState::canSave() const {
    return !board.name.isEmpty() && board.libraryInfo && board.documentType &&
           board.statusCustomField && board.titleCustomField;
}

TaskBoardEditState TaskBoardEditState::initial(const std::optional<TaskBoard>& board) {
    TaskBoardEditState s;
    if (board) {
        s.board = *board;
    } else {
        s.board.name = corvanta::tr("common.tasks");
    }
    return s;
}

QString TaskBoardEditState::toString() const {
    return QStringLiteral("TaskBoardEditState(board: %1, loading: %2)")
        .arg(board.toString())
        .arg(loading);
}

TaskBoardEditCubit::TaskBoardEditCubit(TaskBoardCubit& boards,
                                       const std::optional<TaskBoard>& board, QObject* parent)
    : Cubit(TaskBoardEditState::initial(board), parent), boards_(boards) {}

// An empty outer optional leaves the value alone. For the doubly optional ones, a set outer with
// an empty inner clears the value.
void TaskBoardEditCubit::updateBoard(const Update& u) {
    TaskBoardEditState next = state();
    TaskBoard& b = next.board;
    if (u.name) b.name = *u.name;
    if (u.description) b.description = *u.description;
    if (u.smartUploadDocumentTypes) b.smartUploadDocumentTypes = *u.smartUploadDocumentTypes;
    if (u.statusCustomField) b.statusCustomField = *u.statusCustomField;
    if (u.titleCustomField) b.titleCustomField = *u.titleCustomField;
    if (u.visibleCustomFields) b.visibleCustomFields = *u.visibleCustomFields;
    emit(std::move(next));
}

void TaskBoardEditCubit::updateDocType(const std::optional<BackEndDocumentTypeResult>& type) {
    TaskBoardEditState next = state();
    const auto idOf = [](const std::optional<BackEndDocumentTypeResult>& t) {
        return t ? t->documentTypeId : std::nullopt;
    };
    // Types are compared by id, so a newer copy of the same type replaces the old one and keeps
    // the chosen fields. Two types without an id count as the same.
    const bool other =
        bool(type) != bool(next.board.documentType) || idOf(type) != idOf(next.board.documentType);
    next.board.documentType = type;
    if (other) {
        next.board.statusCustomField.reset();
        next.board.titleCustomField.reset();
        next.board.visibleCustomFields.reset();
    }
    emit(std::move(next));
}

void TaskBoardEditCubit::updateLibrary(const std::optional<TenantLibraryInfo>& library) {
    TaskBoardEditState next = state();
    // A tenant item is known by its tenant, anything else by its library id. A library without an
    // id gives an empty text, which still differs from no library at all.
    const auto keyOf = [](const std::optional<TenantLibraryInfo>& l) -> std::optional<QString> {
        if (!l) return std::nullopt;
        return l->isTenantItem ? l->tenantId : l->docLibId.value_or(QString());
    };
    const bool other = keyOf(library) != keyOf(next.board.libraryInfo);
    next.board.libraryInfo = library;
    if (other) {
        next.board.documentType.reset();
        next.board.statusCustomField.reset();
        next.board.titleCustomField.reset();
        next.board.visibleCustomFields.reset();
    }
    emit(std::move(next));
}

void TaskBoardEditCubit::setLoading(bool loading) {
    TaskBoardEditState next = state();
    next.loading = loading;
    emit(std::move(next));
}

QCoro::Task<std::optional<TaskBoard>> TaskBoardEditCubit::submit() {
    // The editor may be destroyed while the save is awaited, so self is checked before the state
    // is touched again.
    QPointer<TaskBoardEditCubit> self(this);
    setLoading(true);
    std::optional<TaskBoard> saved;
    try {
        saved = co_await boards_.editTaskBoard(state().board);
    } catch (...) {
        if (self) setLoading(false);
        throw;
    }
    if (self) setLoading(false);
    co_return saved;
}

QCoro::Task<void> TaskBoardEditCubit::remove() {
    QPointer<TaskBoardEditCubit> self(this);
    setLoading(true);
    try {
        // Errors are passed on to the caller, but only after the loading flag is lowered.
        co_await boards_.deleteTaskBoard(state().board);
    } catch (...) {
        if (self) setLoading(false);
        throw;
    }
    if (self) setLoading(false);
}

}  // namespace corvanta
