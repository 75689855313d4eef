#include "features/task_board/utils/task_csv.h"

#include <QFile>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>
#include <filesystem>

#include "utils/localization.h"

namespace corvanta {

namespace {

// How many characters are read between two reports of the share read.
constexpr qsizetype kCsvProgressStep = 1 << 16;

TaskCsvRead readCsvFile(const QString& path, const std::function<bool(double)>& progress) {
    // Only a regular file is read: a pipe or device could block or never end.
    std::error_code error;
    const std::filesystem::path file(path.toStdString());
    if (!std::filesystem::is_regular_file(file, error))
        return corvanta::tr("task_board.csv_not_a_file");
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > std::uintmax_t(kTaskCsvMaxBytes))
        return corvanta::tr("task_board.csv_too_large", {QStringLiteral("20 MB")});
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) return input.errorString();
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray bytes = input.read(kTaskCsvMaxBytes + 1);
    if (bytes.size() > kTaskCsvMaxBytes)
        return corvanta::tr("task_board.csv_too_large", {QStringLiteral("20 MB")});
    return readTaskCsv(bytes, progress);
}

}  // namespace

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

TaskCsvRead readTaskCsv(const QByteArray& bytes, const std::function<bool(double)>& progress) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") || data.contains('\0'))
        return corvanta::tr("task_board.csv_not_utf8");
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError()) return corvanta::tr("task_board.csv_not_utf8");

    std::vector<TaskCsvRow> rows;
    QStringList cells;
    QString cell;
    int line = 1;
    int rowLine = 1;
    int quoteLine = 0;
    bool quoted = false;      // inside a quoted cell
    bool cellStart = true;    // nothing of the cell read yet
    bool rowHasText = false;  // the row holds more than one empty cell
    const auto endRow = [&] {
        cells.append(cell);
        if (rowHasText || cells.size() > 1 || !cells.first().isEmpty())
            rows.push_back({cells, rowLine});
        cells.clear();
        cell.clear();
        cellStart = true;
        rowHasText = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (progress && i % kCsvProgressStep == 0 && !progress(double(i) / double(n)))
            return QString();
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n') ++line;
                cell.append(c);
            }
            continue;
        }
        if (c == u'"' && cellStart) {
            quoted = true;
            cellStart = false;
            rowHasText = true;
            quoteLine = line;
        } else if (c == u';') {
            // A row of countless cells would fill the memory long before the import refuses it.
            if (cells.size() + 1 >= kTaskCsvMaxCells)
                return corvanta::tr("task_board.csv_too_many_cells",
                                    {QString::number(rowLine), QString::number(kTaskCsvMaxCells)});
            cells.append(cell);
            cell.clear();
            cellStart = true;
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            continue;  // the LF ends the row
        } else if (c == u'\n') {
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell.append(c);
            cellStart = false;
        }
        if (rows.size() > std::size_t(kTaskCsvMaxRows) + 1)
            return corvanta::tr("task_board.csv_too_many_rows", {QString::number(kTaskCsvMaxRows)});
    }
    if (quoted) return corvanta::tr("task_board.csv_unclosed_quote", {QString::number(quoteLine)});
    if (!cell.isEmpty() || !cells.isEmpty() || rowHasText) endRow();
    if (rows.size() > std::size_t(kTaskCsvMaxRows) + 1)
        return corvanta::tr("task_board.csv_too_many_rows", {QString::number(kTaskCsvMaxRows)});
    if (!rows.empty() && rows.front().cells.size() == 1) {
        const QString& header = rows.front().cells.first();
        if (header.contains(u',') || header.contains(u'\t'))
            return corvanta::tr("task_board.csv_separator");
    }
    return rows;
}

}  // namespace corvanta
