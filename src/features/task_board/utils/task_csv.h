#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace corvanta {

// One row of a task CSV file and the line it starts on (from 1).
struct TaskCsvRow {
    QStringList cells;
    int line = 0;
    bool operator==(const TaskCsvRow&) const = default;
};

// The limits of a task import.
inline constexpr qint64 kTaskCsvMaxBytes = 20 * 1024 * 1024;
inline constexpr int kTaskCsvMaxRows = 10000;

// Reads a task CSV file: UTF-8 (a byte-order mark is skipped), cells separated by ";", a cell
// in double quotes may hold ";" and line ends, two double quotes in it stand for one. Rows end
// at CR LF or LF outside quotes; blank lines are skipped. Every cell keeps its text as written.
// Answers the rows (the header first) or a message naming what is wrong: another encoding,
// another separator, an unclosed quote and its line, too many rows.
std::variant<std::vector<TaskCsvRow>, QString> readTaskCsv(const QByteArray& bytes);

}  // namespace corvanta
