// scripts/demo on a screen of the test's own, on the build already made: once the program ends,
// by its window's close or by a crash, the script ends soon after and no peer is left. The
// program runs with a home folder of the demo's profile and writes its log there: nothing lands
// in the user's home.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <nlohmann/json.hpp>

#include "support/test_support.h"
#include "support/xvfb_display.h"

namespace corvanta::test {
namespace {

enum class ProgramEnd { windowClosed, crashed };

// The processes below `root`, read from /proc.
QList<qint64> descendantsOf(qint64 root) {
    QHash<qint64, qint64> parentOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) parentOf.insert(pid, fields[1].toLongLong());
    }
    QList<qint64> out;
    for (auto it = parentOf.begin(); it != parentOf.end(); ++it)
        for (qint64 up = it.value(); up > 1; up = parentOf.value(up, 0))
            if (up == root) {
                out.append(it.key());
                break;
            }
    return out;
}

qint64 programUnder(qint64 root) {
    const QString program = QFileInfo(buildPath(QStringLiteral("corvanta"))).canonicalFilePath();
    for (const qint64 pid : descendantsOf(root))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            return pid;
    return 0;
}

// The value of `name` in the environment a running process was started with.
QString environmentOf(qint64 pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (entry.startsWith(name + '=')) return QString::fromUtf8(entry.mid(name.size() + 1));
    return {};
}

bool accepts(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(500);
}

class DemoScriptTest : public ::testing::TestWithParam<ProgramEnd> {};

TEST_P(DemoScriptTest, EndsWithTheProgramAndLeavesNoPeer) {
    XvfbDisplay screen;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The home of the user who runs the demo.
    QTemporaryDir userHome;
    ASSERT_TRUE(userHome.isValid());
    QProcess script;
    QProcessEnvironment env = screen.environment();
    env.insert(QStringLiteral("HOME"), userHome.path());
    env.insert(QStringLiteral("CORVANTA_DEMO_PREPARED"), QStringLiteral("1"));
    env.insert(QStringLiteral("CORVANTA_DEMO_DIR"), folder.path());
    env.insert(QStringLiteral("CORVANTA_BUILD_DIR"), buildPath(QString()));
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The crash below leaves no core in the source folder.
    script.setChildProcessModifier([] {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    script.start(QStringLiteral("bash"), {sourcePath(QStringLiteral("scripts/demo"))});
    ASSERT_TRUE(script.waitForStarted(10000));
    // Read on the way so that the script never blocks on a full pipe.
    QByteArray out;
    const auto readOut = [&] { out += script.readAllStandardOutput(); };

    ASSERT_TRUE(waitUntil(
        [&] {
            readOut();
            return screen.shownWindows() > 0 || script.state() == QProcess::NotRunning;
        },
        120000))
        << "no window came: " << out.toStdString();
    ASSERT_EQ(script.state(), QProcess::Running) << out.toStdString();
    const qint64 program = programUnder(script.processId());
    ASSERT_GT(program, 0);
    const nlohmann::json ports = nlohmann::json::parse(
        readFile(QDir(folder.path()).filePath(QStringLiteral("ports.json"))).toStdString());
    // The web engine keeps its certificate store in the home folder: the program's is the
    // profile's.
    const QString home = environmentOf(program, "HOME");
    EXPECT_TRUE(home.startsWith(QDir(folder.path()).filePath(QStringLiteral("profile")) + '/'))
        << "the program runs with the home " << home.toStdString();

    const auto programEnded = [&] {
        return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(program));
    };
    if (GetParam() == ProgramEnd::windowClosed) {
        // A close that comes before the window is up may be lost: asked again until the program
        // ends.
        int asked = 0;
        for (int attempt = 0; attempt < 15 && !programEnded(); ++attempt) {
            asked += screen.closeWindows();
            waitUntil(programEnded, 2000);
        }
        EXPECT_GT(asked, 0);
    } else {
        ASSERT_EQ(::kill(pid_t(program), SIGSEGV), 0);
    }
    ASSERT_TRUE(waitUntil(programEnded, 30000)) << "the program did not end";
    QElapsedTimer ending;
    ending.start();
    const bool ended = waitUntil(
        [&] {
            readOut();
            return script.state() == QProcess::NotRunning;
        },
        5000);
    EXPECT_TRUE(ended) << "the script still runs " << ending.elapsed() << " ms after the program";
    if (!ended) {
        for (const qint64 pid : descendantsOf(script.processId())) ::kill(pid_t(pid), SIGKILL);
        script.kill();
        script.waitForFinished(5000);
    }
    for (const auto& [name, port] : ports.items())
        EXPECT_FALSE(accepts(port.get<int>())) << name << " still open";
    // The program's log is the profile's, where the script said it is.
    const QString log =
        QDir(folder.path()).filePath(QStringLiteral("profile/data/Corvanta/log.txt"));
    EXPECT_TRUE(readFile(log).contains("started")) << "no log at " << log.toStdString();
    EXPECT_TRUE(out.contains(log.toUtf8())) << out.toStdString();
    EXPECT_EQ(
        QDir(userHome.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList())
        << "the demo wrote into the user's home";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, DemoScriptTest,
                         ::testing::Values(ProgramEnd::windowClosed, ProgramEnd::crashed),
                         [](const ::testing::TestParamInfo<ProgramEnd>& info) {
                             return info.param == ProgramEnd::windowClosed ? "windowClosed"
                                                                           : "crashed";
                         });

}  // namespace
}  // namespace corvanta::test
