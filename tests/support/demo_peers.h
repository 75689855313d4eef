#pragma once

// The demo organisation's peers for one test (tests/peers/demo/launch.mjs): started in a
// folder of the test's, with the settings file the program reads through
// CORVANTA_SETTINGS_FILE; they stop when the object goes.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/peer_helpers.h"
#include "support/test_support.h"

namespace corvanta::test {

class DemoPeers {
public:
    // `autoLogin`: the account the OpenID peer signs in without its login form (tests only).
    DemoPeers(const QString& folder, const QString& autoLogin = {}) {
        QStringList args{sourcePath(QStringLiteral("tests/peers/demo/launch.mjs")),
                         QStringLiteral("--dir"), folder};
        if (!autoLogin.isEmpty()) args << QStringLiteral("--auto-login") << autoLogin;
        launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Tests side by side pick their ports at random: one taken between its check and its
        // peer's listen fails that start, and the next start picks other ports.
        QByteArray out;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) QFile::remove(QDir(folder).filePath(QStringLiteral("ports.json")));
            launcher_.start(QStringLiteral("node"), args);
            if (!launcher_.waitForStarted(10000)) throw std::runtime_error("node did not start");
            out = firstLineOf(launcher_, 120000);
            if (const qsizetype at = out.indexOf("ready "); at >= 0) {
                const QByteArray line = out.mid(at + 6);
                info_ = nlohmann::json::parse(line.left(line.indexOf('\n')).toStdString());
                return;
            }
            stop();
        }
        throw std::runtime_error("the demo peers did not start: " + out.toStdString());
    }
    ~DemoPeers() { stop(); }
    DemoPeers(const DemoPeers&) = delete;
    DemoPeers& operator=(const DemoPeers&) = delete;

    // Addresses, account, password, host code, ports and the peers' process ids.
    const nlohmann::json& info() const { return info_; }
    QString text(const char* key) const {
        return QString::fromStdString(info_.at(key).get<std::string>());
    }

    // A JSON call on a peer's control route (GET without a body), trusting the demo CA.
    nlohmann::json call(const QString& url, const nlohmann::json& body = nullptr) {
        return jsonCall(network_, QUrl(url), body, text("ca"), 20000);
    }

    void stop() {
        if (launcher_.state() == QProcess::NotRunning) return;
        launcher_.closeWriteChannel();
        if (launcher_.waitForFinished(8000)) return;
        launcher_.kill();
        launcher_.waitForFinished(5000);
    }

private:
    QProcess launcher_;
    QNetworkAccessManager network_;
    nlohmann::json info_;
};

}  // namespace corvanta::test
