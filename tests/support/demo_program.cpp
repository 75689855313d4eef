#include "support/demo_program.h"

#include <QDir>
#include <QFile>

#include "support/test_support.h"

namespace corvanta::test {

DemoProgram::DemoProgram(const XvfbDisplay& screen, const AtSpiClient& client, QString profile,
                         QString settingsFile)
    : screen_(screen),
      client_(client),
      profile_(std::move(profile)),
      settingsFile_(std::move(settingsFile)) {}

DemoProgram::~DemoProgram() {
    kill();
}

bool DemoProgram::start(std::chrono::milliseconds deadline) {
    QProcessEnvironment env = screen_.environment();
    for (const auto& [name, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_STATE_HOME", "state"},
          std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"TMPDIR", "tmp"}}) {
        const QString path = QDir(profile_).filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(name), path);
    }
    QFile::setPermissions(QDir(profile_).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("CORVANTA_SETTINGS_FILE"), settingsFile_);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(buildPath(QStringLiteral("corvanta")), {});
    if (!process_.waitForStarted(10000)) return false;
    app_ = client_.application(QStringLiteral("Corvanta"), deadline);
    return app_.has_value();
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
