#include "features/task_board/utils/task_board_columns.h"

#include <QHash>

namespace corvanta {

std::vector<TaskColumn> buildTaskColumns(const TaskBoardState& state,
                                         const QStringList& offeredTexts) {
    std::vector<TaskColumn> columns;
    if (!state.selectedBoard) return columns;
    const TaskBoard& board = *state.selectedBoard;
    const bool hasStatus = board.statusCustomField && board.statusCustomField->customFieldId;
    const int statusId = hasStatus ? *board.statusCustomField->customFieldId : 0;
    if (board.isStringStatusField()) {
        for (const QString& text : offeredTexts)
            if (!text.isEmpty() && int(columns.size()) < kMaxTaskColumns)
                columns.push_back({text, text, {}});
    } else if (board.statusCustomField && board.statusCustomField->dropdownItems) {
        for (const auto& option : *board.statusCustomField->dropdownItems)
            if (int(columns.size()) < kMaxTaskColumns)
                columns.push_back(
                    {option.id ? QString::number(*option.id) : option.text, option.text, {}});
    }
    columns.push_back({QString(), QString(), {}});
    QHash<QString, int> byName;
    for (int i = 0; i + 1 < int(columns.size()); ++i)
        if (!byName.contains(columns[i].name)) byName.insert(columns[i].name, i);
    const int none = int(columns.size()) - 1;
    for (const auto& task : state.items) {
        const QString* value = hasStatus ? taskValue(task, statusId) : nullptr;
        const int at = value && !value->isEmpty() ? byName.value(*value, none) : none;
        columns[at].tasks.push_back(task);
    }
    for (auto& column : columns) {
        const auto entry = state.sorting.find(column.id);
        column.tasks =
            sortItems(column.tasks,
                      entry == state.sorting.end() ? std::nullopt
                                                   : std::optional<TaskBoardSorting>(entry->second),
                      state.selectedBoard);
    }
    return columns;
}

QString statusValueForColumn(const TaskBoard& board, const QString& columnId) {
    if (columnId.isEmpty() || !board.statusCustomField) return {};
    if (board.isStringStatusField()) return columnId;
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

QStringList taskChips(
    const TaskBoard& board, const BackEndExternalDocumentResult& task,
    const std::function<QString(const BackEndCustomFieldOrder&, const QString&)>& formatted) {
    QStringList chips;
    if (!board.visibleCustomFields) return chips;
    for (const auto& field : *board.visibleCustomFields) {
        if (!field.customField.customFieldId) continue;
        const QString* value = taskValue(task, *field.customField.customFieldId);
        if (!value) continue;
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
        entries.push_back({c, -1});
        for (int t = 0; t < int(columns[c].tasks.size()); ++t) entries.push_back({c, t});
    }
    return entries;
}

int taskListDropColumn(const std::vector<TaskListEntry>& entries, int to) {
    for (int i = std::min(to, int(entries.size())) - 1; i >= 0; --i)
        if (entries[i].isHeader()) return entries[i].column;
    return -1;
}

}  // namespace corvanta
