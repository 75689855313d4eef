#pragma once

// Starts the Node.js backend peer of this folder for one test: makes a test CA and a server
// certificate with openssl, trusts the CA through the setting "tls.extraCaCertificates", runs
// `node server.js`, waits for its "listening <port>" line and kills it at the end.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "peers/test_authority.h"
#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class BackendPeer {
public:
    BackendPeer() {
        ServiceSettings::instance().setOverride(ServiceSettings::kExtraCaCertificates,
                                                authority_.caFile());
        MyHttpOverrides::install();
        port_ = authority_.startNodePeer(process_, QStringLiteral("backend")).toInt();
    }

    ~BackendPeer() {
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(5000);
        ServiceSettings::instance().clearOverrides();
        MyHttpOverrides::install();
    }

    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QUrl url(const QString& path = QStringLiteral("/graphql")) const {
        return QUrl(QStringLiteral("https://%1%2").arg(host(), path));
    }
    QUrl webSocketUrl() const { return QUrl(QStringLiteral("wss://%1/graphql").arg(host())); }

    // Scenario keys: "fail" ("graphql", "http", "timeout", "unauthorized"), "failTimes",
    // "message", "delayMs", "data".
    void setScenario(const nlohmann::json& scenario) { call("/control", {{"scenario", scenario}}); }
    void reset() { call("/reset", nlohmann::json::object()); }
    nlohmann::json requests() { return call("/requests", nullptr); }
    int publish(int value) { return call("/publish", {{"value", value}}).value("subscribers", 0); }
    int dropSockets() { return call("/drop", nlohmann::json::object()).value("dropped", 0); }

    nlohmann::json call(const QString& path, const nlohmann::json& body) {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = body.is_null()
                                   ? network_.get(request)
                                   : network_.post(request, QByteArray::fromStdString(body.dump()));
        waitUntil([reply] { return reply->isFinished(); }, 10000);
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return nlohmann::json::parse(answer.toStdString(), nullptr, false);
    }

private:
    TestAuthority authority_;
    QProcess process_;
    QNetworkAccessManager network_;
    int port_ = 0;
};

}  // namespace corvanta::test
