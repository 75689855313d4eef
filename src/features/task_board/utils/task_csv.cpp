#include "features/task_board/utils/task_csv.h"

#include <QStringDecoder>

#include "utils/localization.h"

namespace corvanta {

std::variant<std::vector<TaskCsvRow>, QString> readTaskCsv(const QByteArray& bytes) {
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
