#pragma once

// Starts the Node.js backend peer of this folder for one test: makes a test CA and a server
// certificate (for 127.0.0.1, localhost and the test storage domain) with openssl, trusts the CA
// through the setting "tls.extraCaCertificates", runs `node server.js`, waits for its "listening
// <port>" line and kills it at the end.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class BackendPeer {
public:
    BackendPeer() {
        makeCertificates();
        ServiceSettings::instance().setOverride(ServiceSettings::kExtraCaCertificates,
                                                dir_.filePath("ca.pem"));
        MyHttpOverrides::install();
        process_.setWorkingDirectory(sourcePath("tests/peers/backend"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral("node"),
            {QStringLiteral("server.js"), QStringLiteral("--cert"), dir_.filePath("server.pem"),
             QStringLiteral("--key"), dir_.filePath("server.key")});
        if (!process_.waitForStarted(10000)) throw std::runtime_error("node did not start");
        QByteArray out;
        const bool listening = waitUntil(
            [&] {
                out += process_.readAllStandardOutput();
                return out.contains('\n') || process_.state() == QProcess::NotRunning;
            },
            20000);
        const int at = out.indexOf("listening ");
        if (!listening || at < 0)
            throw std::runtime_error("peer not listening: " + out.toStdString());
        const QList<QByteArray> words = out.mid(at).trimmed().split(' ');
        port_ = words.value(1).toInt();
        proxyPort_ = words.value(3).toInt();
    }

    ~BackendPeer() {
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(5000);
        ServiceSettings::instance().clearOverrides();
        MyHttpOverrides::install();
    }

    int port() const { return port_; }
    // The CONNECT proxy: names under "storage.example.test" reach the HTTPS port through it
    // (the server certificate covers them); names starting with "unknown" get 502.
    int proxyPort() const { return proxyPort_; }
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
    nlohmann::json restRequests() { return call("/rest", nullptr); }
    nlohmann::json tunnels() { return call("/tunnels", nullptr); }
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
    void run(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }

    void makeCertificates() {
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "2", "-subj", "/CN=Corvanta Test CA"});
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
             "-subj", "/CN=127.0.0.1"});
        writeFile(dir_.filePath("ext.cnf"),
                  "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.storage.example.test\n"
                  "basicConstraints=CA:FALSE\n");
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    }

    QTemporaryDir dir_;
    QProcess process_;
    QNetworkAccessManager network_;
    int port_ = 0;
    int proxyPort_ = 0;
};

}  // namespace corvanta::test
