#include "utils/logger.h"

#include <gtest/gtest.h>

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
