#pragma once

// The local OpenID provider of tests/peers/oidc, started and stopped by a test, and a driver
// that signs a user in through its pages over HTTP the way a browser would.
#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QMap>
#include <QNetworkReply>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

#include "support/test_support.h"
#include "utils/json.h"

namespace corvanta::test {

class OidcPeer {
public:
    static constexpr const char* kClientId = "3e9d71c4-5a2f-48b0-9c6e-1f8a2d7b4c05";
    static constexpr const char* kTenantId = "7c1a2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

    // `extra`: further settings of the peer (OIDC_REDIRECT_URIS, OIDC_ACCOUNTS_FILE).
    explicit OidcPeer(const QMap<QString, QString>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        env.insert(QStringLiteral("OIDC_CLIENT_ID"), QString::fromLatin1(kClientId));
        env.insert(QStringLiteral("OIDC_TENANT_ID"), QString::fromLatin1(kTenantId));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(sourcePath(QStringLiteral("tests/peers/oidc")));
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("node"), {QStringLiteral("server.mjs")});
        QByteArray line;
        waitUntil(
            [&] {
                line += process_.readAllStandardOutput();
                return line.contains('\n') || process_.state() == QProcess::NotRunning;
            },
            30000);
        auto parsed = parseJson(line.left(line.indexOf('\n')).toStdString());
        port_ = parsed ? jsonValue<int>(*parsed, "port") : 0;
    }
    ~OidcPeer() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    bool running() const { return port_ != 0; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Signs `user` in through the provider's pages, following redirects with cookies, and gives
    // the address of the final redirect to `redirectPrefix` (not requested itself).
    QUrl signIn(const QUrl& authorizeUrl, const QString& user, const QString& redirectPrefix) {
        QNetworkAccessManager network;
        QUrl url = authorizeUrl;
        for (int hop = 0; hop < 12; ++hop) {
            if (url.toString().startsWith(redirectPrefix)) return url;
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            runTask(qCoro(reply.get()).waitForFinished());
            if (reply->readAll().startsWith("login ")) {
                // The login page: post the user's name to its form.
                QNetworkRequest post(QUrl(base() + url.path() + QStringLiteral("/login")));
                post.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                  QNetworkRequest::ManualRedirectPolicy);
                post.setHeader(QNetworkRequest::ContentTypeHeader,
                               QStringLiteral("application/x-www-form-urlencoded"));
                reply.reset(network.post(post, "login=" + user.toUtf8()));
                runTask(qCoro(reply.get()).waitForFinished());
            }
            const QByteArray location = reply->rawHeader("Location");
            if (location.isEmpty()) return {};
            url = url.resolved(QUrl::fromEncoded(location));
        }
        return {};
    }

    json get(const QString& path) {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(base() + path))));
        runTask(qCoro(reply.get()).waitForFinished());
        return parseJson(reply->readAll().toStdString()).value_or(json());
    }

    void post(const QString& pathAndQuery) {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(base() + pathAndQuery)), QByteArray()));
        runTask(qCoro(reply.get()).waitForFinished());
    }

    // Counts of the token requests per grant type so far.
    int tokenRequests(const char* grantType) {
        int count = 0;
        // Kept in a variable: a range over a member of a temporary would outlive it.
        const json answer = get(QStringLiteral("/test/requests"));
        for (const auto& r : jsonValue<json>(answer, "requests", json::array()))
            if (jsonValue<std::string>(r, "grantType") == grantType) ++count;
        return count;
    }

private:
    QProcess process_;
    int port_ = 0;
};

}  // namespace corvanta::test
