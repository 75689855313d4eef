#include "utils/logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/test_support.h"

using namespace corvanta;

TEST(Logger, FormatsEveryLevelWithItsLabelAndColour) {
    struct Case {
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {LogLevel::Verbose, "\x1b[38;5;244m[V]\x1b[0m  msg"},
        {LogLevel::Debug, "[D]  msg"},
        {LogLevel::Info, "\x1b[38;5;12m[I]\x1b[0m  msg"},
        {LogLevel::Warning, "\x1b[38;5;208m[W]\x1b[0m  msg"},
        {LogLevel::Error, "\x1b[38;5;196m[E]\x1b[0m  msg"},
        {LogLevel::Fatal, "\x1b[38;5;199m[WTF]\x1b[0m  msg"},
    };
    for (const auto& c : cases) EXPECT_EQ(Logger::formatLine(c.level, "msg").toStdString(), c.line);
    EXPECT_EQ(Logger::formatLine(LogLevel::Error, "upload failed", "timeout").toStdString(),
              "\x1b[38;5;196m[E]\x1b[0m  upload failed  ERROR: timeout");
}

TEST(Logger, AppendsWholeLinesInCallOrderAndEncodesListsAsJson) {
    QTemporaryDir dir;
    Logger log;
    log.setOutputPath(dir.filePath("log.txt"));
    corvanta::test::writeFile(dir.filePath("log.txt"), "earlier\n");
    log.i("ready");
    log.e("second", "boom");
    log.log(LogLevel::Debug, nlohmann::json::array({1, "a"}));
    EXPECT_EQ(corvanta::test::readFile(dir.filePath("log.txt")).toStdString(),
              "earlier\n"
              "\x1b[38;5;12m[I]\x1b[0m  ready\n"
              "\x1b[38;5;196m[E]\x1b[0m  second  ERROR: boom\n"
              "[D]  [1,\"a\"]\n");
}

TEST(Logger, UnwritableFolderLosesTheLineQuietly) {
    Logger log;
    log.setOutputPath("/proc/no-such-folder/log.txt");
    log.i("nowhere");  // must neither throw nor crash
    SUCCEED();
}

// Without a file named by the environment the log lies in the user's data folder of the
// program, beside its persisted state, not beside the executable: the folder is made with the
// first line.
TEST(Logger, WritesIntoTheUsersDataFolderByDefault) {
    const QByteArray named = qgetenv("CORVANTA_LOG_FILE");
    qunsetenv("CORVANTA_LOG_FILE");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        Logger log;
        EXPECT_EQ(log.outputPath(), QDir(folder).filePath("log.txt"));
        EXPECT_FALSE(log.outputPath().startsWith(QCoreApplication::applicationDirPath()));
        log.i("ready");
    }
    EXPECT_TRUE(corvanta::test::readFile(QDir(folder).filePath("log.txt")).endsWith("ready\n"));
    if (!named.isEmpty()) qputenv("CORVANTA_LOG_FILE", named);
}

// A log past its size limit is set aside as "log.old.txt" (one such file, replaced the next
// time) and a new one begins, so that the two never grow without end; no line is cut in two or
// lost at the change, also across a restart that finds a full file.
TEST(Logger, SetsAFullFileAsideInsteadOfGrowingWithoutEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const QString old = dir.filePath("log.old.txt");
    EXPECT_EQ(Logger::previousPath(path), old);
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1 of the run").arg(i, 2);
    const qint64 lineSize = Logger::formatLine(LogLevel::Debug, lines[0]).size() + 1;
    const qint64 limit = 5 * lineSize;
    for (int run = 0; run < 2; ++run) {
        Logger log;
        log.setOutputPath(path);
        log.setSizeLimit(limit);
        for (int i = run * 20; i < run * 20 + 20; ++i) log.d(lines[i]);
    }
    const QString current = QString::fromUtf8(corvanta::test::readFile(path));
    const QString previous = QString::fromUtf8(corvanta::test::readFile(old));
    EXPECT_LE(current.size(), limit);
    EXPECT_LE(previous.size(), limit);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // The two files hold the last lines written, whole and in order.
    const QStringList kept = (previous + current).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(kept.size(), 10);
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], Logger::formatLine(LogLevel::Debug, lines[30 + i]));
}
