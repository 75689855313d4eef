#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace corvanta {

// One row of a task CSV file and the line it starts on (from 1). The cells' text is kept in one
// piece rather than as a string each: a file within the limits may hold millions of short cells.
struct TaskCsvRow {
    // The cells' UTF-8 text one after another, and where each cell ends in it.
    QByteArray text;
    std::vector<int> ends;
    int line = 0;

    qsizetype size() const { return qsizetype(ends.size()); }
    QString cell(qsizetype i) const;
    QStringList cells() const;
    bool operator==(const TaskCsvRow&) const = default;
};

// The limits of a task import: the file's size, its rows and the cells of one row (a header
// names the description and the fields of one document type).
inline constexpr qint64 kTaskCsvMaxBytes = 20 * 1024 * 1024;
inline constexpr int kTaskCsvMaxRows = 10000;
inline constexpr int kTaskCsvMaxCells = 256;

// What is wrong with a task CSV file: a translation key and its arguments, or a text of the
// system (an error of the file system). Read off the window's thread, it is translated by
// `message` on the window's thread only: the translation tables belong to that thread.
struct TaskCsvProblem {
    QString key;
    QStringList arguments;
    QString text;
    QString message() const;
    bool operator==(const TaskCsvProblem&) const = default;
};

// The rows of a task CSV file (the header first), or what is wrong with it.
using TaskCsvRead = std::variant<std::vector<TaskCsvRow>, TaskCsvProblem>;

// Reads a task CSV file: UTF-8 (a byte-order mark is skipped), cells separated by ";", a cell
// in double quotes may hold ";" and line ends, two double quotes in it stand for one. Rows end
// at CR LF or LF outside quotes; blank lines are skipped. Every cell keeps its text as written.
// Answers the rows (the header first) or the problem: another encoding, another separator, an
// unclosed quote and its line, too many rows, too many cells in a row. `progress`, when given,
// hears the share read now and then (0 to 1); when it answers false the reading stops and
// answers an empty problem.
TaskCsvRead readTaskCsv(const QByteArray& bytes, const std::function<bool(double)>& progress = {});

// Reads the task CSV file at `path` on a thread of the pool, the window's thread left free: only
// a regular file of at most kTaskCsvMaxBytes, then as readTaskCsv. The future's progress value
// is the percentage read; setting `stop` ends the reading early with an empty problem. Nothing
// is translated there.
QFuture<TaskCsvRead> readTaskCsvFile(const QString& path, std::shared_ptr<std::atomic_bool> stop);

}  // namespace corvanta
