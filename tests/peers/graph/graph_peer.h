#pragma once

// Starts the Node.js Graph peer of this folder once per test program (the first `shared()`
// call) and stops it when the program ends: a test authority and a server certificate made with
// openssl, `node server.js`, and its "listening <api> <storage>" line. Tests trust the authority
// with `trust()` (the setting "tls.extraCaCertificates") and reset the peer between cases.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "peers/test_authority.h"
#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class GraphPeer {
public:
    static GraphPeer& shared() {
        static std::unique_ptr<GraphPeer> peer;
        if (!peer) {
            peer.reset(new GraphPeer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

    ~GraphPeer() {
        // Closing its input lets the peer remove its files before it ends.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // Makes the process's clients trust the peer's certificate.
    void trust() const {
        ServiceSettings::instance().setOverride(ServiceSettings::kExtraCaCertificates,
                                                authority_.caFile());
        MyHttpOverrides::install();
    }
    QString caFile() const { return authority_.caFile(); }

    // The Graph root, ending in "/".
    QString base() const { return QStringLiteral("https://127.0.0.1:%1/").arg(apiPort_); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(storagePort_);
    }
    int apiPort() const { return apiPort_; }
    int storagePort() const { return storagePort_; }

    void reset() { call("/_control/reset", nlohmann::json::object()); }
    void acceptToken(const QString& token, int expiresInMs = 0) {
        nlohmann::json body{{"token", token.toStdString()}};
        if (expiresInMs > 0) body["expiresInMs"] = expiresInMs;
        call("/_control/token", body);
    }
    void expireToken(const QString& token) {
        call("/_control/expire", {{"token", token.toStdString()}});
    }
    void setSwitches(const nlohmann::json& switches) { call("/_control/switches", switches); }
    // Adds items under the parent (the drive's root when empty); answers their ids.
    std::vector<QString> seed(const QString& drive, const nlohmann::json& items,
                              const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"items", items}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    std::vector<QString> seedMany(const QString& drive, int count, const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"count", count}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    QString rootId(const QString& drive) {
        return QString::fromStdString(call("/_control/seed", {{"drive", drive.toStdString()},
                                                              {"items", nlohmann::json::array()}})
                                          .value("rootId", ""));
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }
    nlohmann::json item(const QString& drive, const QString& id) {
        return call(QStringLiteral("/_control/item?drive=%1&id=%2")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(drive)),
                             QString::fromLatin1(QUrl::toPercentEncoding(id))),
                    nullptr);
    }

    nlohmann::json call(const QString& path, const nlohmann::json& body) {
        trust();
        QNetworkRequest request(
            QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(apiPort_).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(caFile());
        request.setSslConfiguration(tls);
        QNetworkReply* reply = body.is_null()
                                   ? network_.get(request)
                                   : network_.post(request, QByteArray::fromStdString(body.dump()));
        waitUntil([reply] { return reply->isFinished(); }, 30000);
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return nlohmann::json::parse(answer.toStdString(), nullptr, false);
    }

private:
    GraphPeer() {
        const QByteArray out = authority_.startNodePeer(process_, QStringLiteral("graph"));
        const QList<QByteArray> ports = out.split(' ');
        apiPort_ = ports.value(0).toInt();
        storagePort_ = ports.value(1).toInt();
    }

    static std::vector<QString> ids(const nlohmann::json& answer) {
        std::vector<QString> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array()))
            out.push_back(QString::fromStdString(id.get<std::string>()));
        return out;
    }

    TestAuthority authority_;
    QProcess process_;
    QNetworkAccessManager network_;
    int apiPort_ = 0;
    int storagePort_ = 0;
};

}  // namespace corvanta::test
