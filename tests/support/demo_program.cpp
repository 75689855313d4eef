#include "support/demo_program.h"

#include <sys/resource.h>

#include <cstring>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>

#include "support/test_support.h"

namespace corvanta::test {

namespace {

// How long a look that waits sleeps between two walks of the tree.
constexpr int kPollMs = 50;
// How long a control keeps its place before it counts as at rest.
constexpr int kRestMs = 250;

// Where the system writes a crashed program's core: a file name relative to the program's working
// folder, or a command (`|...`) that takes it elsewhere.
QString corePattern() {
    return QString::fromUtf8(readFile(QStringLiteral("/proc/sys/kernel/core_pattern"))).trimmed();
}

}  // namespace

DemoProgram::DemoProgram(const XvfbDisplay& screen, const AtSpiClient& client, QString profile,
                         QString settingsFile, QString sessionBus)
    : screen_(screen),
      client_(client),
      profile_(std::move(profile)),
      settingsFile_(std::move(settingsFile)),
      sessionBus_(std::move(sessionBus)),
      input_(screen.display()) {}

DemoProgram::~DemoProgram() {
    kill();
}

QString DemoProgram::localDisk() const {
    return QDir(profile_).filePath(QStringLiteral("disk"));
}

QString DemoProgram::logFile() const {
    return QDir(profile_).filePath(QStringLiteral("log.txt"));
}

QString DemoProgram::outputFile() const {
    return QDir(profile_).filePath(QStringLiteral("output.txt"));
}

QStringList DemoProgram::openedAddresses() const {
    return QString::fromUtf8(readFile(QDir(profile_).filePath(QStringLiteral("opened.txt"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList DemoProgram::faultLines(qint64 from) const {
    // The web engine's failed TLS handshakes (an authority it does not trust) count as well, and
    // so does a backend request made for a connection that has no backend.
    static const char* const faults[] = {"libpng error",
                                         "QFont::setPointSizeF",
                                         "No TLS backend is available",
                                         "Exception while loading",
                                         "No matching issuer found",
                                         "handshake failed",
                                         "FATAL: Local connections are not supported"};
    QStringList found;
    for (const QString& line :
         QString::fromUtf8(readFile(outputFile()).mid(from)).split(QLatin1Char('\n')))
        for (const char* fault : faults)
            if (line.contains(QLatin1String(fault))) found << line;
    return found;
}

bool DemoProgram::start(std::chrono::milliseconds deadline, const QStringList& arguments) {
    QProcessEnvironment env = screen_.environment();
    for (const auto& [name, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_STATE_HOME", "state"}, std::pair{"XDG_RUNTIME_DIR", "runtime"},
          std::pair{"TMPDIR", "tmp"}}) {
        const QString path = QDir(profile_).filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(name), path);
    }
    // The local disk's only drive is a folder of the profile, and the log is the profile's own:
    // tests run side by side and write nothing outside their folders.
    QDir().mkpath(localDisk());
    env.insert(QStringLiteral("CORVANTA_SETTING_LOCAL_VOLUMES"), localDisk());
    env.insert(QStringLiteral("CORVANTA_LOG_FILE"), logFile());
    // The desktop's opener (the first "xdg-open" on the path) notes what it is given in the
    // profile instead of starting a browser or an application on the tester's desktop.
    const QString bin = QDir(profile_).filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString opener = QDir(bin).filePath(QStringLiteral("xdg-open"));
    writeFile(opener, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n")
                          .arg(QDir(profile_).filePath(QStringLiteral("opened.txt")))
                          .toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    QFile::setPermissions(QDir(profile_).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("CORVANTA_SETTINGS_FILE"), settingsFile_);
    // A session of its own keeps its keyring apart from other programs'; it names the test's
    // accessibility bus (see ProgramSession).
    if (!sessionBus_.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus_);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // Freed memory is filled with a pattern: a widget used after its deletion (a view deleted in
    // its own mouse handler) then crashes at once instead of now and then.
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    process_.setProcessEnvironment(env);
    // Into a file of the profile, read when a test fails and checked for faults: a pipe read
    // only now and then would stall the program once full.
    process_.setStandardOutputFile(outputFile(), QIODevice::Append);
    process_.setStandardErrorFile(outputFile(), QIODevice::Append);
    // A crash leaves a core in a folder of the program's own, for its backtrace.
    process_.setWorkingDirectory(workDir_.path());
    process_.setChildProcessModifier([] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
    });
    process_.start(buildPath(QStringLiteral("corvanta")), arguments);
    if (!process_.waitForStarted(10000)) return false;
    app_ = client_.application(QStringLiteral("Corvanta"), deadline, process_.processId());
    return app_.has_value();
}

bool DemoProgram::startAgainWith(const QString& argument, std::chrono::milliseconds deadline) {
    QProcess second;
    second.setProcessEnvironment(process_.processEnvironment());
    second.setStandardOutputFile(outputFile(), QIODevice::Append);
    second.setStandardErrorFile(outputFile(), QIODevice::Append);
    second.setWorkingDirectory(workDir_.path());
    second.start(buildPath(QStringLiteral("corvanta")), {argument});
    if (second.waitForFinished(int(deadline.count())) &&
        second.exitStatus() == QProcess::NormalExit)
        return true;
    second.kill();
    second.waitForFinished(5000);
    return false;
}

std::optional<AtSpiClient::Node> DemoProgram::find(const QString& role, const QString& name,
                                                   std::chrono::milliseconds deadline) const {
    if (!app_) return std::nullopt;
    return client_.find(*app_, role, name, deadline);
}

bool DemoProgram::press(const QString& name, std::chrono::milliseconds deadline) const {
    const auto node = find({}, name, deadline);
    return node && client_.press(*node);
}

QList<AtSpiClient::Element> DemoProgram::walk() const {
    if (!app_) return {};
    QElapsedTimer timer;
    timer.start();
    QList<AtSpiClient::Element> walked = client_.shown(*app_);
    ++walks_;
    walkMs_ += timer.elapsed();
    return walked;
}

QList<AtSpiClient::Element> DemoProgram::tree() const {
    if (holds_ > 0 && heldTree_ && heldAt_ == input_.sent()) return *heldTree_;
    QList<AtSpiClient::Element> walked = walk();
    if (holds_ > 0) {
        heldTree_ = walked;
        heldAt_ = input_.sent();
    }
    return walked;
}

std::optional<AtSpiClient::Element> DemoProgram::findShown(
    const QString& role, const QString& name, std::chrono::milliseconds deadline) const {
    if (!app_) return std::nullopt;
    const QDeadlineTimer until(deadline);
    for (bool first = true;; first = false) {
        for (const AtSpiClient::Element& element : first ? tree() : walk())
            if (element.name == name && (role.isEmpty() || element.role == role)) return element;
        if (until.hasExpired() || process_.state() == QProcess::NotRunning) return std::nullopt;
        QThread::msleep(kPollMs);
    }
}

bool DemoProgram::click(const QString& role, const QString& name,
                        std::chrono::milliseconds deadline, XInput::Button button, int count) {
    // A control is clicked once it takes clicks (enabled), where it comes to rest: `target`
    // reads the place of one still moving (a layout or a slide in flight) until two readings
    // agree.
    const QDeadlineTimer until(deadline);
    std::optional<AtSpiClient::Element> element;
    for (;;) {
        element = findShown(role, name, std::chrono::milliseconds(until.remainingTime()));
        if (!element || AtSpiClient::has(element->states, AtSpiClient::State::enabled)) break;
        if (until.hasExpired()) return false;
        QThread::msleep(kPollMs);
    }
    if (!element) return false;
    const auto at = target(*element);
    if (!at) return false;
    input_.click(*at, button, count);
    return true;
}

std::optional<QPoint> DemoProgram::target(const AtSpiClient::Element& element) {
    const auto at = restingPoint(element);
    if (!at) return at;
    // A toast standing over the place takes the click itself: it is waited out, as a user waits
    // for it to leave.
    const QDeadlineTimer until(30000);
    for (;;) {
        const QList<AtSpiClient::Element> shown = walk();
        if (std::none_of(shown.begin(), shown.end(),
                         [&](const AtSpiClient::Element& e) {
                             return e.role == QLatin1String("alert message") &&
                                    e.rect.contains(*at);
                         }) ||
            until.hasExpired())
            return at;
        QThread::msleep(kPollMs);
    }
}

std::optional<QPoint> DemoProgram::restingPoint(const AtSpiClient::Element& element) {
    AtSpiClient::Element now = element;
    // A control that slides or grows into place (an expanding step, a list closing over it) is
    // clicked where it comes to rest: its place is read until it has held for a while. Two
    // readings a poll apart are not enough on a loaded machine: a program that got no processor
    // time between them has not moved its animation on either.
    QRect last = now.rect;
    QElapsedTimer held;
    held.start();
    const QDeadlineTimer giveUp(5000);
    while (!giveUp.hasExpired()) {
        QThread::msleep(kPollMs);
        const QRect place = client_.extents(now.node);
        if (place.isEmpty()) break;
        if (place != last) {
            last = place;
            held.restart();
        } else if (held.elapsed() >= kRestMs) {
            break;
        }
    }
    if (last != now.rect) {
        const QList<AtSpiClient::Element> shown = walk();
        const auto moved = std::find_if(shown.begin(), shown.end(), [&](const auto& candidate) {
            return candidate.node == element.node;
        });
        if (moved != shown.end()) now = *moved;
    }
    QList<AtSpiClient::Element> all;
    QRect before = now.rect;
    int unmoved = 0;
    for (int turn = 0; turn < 40; ++turn) {
        const QRect visible = now.visible();
        // Wholly in view, or larger than its view and partly in it.
        if (visible.contains(now.rect.center())) return now.rect.center();
        if (!visible.isEmpty() &&
            (now.rect.height() > now.clip.height() || now.rect.width() > now.clip.width()))
            return visible.center();
        // The wheel turns over the nearest ancestor still in view: the list that holds it.
        QRect view;
        for (qsizetype up = now.parent; up >= 0 && view.isEmpty() && up < all.size();
             up = all[up].parent)
            view = all[up].visible();
        if (turn > 0 && view.isEmpty()) return std::nullopt;
        // A view the wheel no longer moves never brings it into sight.
        if (turn > 0 && now.rect == before && ++unmoved >= 5) return std::nullopt;
        if (now.rect != before) unmoved = 0;
        before = now.rect;
        if (!view.isEmpty()) {
            input_.wheel(view.center(), now.rect.center().y() > view.center().y() ? 2 : -2);
            QThread::msleep(100);
        }
        all = walk();
        const auto again = std::find_if(all.begin(), all.end(), [&](const auto& candidate) {
            return candidate.node == element.node;
        });
        if (again == all.end()) return std::nullopt;
        now = *again;
    }
    return std::nullopt;
}

bool DemoProgram::answers(std::chrono::milliseconds within) {
    if (app_ && process_.state() == QProcess::Running && client_.answers(*app_, within))
        return true;
    // An ended program is noticed through the event loop, which a test may not have turned.
    process_.waitForFinished(200);
    return false;
}

bool DemoProgram::crashed() const {
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::CrashExit;
}

QString DemoProgram::crashReport() const {
    // What the program's crash handler wrote: from its first line to its last.
    const QString output = QString::fromUtf8(readFile(outputFile()));
    const qsizetype from = output.lastIndexOf(QStringLiteral("corvanta: fatal signal"));
    if (from < 0) return {};
    const QString end = QStringLiteral("corvanta: end of stack");
    const qsizetype to = output.indexOf(end, from);
    return output.mid(from, to < 0 ? -1 : to + end.size() - from);
}

QString DemoProgram::backtrace() {
    QStringList args{QStringLiteral("-batch"), QStringLiteral("-nx")};
    QString ended;
    if (process_.state() == QProcess::Running) {
        // A hang: where the event loop's thread is stuck.
        args << QStringLiteral("-p") << QString::number(process_.processId())
             << QStringLiteral("-ex") << QStringLiteral("thread 1") << QStringLiteral("-ex")
             << QStringLiteral("bt 40");
    } else {
        if (process_.exitStatus() != QProcess::CrashExit)
            return QStringLiteral("Program exited with code %1").arg(process_.exitCode());
        // After a crash the exit code is the signal that ended the program.
        const int signal = process_.exitCode();
        ended = QStringLiteral("Program ended by signal %1 (%2)\n")
                    .arg(signal)
                    .arg(QString::fromLocal8Bit(strsignal(signal)));
        const QString printed = crashReport();
        const QStringList cores =
            QDir(workDir_.path()).entryList({QStringLiteral("core*")}, QDir::Files);
        if (cores.isEmpty())
            return ended + (printed.isEmpty()
                                ? QStringLiteral("(no core file in %1 and no stack printed: a "
                                                 "signal that no handler sees and that leaves "
                                                 "no core, such as SIGKILL or SIGPIPE)")
                                      .arg(workDir_.path())
                                : printed + QStringLiteral("\n(no core file in %1; the "
                                                           "system's core pattern: %2)")
                                                .arg(workDir_.path(), corePattern()));
        args << QStringLiteral("-ex") << QStringLiteral("bt 40")
             << buildPath(QStringLiteral("corvanta")) << QDir(workDir_.path()).filePath(cores[0]);
        ended += printed + QLatin1Char('\n');
    }
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"), args);
    if (!gdb.waitForStarted(10000)) return ended + QStringLiteral("(gdb did not start)");
    if (!gdb.waitForFinished(180000)) gdb.kill();
    // Only the frames, not the loading chatter.
    QStringList frames;
    for (const QString& line : QString::fromLocal8Bit(gdb.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QStringLiteral("Program ")))
            frames << line;
    return ended + frames.join(QLatin1Char('\n'));
}

bool DemoProgram::signInFirstRun(const QString& library, std::chrono::milliseconds deadline) const {
    return press(QStringLiteral("Start now"), deadline) &&
           press(QStringLiteral("Microsoft SharePoint"), deadline) &&
           press(QStringLiteral("Sign in with Microsoft"), deadline) &&
           find({}, library, deadline).has_value();
}

int DemoProgram::close(std::chrono::milliseconds deadline) {
    if (process_.state() == QProcess::NotRunning) return -1;
    windowsAsked_ = screen_.closeWindows();
    if (!process_.waitForFinished(int(deadline.count()))) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void DemoProgram::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

}  // namespace corvanta::test
