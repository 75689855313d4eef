/*
 * Turns the selected board and its loaded tasks into ordered columns, and derives the values that
 * cards, drops and list rows show or write. A full build fills the columns, a lookup from name to
 * column and one order per column, all sharing the same column index. Replacing a single changed
 * task works on that stored state, so a build has to come first. The free functions keep no state:
 * they read a board, a task or finished columns and return new values.
 */
#include "features/task_board/utils/task_board_columns.h"

#include <QHash>
#include <algorithm>

namespace corvanta {

std::vector<TaskColumn> buildTaskColumns(const TaskBoardState& state,
                                         const QStringList& offeredTexts) {
    TaskBoardLayout layout;
    layout.build(state, offeredTexts);
    return layout.columns();
}

void TaskBoardLayout::build(const TaskBoardState& state, const QStringList& offeredTexts) {
    columns_.clear();
    byName_.clear();
    orders_.clear();
    statusId_.reset();
    // Without a selected board there are no columns at all, not even the one without status;
    // replace then answers nothing.
    if (!state.selectedBoard) return;
    const TaskBoard& board = *state.selectedBoard;
    // Left unset when the status field has no id; columnFor then puts tasks under no status.
    if (board.statusCustomField && board.statusCustomField->customFieldId)
        statusId_ = *board.statusCustomField->customFieldId;
    if (board.isStringStatusField()) {
        for (const QString& text : offeredTexts)
            if (!text.isEmpty() && int(columns_.size()) < kMaxTaskColumns)
                columns_.push_back({text, text, {}});
    } else if (board.statusCustomField && board.statusCustomField->dropdownItems) {
        // The option's id is the column key, or its text when it has no id. statusValueForColumn
        // forms the key the same way, so both places must change together.
        for (const auto& option : *board.statusCustomField->dropdownItems)
            if (int(columns_.size()) < kMaxTaskColumns)
                columns_.push_back(
                    {option.id ? QString::number(*option.id) : option.text, option.text, {}});
    }
    // Added after the limit was applied, so a board can reach 301 columns. columnFor relies on
    // this column being the last.
    columns_.push_back({QString(), QString(), {}});
    // Stops before the last column, which is reached as the fallback and not by name. When two
    // columns share a name the first one gets the tasks.
    for (int i = 0; i + 1 < int(columns_.size()); ++i)
        if (!byName_.contains(columns_[i].name)) byName_.insert(columns_[i].name, i);
    for (int i = 0; i < int(state.items.size()); ++i)
        columns_[std::size_t(columnFor(state.items[std::size_t(i)]))].tasks.push_back(i);
    // Orders are appended in column order, so orders_[i] belongs to columns_[i], as replace
    // expects. A column without a sorting entry passes nullopt to its order.
    for (auto& column : columns_) {
        const auto entry = state.sorting.find(column.id);
        orders_.emplace_back(entry == state.sorting.end()
                                 ? std::nullopt
                                 : std::optional<TaskBoardSorting>(entry->second),
                             state.selectedBoard);
        orders_.back().sort(state.items, column.tasks);
    }
}

int TaskBoardLayout::columnFor(const BackEndExternalDocumentResult& task) const {
    // This is -1 while there are no columns, so the result is usable as an index only after a
    // build with a selected board.
    const int none = int(columns_.size()) - 1;
    const QString* value = statusId_ ? taskValue(task, *statusId_) : nullptr;
    return value && !value->isEmpty() ? byName_.value(*value, none) : none;
}

std::optional<TaskBoardLayout::Move> TaskBoardLayout::replace(const TaskBoardState& state,
                                                              int item) {
    if (columns_.empty() || item < 0 || item >= int(state.items.size())) return std::nullopt;
    Move move;
    // The task's old status is already overwritten in the state, so its former column can only be
    // found by searching the columns for its index.
    for (int c = 0; c < int(columns_.size()) && move.fromColumn < 0; ++c) {
        auto& tasks = columns_[std::size_t(c)].tasks;
        const auto at = std::find(tasks.begin(), tasks.end(), item);
        if (at == tasks.end()) continue;
        move.fromColumn = c;
        move.fromPosition = int(at - tasks.begin());
        // Taken out before the new place is computed, so position sees the column without the
        // task. With A holding items 0 and 2, retitling item 0 to sort last leaves [2], gives
        // position 1 and ends as [2,0].
        tasks.erase(at);
    }
    if (move.fromColumn < 0) return std::nullopt;
    move.toColumn = columnFor(state.items[std::size_t(item)]);
    auto& tasks = columns_[std::size_t(move.toColumn)].tasks;
    const std::size_t at = orders_[std::size_t(move.toColumn)].position(state.items, tasks, item);
    tasks.insert(tasks.begin() + std::ptrdiff_t(at), item);
    move.toPosition = int(at);
    return move;
}

QString statusValueForColumn(const TaskBoard& board, const QString& columnId) {
    if (columnId.isEmpty() || !board.statusCustomField) return {};
    if (board.isStringStatusField()) return columnId;
    // Key "101" finds the option with id 101 and returns its text, since columnFor matches tasks
    // by text and not by id.
    if (board.statusCustomField->dropdownItems)
        for (const auto& option : *board.statusCustomField->dropdownItems)
            if ((option.id ? QString::number(*option.id) : option.text) == columnId)
                return option.text;
    return {};
}

QString taskTitle(const TaskBoard& board, const BackEndExternalDocumentResult& task) {
    if (!board.titleCustomField || !board.titleCustomField->customFieldId) return {};
    const QString* value = taskValue(task, *board.titleCustomField->customFieldId);
    return value ? *value : QString();
}

QString untitledTaskTitle(const TaskBoard& board, const BackEndExternalDocumentResult& task) {
    // A document of the board's type is known by its file name; the field's name in quotes
    // would read as a value.
    if (task.documentName && !task.documentName->isEmpty()) return *task.documentName;
    return board.titleCustomField
               ? QStringLiteral("\"%1\"").arg(board.titleCustomField->customFieldName)
               : QString();
}

QStringList taskChips(
    const TaskBoard& board, const BackEndExternalDocumentResult& task,
    const std::function<QString(const BackEndCustomFieldOrder&, const QString&)>& formatted) {
    QStringList chips;
    if (!board.visibleCustomFields) return chips;
    for (const auto& field : *board.visibleCustomFields) {
        if (!field.customField.customFieldId) continue;
        const QString* value = taskValue(task, *field.customField.customFieldId);
        if (!value) continue;
        // Emptiness is tested after formatting, so a stored value whose display text is empty
        // gives no chip.
        const QString text = formatted ? formatted(field, *value) : *value;
        if (text.isEmpty()) continue;
        chips << field.customField.customFieldName + QStringLiteral(": ") + text;
    }
    return chips;
}

std::vector<BackEndExternalDocumentResult> taskFiles(const BackEndExternalDocumentResult& task) {
    std::vector<BackEndExternalDocumentResult> files;
    if (task.hasDocument) files.push_back(task);
    if (task.mappedDocuments)
        files.insert(files.end(), task.mappedDocuments->begin(), task.mappedDocuments->end());
    return files;
}

std::vector<TaskListEntry> taskListEntries(const std::vector<TaskColumn>& columns) {
    std::vector<TaskListEntry> entries;
    for (int c = 0; c < int(columns.size()); ++c) {
        // An empty column still gets its header, which keeps it available as a drop target in the
        // list.
        entries.push_back({c, -1});
        for (const int t : columns[std::size_t(c)].tasks) entries.push_back({c, t});
    }
    return entries;
}

int taskListDropColumn(const std::vector<TaskListEntry>& entries, int to) {
    // The search starts at the row above the gap, so a drop right before a header belongs to the
    // column before it. A `to` past the end is cut to the row count, and 0 skips the loop.
    for (int i = std::min(to, int(entries.size())) - 1; i >= 0; --i)
        if (entries[i].isHeader()) return entries[i].column;
    return -1;
}

}  // namespace corvanta
