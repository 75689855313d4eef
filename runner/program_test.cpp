// The whole program: first start, then a second start that hands over and ends with 1; the
// libraries a start loads before its first window; and what a fatal signal leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "support/test_support.h"

using corvanta::test::buildPath;
using corvanta::test::waitUntil;

namespace {

// The program's environment with a private home in `home`.
QProcessEnvironment environmentIn(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        QDir().mkpath(home.filePath(name));
        QFile::setPermissions(home.filePath(name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, home.filePath(name));
    }
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("CORVANTA_LOG_FILE");
    return env;
}

}  // namespace

TEST(Program, SecondStartHandsOverAndEndsWithOne) {
    QTemporaryDir home;
    const QProcessEnvironment env = environmentIn(home);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(buildPath("corvanta"), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = home.filePath("XDG_RUNTIME_DIR/corvanta.sock");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket); }, 20000))
        << first.readAllStandardError().toStdString();
    const QString store = home.filePath("XDG_DATA_HOME/Corvanta/hydrated_box.sqlite");
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(store); }, 10000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(buildPath("corvanta"), {"corvanta://quicksetup_firstconnection?host=abc"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance keeps running";
    // The log lies beside the store in the user's data folder.
    EXPECT_TRUE(QFile::exists(home.filePath("XDG_DATA_HOME/Corvanta/log.txt")));

    first.terminate();
    if (!first.waitForFinished(5000)) first.kill();
}

// What the program loads on first use stays out of the start: the dynamic linker's list of the
// files it loads and Qt's list of the plug-ins it looks at, written to the same pipe as the
// first-window line, hold the application module but none of these before that line.
TEST(Program, FirstWindowComesWithoutWhatIsLoadedOnFirstUse) {
    QTemporaryDir home;
    QProcessEnvironment env = environmentIn(home);
    env.insert("CORVANTA_FIRST_WINDOW_PROBE", "exit");
    env.insert("LD_DEBUG", "files");
    env.insert("QT_DEBUG_PLUGINS", "1");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(buildPath("corvanta"), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(program.readAll());
    const qsizetype firstWindow = output.indexOf("first-window");
    ASSERT_GE(firstWindow, 0) << output.right(2000).toStdString();
    const QString beforeWindow = output.left(firstWindow);
    EXPECT_TRUE(beforeWindow.contains("data/app.so"));
    EXPECT_TRUE(beforeWindow.contains("plugins/platforms"));
    // The secure store's library, the PDF, web and web socket modules, the image metadata
    // reader, and the image format plug-ins (listed by any image reader, which the logo's size
    // needs not).
    for (const char* later : {"libqt6keychain", "data/pdf.so", "data/web.so", "data/ws.so",
                              "libQt6WebSockets", "libexif", "plugins/imageformats"})
        EXPECT_FALSE(beforeWindow.contains(QLatin1String(later))) << later;
#ifdef CORVANTA_PREFAULT_AUDIT
    // The audit module that the program names beside itself is found and loaded.
    EXPECT_TRUE(beforeWindow.contains(QLatin1String("libcorvanta_prefault.so")));
    EXPECT_FALSE(output.contains(QLatin1String("audit interface")));
#endif
}

// A fatal signal leaves the place it hit in the program's output, and the program still ends by
// that signal: its parent sees the crash and the system may write its core.
TEST(Program, AFatalSignalPrintsTheStackAndEndsAsACrash) {
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(environmentIn(home));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(buildPath("corvanta"), {});
        ASSERT_TRUE(program.waitForStarted());
        const QString socket = home.filePath("XDG_RUNTIME_DIR/corvanta.sock");
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket); }, 20000));
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), signal);
        const QString output = QString::fromLocal8Bit(program.readAll());
        const qsizetype report =
            output.indexOf(QStringLiteral("corvanta: fatal signal %1, stack:\n").arg(signal));
        ASSERT_GE(report, 0) << output.right(2000).toStdString();
        const qsizetype end = output.indexOf("corvanta: end of stack", report);
        ASSERT_GT(end, report);
        // The frames name the program's own files.
        EXPECT_TRUE(output.mid(report, end - report).contains("corvanta")) << output.toStdString();
    }
}
