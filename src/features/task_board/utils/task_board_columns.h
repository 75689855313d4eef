#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "models/task_board.h"

namespace corvanta {

// One column of the kanban view (a group of the list view): its key, its name and its tasks
// in display order, as indices into the state's tasks (a board holds up to 10,000 tasks; they
// are not copied per column). The column of tasks without status has the empty key and name.
struct TaskColumn {
    QString id;
    QString name;
    std::vector<int> tasks;
    bool operator==(const TaskColumn&) const = default;
};

// The columns of the selected board: one per offered status text (text status field, empty
// texts dropped) or per option (any other status field), then the column without status. Tasks
// whose status matches no column are put under no status, so none vanishes. Each column is in
// its sort order; a board with more than 300 columns shows the first 300.
std::vector<TaskColumn> buildTaskColumns(const TaskBoardState& state,
                                         const QStringList& offeredTexts);
inline constexpr int kMaxTaskColumns = 300;

// The columns of a board kept in order as single tasks change: a task whose values changed is
// taken out of its column and put in its place in the column it belongs to now, the other tasks
// are neither read again nor sorted again.
class TaskBoardLayout {
public:
    // Fills the columns from the state (as buildTaskColumns).
    void build(const TaskBoardState& state, const QStringList& offeredTexts);
    const std::vector<TaskColumn>& columns() const { return columns_; }
    // Where a task was and is now: column and position in its column.
    struct Move {
        int fromColumn = -1;
        int fromPosition = -1;
        int toColumn = -1;
        int toPosition = -1;
    };
    // Places task `item` (an index into the state's tasks, which are the ones the columns were
    // built from, changed in place) again. None when it is not on the board.
    std::optional<Move> replace(const TaskBoardState& state, int item);
    // The column a task belongs to by its status value.
    int columnFor(const BackEndExternalDocumentResult& task) const;

private:
    std::vector<TaskColumn> columns_;
    QHash<QString, int> byName_;
    std::optional<int> statusId_;
    std::vector<TaskOrder> orders_;  // by column
};

// The status value a task gets when dropped into a column; empty for the column without status
// or when no option matches (nothing is written then).
QString statusValueForColumn(const TaskBoard& board, const QString& columnId);

// The title of a task: its title field's value; empty when it has none.
QString taskTitle(const TaskBoard& board, const BackEndExternalDocumentResult& task);
// What a card shows while the task has no title value: a document's own name, else the title
// field's name in double quotes.
QString untitledTaskTitle(const TaskBoard& board, const BackEndExternalDocumentResult& task);

// The chips of a task: "name: text" of each visible field with a value, in the board's order.
// `formatted` turns a field's stored value into its display text.
QStringList taskChips(
    const TaskBoard& board, const BackEndExternalDocumentResult& task,
    const std::function<QString(const BackEndCustomFieldOrder&, const QString&)>& formatted);

// The files of a task card: the task's own document (when it has one) and its attached ones.
std::vector<BackEndExternalDocumentResult> taskFiles(const BackEndExternalDocumentResult& task);

// The rows of the list view: a header per column, each followed by its tasks.
struct TaskListEntry {
    int column = 0;
    int task = -1;  // the task's index into the state's tasks; -1: the column's header
    bool isHeader() const { return task < 0; }
    bool operator==(const TaskListEntry&) const = default;
};
std::vector<TaskListEntry> taskListEntries(const std::vector<TaskColumn>& columns);
// The column a row dropped before row `to` lands in (the header above it); -1 before the
// first header.
int taskListDropColumn(const std::vector<TaskListEntry>& entries, int to);

}  // namespace corvanta
