#pragma once

// Starts a Node.js peer (a folder under tests/peers/) for one test: makes a test CA and a server
// certificate with openssl, trusts the CA through the setting "tls.extraCaCertificates", runs
// `node <script> --cert … --key …`, waits for its "listening <port>" line and kills it at the
// end. Peers speak HTTPS on 127.0.0.1 and end when their standard input closes.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/test_certificates.h"
#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class NodePeer {
public:
    NodePeer(const QString& folder, const QString& script) {
        process_.setWorkingDirectory(sourcePath(folder));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("node"),
                       {script, QStringLiteral("--cert"), certificates_.certificateFile(),
                        QStringLiteral("--key"), certificates_.keyFile()});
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
        port_ = out.mid(at + 10).trimmed().toInt();
    }

    ~NodePeer() {
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(5000);
    }

    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;

    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://%1%2").arg(host(), path));
    }
    QString caFile() const { return certificates_.caFile(); }

    // A JSON call on the peer's control routes (GET without a body).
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

    // Stops the peer now (a service that went away).
    void stop() {
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    TestCertificates certificates_;
    QProcess process_;
    QNetworkAccessManager network_;
    int port_ = 0;
};

}  // namespace corvanta::test
