/*
 * Exercises the claim, the hand-over and the take-over with real processes, locks and sockets. A
 * probe program stands for a start of the application, against a second probe or an instance
 * inside the test process; its exit code and printed lines tell which role it got. Each test works
 * in its own temporary folder, so a lock held by the user's running program does not interfere.
 * Where the listener lives in the test process, the event loop has to turn before a probe gets its
 * answer.
 */
#include "single_instance.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "support/test_support.h"

using corvanta::test::buildPath;

namespace {

QProcessEnvironment environmentFor(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe hands this folder to the constructor; the runtime variable keeps the default at
    // the same place.
    env.insert("PROBE_FOLDER", folder);
    env.insert("XDG_RUNTIME_DIR", folder);
    return env;
}

struct ProbeRun {
    int exitCode;
    QString output;
};

}  // namespace

TEST(SingleInstance, TwoStartsAtOnceEndWithOneInstanceAndTheOtherArgumentsDelivered) {
    // Either process can win the lock, so the race is run several times, each round in a fresh
    // folder without an old lock file or socket.
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        QProcess first, second;
        for (auto* p : {&first, &second}) p->setProcessEnvironment(environmentFor(dir.path()));
        first.start(buildPath("tests/single_instance_probe"), {"corvanta://first", "ä"});
        second.start(buildPath("tests/single_instance_probe"), {"corvanta://second", "ö ü"});
        // Longer than the probe's own limit of 15 seconds, so a lost hand-over shows up as exit
        // code 3 and not as a failed wait.
        ASSERT_TRUE(first.waitForFinished(20000));
        ASSERT_TRUE(second.waitForFinished(20000));
        const ProbeRun runs[] = {
            {first.exitCode(), QString::fromUtf8(first.readAllStandardOutput())},
            {second.exitCode(), QString::fromUtf8(second.readAllStandardOutput())}};
        // Exit codes 1 and 0 give primary 1 and other 0, so the second probe must have printed the
        // first one's arguments. If neither code is 0, the assertion below fails.
        const int primary = runs[0].exitCode == 0 ? 0 : 1;
        const int other = 1 - primary;
        ASSERT_EQ(runs[primary].exitCode, 0) << runs[primary].output.toStdString();
        EXPECT_EQ(runs[other].exitCode, 1) << "the later start hands over and ends with 1";
        const QString expected =
            other == 1 ? "arg:corvanta://second\narg:ö ü\n" : "arg:corvanta://first\narg:ä\n";
        EXPECT_EQ(runs[primary].output, "primary\n" + expected);
    }
}

TEST(SingleInstance, LockOfADeadInstanceIsTakenOver) {
    QTemporaryDir dir;
    QProcess first;
    first.setProcessEnvironment(environmentFor(dir.path()));
    first.start(buildPath("tests/single_instance_probe"), {});
    // The probe prints only after listen(), so its first output means that both lock and socket
    // exist.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    // A killed process runs no destructor: the socket file stays behind, while the kernel releases
    // the lock.
    first.kill();
    first.waitForFinished();

    corvanta::runner::SingleInstance instance(dir.path());
    EXPECT_EQ(instance.claim({"x"}, std::chrono::milliseconds(500)),
              corvanta::runner::SingleInstance::Role::Primary);
    EXPECT_TRUE(instance.listen()) << "the dead instance's socket is replaced";
}

TEST(SingleInstance, RefusesAFolderThatOthersCanWrite) {
    QTemporaryDir dir;
    // The hexadecimal digits are Qt's owner, user, group and other flags. The folder ends up open
    // to everyone, so the test against 077 in tryLock() rejects it.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    corvanta::runner::SingleInstance instance(dir.path());
    EXPECT_NE(instance.claim({}, std::chrono::milliseconds(100)),
              corvanta::runner::SingleInstance::Role::Primary);
}

TEST(SingleInstance, MalformedHandOverIsDroppedAndTheListenerGoesOn) {
    QTemporaryDir dir;
    corvanta::runner::SingleInstance instance(dir.path());
    ASSERT_EQ(instance.claim({}, std::chrono::milliseconds(100)),
              corvanta::runner::SingleInstance::Role::Primary);
    ASSERT_TRUE(instance.listen());
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &corvanta::runner::SingleInstance::commandLineReceived,
                     [&](const std::vector<std::string>& a) { received.push_back(a); });

    QLocalSocket garbage;
    garbage.connectToServer(instance.socketPath());
    ASSERT_TRUE(garbage.waitForConnected(2000));
    garbage.write(QByteArray("\x03\x00\x00\x00\x2a\x00\x00", 7));
    garbage.flush();

    QProcess later;
    later.setProcessEnvironment(environmentFor(dir.path()));
    later.start(buildPath("tests/single_instance_probe"), {"corvanta://sp/?a/?b/?c/?d"});
    // The answer to the probe comes from this process, so its loop must turn here;
    // waitForFinished() alone would block it.
    ASSERT_TRUE(corvanta::test::waitUntil([&] { return !received.empty(); }, 10000));
    later.waitForFinished();
    EXPECT_EQ(later.exitCode(), 1);
    // Exactly one entry: the malformed bytes emitted nothing.
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"corvanta://sp/?a/?b/?c/?d"}}));
}

// The listener comes after the window's first frame: a start in between is held until then and
// hands over instead of taking over; a window that never shows gets the listener all the same.
TEST(SingleInstance, ListensAfterTheFirstFrameAndAStartInBetweenHandsOverThen) {
    QTemporaryDir dir;
    corvanta::runner::SingleInstance instance(dir.path());
    ASSERT_EQ(instance.claim({}, std::chrono::milliseconds(100)),
              corvanta::runner::SingleInstance::Role::Primary);
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &corvanta::runner::SingleInstance::commandLineReceived,
                     [&](const std::vector<std::string>& a) { received.push_back(a); });
    QWidget window;
    window.resize(200, 100);
    // Thirty seconds exceed the wait for the listener below, so a listener within 5 seconds comes
    // from the drawn frame and not from the timer.
    instance.listenAfterFirstFrame(&window, std::chrono::seconds(30));

    QProcess later;
    later.setProcessEnvironment(environmentFor(dir.path()));
    later.start(buildPath("tests/single_instance_probe"), {"corvanta://later"});
    ASSERT_TRUE(later.waitForStarted());
    // Not shown yet: nobody listens, and the later start keeps waiting for the lock's holder.
    QTest::qWait(300);
    EXPECT_FALSE(instance.isListening());
    EXPECT_EQ(later.state(), QProcess::Running);

    window.show();
    ASSERT_TRUE(corvanta::test::waitUntil([&] { return instance.isListening(); }, 5000));
    ASSERT_TRUE(corvanta::test::waitUntil([&] { return !received.empty(); }, 10000));
    // The probe may already have ended while the loop above ran; waitForFinished then says false.
    ASSERT_TRUE(later.state() == QProcess::NotRunning || later.waitForFinished(10000));
    EXPECT_EQ(later.exitCode(), 1) << "handed over, not started as a second instance";
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"corvanta://later"}}));

    QTemporaryDir hiddenDir;
    corvanta::runner::SingleInstance hiddenInstance(hiddenDir.path());
    ASSERT_EQ(hiddenInstance.claim({}, std::chrono::milliseconds(100)),
              corvanta::runner::SingleInstance::Role::Primary);
    QWidget hidden;
    // Nothing shows this widget, so only the 200 ms timer can open the socket; the check right
    // after the call expects it still closed.
    hiddenInstance.listenAfterFirstFrame(&hidden, std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hiddenInstance.isListening());
    EXPECT_TRUE(corvanta::test::waitUntil([&] { return hiddenInstance.isListening(); }, 5000))
        << "a window that never shows still gets its listener";
}
