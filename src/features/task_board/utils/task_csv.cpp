#include "features/task_board/utils/task_csv.h"

#include <QFile>
#include <QPromise>
#include <QThreadPool>
#include <filesystem>

#include "utils/localization.h"

namespace corvanta {

namespace {

// How many characters are read between two reports of the share read.
constexpr qsizetype kCsvProgressStep = 1 << 16;

// Named here, translated by the window's thread (TaskCsvProblem::message).
TaskCsvProblem csvProblem(const char* key, QStringList arguments = {}) {
    return {QString::fromLatin1(key), std::move(arguments), {}};
}

TaskCsvRead readCsvFile(const QString& path, const std::function<bool(double)>& progress) {
    // Only a regular file is read: a pipe or device could block or never end.
    std::error_code error;
    const std::filesystem::path file(path.toStdString());
    if (!std::filesystem::is_regular_file(file, error))
        return csvProblem("task_board.csv_not_a_file");
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > std::uintmax_t(kTaskCsvMaxBytes))
        return csvProblem("task_board.csv_too_large", {QStringLiteral("20 MB")});
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) return TaskCsvProblem{{}, {}, input.errorString()};
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray bytes = input.read(kTaskCsvMaxBytes + 1);
    if (bytes.size() > kTaskCsvMaxBytes)
        return csvProblem("task_board.csv_too_large", {QStringLiteral("20 MB")});
    return readTaskCsv(bytes, progress);
}

}  // namespace

QString TaskCsvProblem::message() const {
    return key.isEmpty() ? text : corvanta::tr(key, arguments);
}

QFuture<TaskCsvRead> readTaskCsvFile(const QString& path, std::shared_ptr<std::atomic_bool> stop) {
    auto promise = std::make_shared<QPromise<TaskCsvRead>>();
    QFuture<TaskCsvRead> future = promise->future();
    promise->setProgressRange(0, 100);
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, stop] {
        int shown = 0;
        TaskCsvRead read = readCsvFile(path, [&](double share) {
            const int percent = int(share * 100);
            if (percent != shown) promise->setProgressValue(shown = percent);
            return !stop->load();
        });
        promise->addResult(std::move(read));
        promise->finish();
    });
    return future;
}

QString TaskCsvRow::cell(qsizetype i) const {
    const int from = i == 0 ? 0 : ends[std::size_t(i - 1)];
    return QString::fromUtf8(QByteArrayView(text).sliced(from, ends[std::size_t(i)] - from));
}

QStringList TaskCsvRow::cells() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(cell(i));
    return out;
}

TaskCsvRead readTaskCsv(const QByteArray& bytes, const std::function<bool(double)>& progress) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") || data.contains('\0'))
        return csvProblem("task_board.csv_not_utf8");
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    // Checked whole rather than decoded whole: the cells are split at ASCII characters, which
    // never stand inside a character of several bytes, so each cell is UTF-8 on its own.
    if (!data.isValidUtf8()) return csvProblem("task_board.csv_not_utf8");

    std::vector<TaskCsvRow> rows;
    // The row being read: its cells' text and where each ends.
    QByteArray text;
    std::vector<int> ends;
    int line = 1;
    int rowLine = 1;
    int quoteLine = 0;
    bool quoted = false;      // inside a quoted cell
    bool cellStart = true;    // nothing of the cell read yet
    bool rowHasText = false;  // the row holds more than one empty cell
    const auto endCell = [&] {
        ends.push_back(int(text.size()));
        cellStart = true;
    };
    const auto endRow = [&] {
        endCell();
        if (rowHasText || ends.size() > 1 || !text.isEmpty())
            rows.push_back({QByteArray(text.constData(), text.size()), ends, rowLine});
        text.clear();
        ends.clear();
        rowHasText = false;
    };
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (progress && i % kCsvProgressStep == 0 && !progress(double(i) / double(n)))
            return TaskCsvProblem{};
        const char c = data[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && data[i + 1] == '"') {
                    text.append('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '\r' && i + 1 < n && data[i + 1] == '\n') {
                continue;  // a line break of a file with CR LF rows is one line break
            } else {
                if (c == '\n') ++line;
                text.append(c);
            }
            continue;
        }
        if (c == '"' && cellStart) {
            quoted = true;
            cellStart = false;
            rowHasText = true;
            quoteLine = line;
        } else if (c == ';') {
            // A row of countless cells would fill the memory long before the import refuses it.
            if (ends.size() + 1 >= std::size_t(kTaskCsvMaxCells))
                return csvProblem("task_board.csv_too_many_cells",
                                  {QString::number(rowLine), QString::number(kTaskCsvMaxCells)});
            endCell();
        } else if (c == '\r' && i + 1 < n && data[i + 1] == '\n') {
            continue;  // the LF ends the row
        } else if (c == '\n') {
            endRow();
            ++line;
            rowLine = line;
        } else {
            text.append(c);
            cellStart = false;
        }
        if (rows.size() > std::size_t(kTaskCsvMaxRows) + 1)
            return csvProblem("task_board.csv_too_many_rows", {QString::number(kTaskCsvMaxRows)});
    }
    if (quoted) return csvProblem("task_board.csv_unclosed_quote", {QString::number(quoteLine)});
    if (!text.isEmpty() || !ends.empty() || rowHasText) endRow();
    if (rows.size() > std::size_t(kTaskCsvMaxRows) + 1)
        return csvProblem("task_board.csv_too_many_rows", {QString::number(kTaskCsvMaxRows)});
    if (!rows.empty() && rows.front().size() == 1) {
        const QByteArray& header = rows.front().text;
        if (header.contains(',') || header.contains('\t'))
            return csvProblem("task_board.csv_separator");
    }
    return rows;
}

}  // namespace corvanta
