#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "features/task_board/widget/task_board_services.h"

class QWidget;

namespace corvanta {

// The board editor: creates a board (none given) or edits and deletes one. Completes with the
// saved board, or none when closed otherwise. A refused save keeps it open with an error.
QCoro::Task<std::optional<TaskBoard>> showTaskBoardEditDialog(
    QWidget* context, const TaskBoardScreenServices& services, std::optional<TaskBoard> board);

// The list of boards: pick one for a new task (create) or to edit, or create one (manage).
QCoro::Task<void> showTaskBoardListDialog(QWidget* context, const TaskBoardScreenServices& services,
                                          TaskBoardListDialogType type);

// The boards a list shows for a search text: every board for the empty text, else those whose
// name or description holds it, ignoring case.
std::vector<TaskBoard> boardsMatching(const std::vector<TaskBoard>& boards, const QString& text);

}  // namespace corvanta
