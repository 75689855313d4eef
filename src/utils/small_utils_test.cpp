/*
 * Checks several independent helpers: identifiers, sorted copies, a sequential task queue, text
 * detection in PDFs and an optional with value semantics. The asynchronous ones are driven to
 * their end through `test::runTask`, so the tests themselves stay ordinary functions.
 */
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <stdexcept>

#include <qcoro/qcorotimer.h>
#include "support/test_support.h"

#include "utils/async_sequential_executor.h"
#include "utils/boxed_optional.h"
#include "utils/generate_guid.h"
#include "utils/logger.h"
#include "utils/pdf_utils.h"
#include "utils/sort_utils.h"

using namespace corvanta;

namespace {

TEST(GenerateGuid, IsAFreshVersionFourUuidInLowerCase) {
    // The 4 that opens the third group is the UUID version. The fourth group opens with 8, 9, a or
    // b because the variant fixes its top two bits at 10.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString guid = generateGuid();
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    // A repeated identifier would collapse in the set and leave fewer than 200.
    EXPECT_EQ(seen.size(), 200);
}

TEST(SortOperations, AnswerSortedCopiesAndLeaveTheSourceAlone) {
    const std::vector<QString> names{QStringLiteral("beta"), QStringLiteral("alpha"),
                                     QStringLiteral("gamma")};
    // The first letters differ, so the expected order is fully determined although the sort leaves
    // items with equal keys in no fixed order.
    auto initial = [](const QString& s) { return s.at(0); };
    EXPECT_EQ(sortedBy(names, initial), (std::vector<QString>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(sortedByDescending(names, initial), (std::vector<QString>{"gamma", "beta", "alpha"}));
    EXPECT_EQ(sortedByN(names, initial), sortedBy(names, initial));
    EXPECT_EQ(names.front(), QStringLiteral("beta"));
    EXPECT_TRUE(sortedBy(std::vector<int>{}, [](int v) { return v; }).empty());
}

// Tasks are plain coroutines with parameters, so they capture nothing.
QCoro::Task<int> step(std::vector<QString>* log, QString name, int result, bool fail) {
    log->push_back(name + QStringLiteral(" start"));
    // Even a sleep of zero suspends the coroutine and resumes it from the event loop. That gives a
    // wrongly overlapping task the chance to log its start between this one's two entries.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    log->push_back(name + QStringLiteral(" end"));
    if (fail) throw std::runtime_error("second failed");
    co_return result;
}

// Turns a failed task into the result -1 plus the error's text, so a failure can be compared like
// a result. The task is taken by value, which keeps it alive in this coroutine's frame while it is
// suspended.
QCoro::Task<int> awaitAndCatch(QCoro::Task<int> task, std::string* error) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        *error = e.what();
        co_return -1;
    }
}

TEST(AsyncSequentialExecutor, RunsTasksOneAtATimeInOrderAndSurvivesAFailure) {
    AsyncSequentialExecutor executor;
    std::vector<QString> log;
    std::string error;
    // All three tasks are added before the first is waited for, so the queue really has waiting
    // work. The log and the error text are declared earlier because the coroutines write to them
    // through pointers.
    auto first = awaitAndCatch(
        executor.addTask([&log] { return step(&log, QStringLiteral("a"), 1, false); }), &error);
    auto second = awaitAndCatch(
        executor.addTask([&log] { return step(&log, QStringLiteral("b"), 2, true); }), &error);
    auto third = awaitAndCatch(
        executor.addTask([&log] { return step(&log, QStringLiteral("c"), 3, false); }), &error);
    EXPECT_EQ(test::runTask(std::move(first)), 1);
    // The failure belongs to the second task alone: its caller gets -1, and the third still runs
    // and answers 3.
    EXPECT_EQ(test::runTask(std::move(second)), -1);
    EXPECT_EQ(test::runTask(std::move(third)), 3);
    EXPECT_EQ(error, "second failed");
    // Overlapping tasks would show up here as two starts in a row, such as "a start", "b start".
    EXPECT_EQ(log,
              (std::vector<QString>{"a start", "a end", "b start", "b end", "c start", "c end"}));
    // The queue is free again afterwards.
    EXPECT_EQ(test::runTask(
                  executor.addTask([&log] { return step(&log, QStringLiteral("d"), 4, false); })),
              4);
}

// Gives each test a fresh folder, removed with the fixture, and a way to make real PDF files in
// it.
class PdfUtilsTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
    void writePdf(const QString& file, const QString& text) {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Declared after the writer so that it is destroyed first: painting must end before the
        // writer it paints on goes away.
        QPainter painter(&writer);
        // With empty text the result is still a valid PDF, but its page holds no text.
        if (!text.isEmpty()) painter.drawText(QPointF(200, 400), text);
    }
};

TEST_F(PdfUtilsTest, DecidesByExistenceSizeExtensionAndContent) {
    // Neither of these two files is a PDF, so size decides: 6 MiB is answered with true below and
    // 1 MiB with false. The upper-case extension of "text.PDF" checks that case does not matter.
    test::writeFile(path("big.bin"), QByteArray(6 * 1024 * 1024, 'x'));
    test::writeFile(path("small.txt"), QByteArray(1024 * 1024, 'x'));
    writePdf(path("text.PDF"), QStringLiteral("Invoice 4711"));
    writePdf(path("empty.pdf"), QString());
    EXPECT_FALSE(test::runTask(PdfUtils::hasText(path("missing.pdf"))));
    EXPECT_TRUE(test::runTask(PdfUtils::hasText(path("big.bin"))));
    EXPECT_FALSE(test::runTask(PdfUtils::hasText(path("small.txt"))));
    EXPECT_TRUE(test::runTask(PdfUtils::hasText(path("text.PDF"))));
    EXPECT_FALSE(test::runTask(PdfUtils::hasText(path("empty.pdf"))));
}

TEST_F(PdfUtilsTest, DamagedPdfAnswersFalseAndIsReportedOnce) {
    const QString log = path("log.txt");
    // Redirected before the call so that the report lands in a file this test can read back.
    logger().setOutputPath(log);
    // The header looks right but the rest does not parse, so the failure arises while reading the
    // PDF, not from the extension or a missing file.
    test::writeFile(path("damaged.pdf"), QByteArray("%PDF-1.4\nthis is not a pdf at all"));
    EXPECT_FALSE(test::runTask(PdfUtils::hasText(path("damaged.pdf"))));
    const QString written = QString::fromUtf8(test::readFile(log));
    EXPECT_EQ(written.count(QStringLiteral("PDF Extract")), 1) << written.toStdString();
}

}  // namespace

// Copying, assigning and resetting must each act on one object's own content, never on content
// shared with another.
TEST(BoxedOptional, CopiesBehaveAsValues) {
    struct Person {
        QString name;
        // Lets two boxes be compared by what they hold; the copies below are separate objects.
        bool operator==(const Person&) const = default;
    };
    BoxedOptional<Person> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty, std::nullopt);
    EXPECT_THROW(empty.value(), std::bad_optional_access);

    BoxedOptional<Person> ada = Person{QStringLiteral("Ada")};
    BoxedOptional<Person> copy = ada;
    copy->name = QStringLiteral("Grace");
    EXPECT_EQ(ada->name, QStringLiteral("Ada")) << "a write through a copy leaves the original";
    EXPECT_EQ(copy->name, QStringLiteral("Grace"));
    EXPECT_FALSE(ada == copy);
    copy = ada;
    EXPECT_EQ(ada, copy);
    EXPECT_EQ(copy, Person{QStringLiteral("Ada")});
    // Emptying the copy must not empty the original it was assigned from.
    copy.reset();
    EXPECT_TRUE(ada.has_value());
    EXPECT_EQ(copy.toOptional(), std::nullopt);
    EXPECT_EQ(BoxedOptional<Person>(std::optional<Person>(Person{QStringLiteral("x")}))->name,
              QStringLiteral("x"));
}
