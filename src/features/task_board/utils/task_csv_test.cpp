// The task CSV reader: a table of files and what they read as.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "features/task_board/utils/task_csv.h"
#include "support/peak_memory.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

// The rows as "cell|cell" lines, or "error" and the line it names.
QString csvOutcome(const QByteArray& bytes) {
    const auto read = readTaskCsv(bytes);
    if (const TaskCsvProblem* error = std::get_if<TaskCsvProblem>(&read))
        return QStringLiteral("error: ") + error->message();
    QStringList rows;
    for (const auto& row : std::get<std::vector<TaskCsvRow>>(read))
        rows << QString::number(row.line) + u':' + row.cells().join(u'|');
    return rows.join(u'\n');
}

}  // namespace

TEST(TaskCsv, ReadsRowsAndCellsAsWritten) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"CR LF rows", "a;b\r\n1;2\r\n", "1:a|b\n2:1|2"},
        {"LF rows", "a;b\n1;2", "1:a|b\n2:1|2"},
        {"cells keep their text", "a;b;c\n007;1e3;12345678901234567890\n",
         "1:a|b|c\n2:007|1e3|12345678901234567890"},
        {"quoted separator and line break", "a;b\r\n\"x;y\";\"one\r\ntwo\"\r\n",
         "1:a|b\n2:x;y|one\ntwo"},
        {"line breaks of a quoted cell in either form", "a\n\"one\ntwo\r\nthree\"\n",
         "1:a\n2:one\ntwo\nthree"},
        {"doubled quotes", "a\n\"say \"\"hi\"\"\"\n", "1:a\n2:say \"hi\""},
        {"a quote inside an unquoted cell", "a\nit\"s\n", "1:a\n2:it\"s"},
        {"blank lines create nothing", "a\n\n\r\nb\n", "1:a\n4:b"},
        {"byte-order mark skipped", "\xEF\xBB\xBFmarkup;Status\nx;y\n", "1:markup|Status\n2:x|y"},
        {"formula-like cells stay text", "a;b;c;d\n=1+1;+2;-3;@x\n", "1:a|b|c|d\n2:=1+1|+2|-3|@x"},
        {"umlauts", "Kunde\nMüller & Söhne\n", "1:Kunde\n2:Müller & Söhne"},
        {"trailing separator adds an empty cell", "a;b\nx;\n", "1:a|b\n2:x|"},
        {"header only", "markup;Status\r\n", "1:markup|Status"},
        {"empty file", "", ""},
        {"unclosed quote names its line", "a\nb\n\"open\nmore\n",
         "error: The quote opened on line 3 is never closed. Nothing was imported."},
        {"UTF-16",
         QByteArray("\xFF\xFE"
                    "a\0;\0",
                    6),
         "error: The file is not UTF-8 text. Save it as UTF-8 CSV and try again. Nothing was "
         "imported."},
        {"invalid UTF-8", "a\n\xC3\x28\n",
         "error: The file is not UTF-8 text. Save it as UTF-8 CSV and try again. Nothing was "
         "imported."},
        {"encoded surrogate", "a\n\xED\xA0\x80\n",
         "error: The file is not UTF-8 text. Save it as UTF-8 CSV and try again. Nothing was "
         "imported."},
        {"comma separated", "markup,Status\nx,y\n",
         "error: The cells are not separated by \";\". Save the file with \";\" as separator. "
         "Nothing was imported."},
        {"tab separated", "markup\tStatus\n",
         "error: The cells are not separated by \";\". Save the file with \";\" as separator. "
         "Nothing was imported."},
    };
    for (const auto& c : cases) EXPECT_EQ(csvOutcome(c.bytes), c.expected) << c.name;
}

TEST(TaskCsv, RefusesMoreThanTheRowLimit) {
    QByteArray bytes = "a\n";
    for (int i = 0; i < kTaskCsvMaxRows; ++i) bytes += "x\n";
    EXPECT_FALSE(csvOutcome(bytes).startsWith("error")) << "the limit itself is fine";
    bytes += "x\n";
    EXPECT_TRUE(csvOutcome(bytes).startsWith("error: The file has more than 10000 rows"));
}

// A row holds at most kTaskCsvMaxCells cells: 20 MB of ";" are refused at the first row that
// passes the limit, without filling the memory with empty cells.
TEST(TaskCsv, RefusesARowOfCountlessCells) {
    const QByteArray fits = "a\n" + QByteArray(kTaskCsvMaxCells - 1, ';') + "\n";
    EXPECT_FALSE(csvOutcome(fits).startsWith("error")) << "the limit itself is fine";
    EXPECT_EQ(csvOutcome("a\n" + QByteArray(kTaskCsvMaxCells, ';') + "\n"),
              "error: Line 2 has more than 256 cells. Nothing was imported.");
    const QByteArray separators(kTaskCsvMaxBytes, ';');
    test::PeakGrowth memory;
    memory.start();
    EXPECT_EQ(csvOutcome(separators),
              "error: Line 1 has more than 256 cells. Nothing was imported.");
    memory.stop();
    // The decoded text takes 40 MB; twenty million cells took over 500 MB.
    EXPECT_LT(memory.mebibytes(), 120.0);
}

// A file within every limit, of the shortest cells: 10,000 rows of 255 one-letter cells (5 MB).
// Read as a string per cell it took over 200 MB, 40 times its size; its text in one piece per
// row takes less than three times.
TEST(TaskCsv, ReadsAFileOfShortCellsInLittleMemory) {
    QByteArray row = "x";
    for (int c = 1; c < kTaskCsvMaxCells - 1; ++c) row += ";y";
    row += "\r\n";
    QByteArray bytes;
    for (int i = 0; i < kTaskCsvMaxRows; ++i) bytes += row;
    test::PeakGrowth memory;
    memory.start();
    const auto read = readTaskCsv(bytes);
    memory.stop();
    const auto* rows = std::get_if<std::vector<TaskCsvRow>>(&read);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), std::size_t(kTaskCsvMaxRows));
    EXPECT_EQ(rows->back().size(), kTaskCsvMaxCells - 1);
    EXPECT_EQ(rows->back().cell(kTaskCsvMaxCells - 2), "y");
    EXPECT_LT(memory.mebibytes(), 10.0 * double(bytes.size()) / (1024.0 * 1024.0));
}

// The file is read beside the window, which may change the language meanwhile and so drop and
// fill its translation tables: the reading touches no translation, and its problem is told in the
// language shown when it is read out.
TEST(TaskCsv, AFileReadBesideTheWindowLeavesTheTranslationsToTheWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tasks.csv"));
    // Long enough to be read while the window works; the quote opened on its last line is never
    // closed.
    QByteArray bytes = "markup;Status\n";
    const QByteArray row = QByteArray(200, 'x') + ";open\n";
    for (int i = 0; i < 5000; ++i) bytes += row;
    bytes += "\"never closed\n";
    test::writeFile(path, bytes);
    std::vector<QFuture<TaskCsvRead>> readings;
    for (int i = 0; i < 32; ++i)
        readings.push_back(readTaskCsvFile(path, std::make_shared<std::atomic_bool>(false)));
    const auto allRead = [&readings] {
        return std::all_of(readings.begin(), readings.end(),
                           [](const QFuture<TaskCsvRead>& r) { return r.isFinished(); });
    };
    for (bool german = true; !allRead(); german = !german) {
        Localization::instance().load(QString::fromLatin1(german ? "de" : "en"));
        corvanta::tr("task_board.csv_not_utf8");
    }
    Localization::instance().load(QStringLiteral("en"));
    const QString expected =
        corvanta::tr("task_board.csv_unclosed_quote", {QStringLiteral("5002")});
    for (auto& reading : readings) {
        const TaskCsvRead read = reading.result();
        const auto* problem = std::get_if<TaskCsvProblem>(&read);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->message(), expected);
    }
}
