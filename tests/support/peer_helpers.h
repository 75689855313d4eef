#pragma once

// Small helpers of the tests' local peers and helper processes.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace corvanta::test {

// One JSON call on a local peer's HTTPS control route, trusting the peer's CA: GET without a
// body, POST with one. Answers the parsed reply, null when none came in time.
inline nlohmann::json jsonCall(QNetworkAccessManager& network, const QUrl& url,
                               const nlohmann::json& body, const QString& caFile,
                               int timeoutMs = 10000) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(caFile);
    request.setSslConfiguration(tls);
    QNetworkReply* reply = body.is_null()
                               ? network.get(request)
                               : network.post(request, QByteArray::fromStdString(body.dump()));
    waitUntil([reply] { return reply->isFinished(); }, timeoutMs);
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return nlohmann::json::parse(answer.toStdString(), nullptr, false);
}

// Reads `process`'s standard output until a whole line came or it ended, and
// answers what came.
inline QByteArray firstLineOf(QProcess& process, int timeoutMs) {
    QByteArray out;
    waitUntil(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains('\n') || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return out;
}

}  // namespace corvanta::test
