#pragma once

// The floor of a stretch of the program's work against the demo peers: the requests it made, as
// the peers logged them, sent again by a bare QNetworkAccessManager with a token of the same
// OpenID peer. A request made twice is sent once; a request waits only for the earlier answers
// whose ids it names (a site's drives for the site search), everything else goes at once.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvanta::bench {

struct LoggedRequest {
    QByteArray method;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The earlier requests whose answers name an id this one sends.
    std::set<std::size_t> needs;

    bool sameAs(const LoggedRequest& other) const {
        return method == other.method && url == other.url && body == other.body;
    }
};

// The headers of a logged request that a replay sends as they were: the credentials are the
// replay's own, and the connection's own headers follow from the new connection.
inline std::vector<std::pair<QByteArray, QByteArray>> replayedHeaders(const nlohmann::json& all) {
    static const std::set<std::string> own{"authorization", "cookie",         "host",
                                           "connection",    "content-length", "accept-encoding"};
    std::vector<std::pair<QByteArray, QByteArray>> kept;
    if (!all.is_object()) return kept;
    for (const auto& [name, value] : all.items())
        if (!own.contains(name) && value.is_string())
            kept.emplace_back(QByteArray::fromStdString(name),
                              QByteArray::fromStdString(value.get<std::string>()));
    return kept;
}

// A logged request with the peer's time of its arrival, in milliseconds.
using TimedRequest = std::pair<double, LoggedRequest>;

// The Graph fake's API requests of its log from entry `from` on (`base`: its address).
inline void addGraphRequests(std::vector<TimedRequest>& into, const nlohmann::json& log,
                             std::size_t from, const QString& base) {
    if (!log.is_array()) return;
    for (std::size_t i = from; i < log.size(); ++i) {
        const nlohmann::json& entry = log[i];
        if (entry.value("origin", "") != "api") continue;
        LoggedRequest request;
        request.method = QByteArray::fromStdString(entry.value("method", "GET"));
        request.url = QUrl(base + QString::fromStdString(entry.value("url", "")));
        request.headers = replayedHeaders(entry.value("headers", nlohmann::json::object()));
        into.emplace_back(entry.value("at", 0.0), std::move(request));
    }
}

// The backend's GraphQL requests of its log from record `from` on (`base`: its address).
inline void addBackendRequests(std::vector<TimedRequest>& into, const nlohmann::json& log,
                               std::size_t from, const QString& base) {
    if (!log.is_array()) return;
    for (std::size_t i = from; i < log.size(); ++i) {
        const nlohmann::json& record = log[i];
        const nlohmann::json body = record.value("body", nlohmann::json());
        if (!body.is_object() || !body.contains("query") || record.contains("socket")) continue;
        LoggedRequest request;
        request.method = "POST";
        request.url = QUrl(base + QStringLiteral("/graphql"));
        request.headers = replayedHeaders(record.value("headers", nlohmann::json::object()));
        request.body = QByteArray::fromStdString(body.dump());
        into.emplace_back(record.value("at", 0.0), std::move(request));
    }
}

// The requests in the order they arrived at the peers, each first one only.
inline std::vector<LoggedRequest> distinctInOrder(std::vector<TimedRequest> timed) {
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LoggedRequest> requests;
    for (auto& [at, request] : timed) {
        const bool repeat = std::any_of(requests.begin(), requests.end(),
                                        [&](const auto& seen) { return seen.sameAs(request); });
        if (!repeat) requests.push_back(std::move(request));
    }
    return requests;
}

// Every text under a key "id" in `answer`.
inline void collectIds(const nlohmann::json& answer, std::set<std::string>& ids) {
    if (answer.is_object()) {
        for (const auto& [key, value] : answer.items()) {
            if (key == "id" && value.is_string()) ids.insert(value.get<std::string>());
            collectIds(value, ids);
        }
    } else if (answer.is_array()) {
        for (const auto& value : answer) collectIds(value, ids);
    }
}

inline QNetworkRequest replayRequest(const LoggedRequest& logged, const QByteArray& token,
                                     const QString& caFile) {
    QNetworkRequest request(logged.url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(caFile);
    request.setSslConfiguration(tls);
    for (const auto& [name, value] : logged.headers) request.setRawHeader(name, value);
    request.setRawHeader("Authorization", "Bearer " + token);
    return request;
}

inline QNetworkReply* sendLogged(QNetworkAccessManager& network, const LoggedRequest& logged,
                                 const QByteArray& token, const QString& caFile) {
    return network.sendCustomRequest(replayRequest(logged, token, caFile), logged.method,
                                     logged.body);
}

// Runs an event loop until `reply` finished; answers its status.
inline int finishedStatus(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Sends the requests one by one (not timed) and notes, for each, the earlier requests whose
// answers first named an id it sends: those it must wait for. Answers whether every answer was
// a success or a "not found" (a missing photo is an answer too).
inline bool learnNeeds(std::vector<LoggedRequest>& requests, const QByteArray& token,
                       const QString& caFile) {
    QNetworkAccessManager network;
    std::map<std::string, std::size_t> firstNamedBy;
    bool answered = true;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        LoggedRequest& request = requests[i];
        const std::string sent = QUrl::fromPercentEncoding(request.url.toEncoded()).toStdString() +
                                 request.body.toStdString();
        for (const auto& [id, by] : firstNamedBy)
            if (id.size() >= 8 && sent.find(id) != std::string::npos) request.needs.insert(by);
        QNetworkReply* reply = sendLogged(network, request, token, caFile);
        const int status = finishedStatus(reply);
        answered = answered && ((status >= 200 && status < 300) || status == 404);
        std::set<std::string> ids;
        collectIds(nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false), ids);
        for (const std::string& id : ids) firstNamedBy.emplace(id, i);
        reply->deleteLater();
    }
    return answered;
}

// How many answers the longest chain of requests waits for one after the other (1: all at once).
inline std::size_t roundTrips(const std::vector<LoggedRequest>& requests) {
    std::vector<std::size_t> depth(requests.size(), 1);
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        for (std::size_t need : requests[i].needs) depth[i] = std::max(depth[i], depth[need] + 1);
        deepest = std::max(deepest, depth[i]);
    }
    return deepest;
}

// Seconds from the first request until the last answer, each request sent as soon as the
// answers it needs are in, on connections of its own (as a program's first requests are).
inline double replaySeconds(const std::vector<LoggedRequest>& requests, const QByteArray& token,
                            const QString& caFile) {
    QNetworkAccessManager network;
    QEventLoop loop;
    std::vector<bool> sent(requests.size(), false), done(requests.size(), false);
    std::size_t finished = 0;
    std::function<void()> sendReady = [&] {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (sent[i]) continue;
            bool ready = true;
            for (std::size_t need : requests[i].needs) ready = ready && done[need];
            if (!ready) continue;
            sent[i] = true;
            QNetworkReply* reply = sendLogged(network, requests[i], token, caFile);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, i, reply] {
                reply->readAll();
                reply->deleteLater();
                done[i] = true;
                if (++finished == requests.size())
                    loop.quit();
                else
                    sendReady();
            });
        }
    };
    QElapsedTimer timer;
    timer.start();
    sendReady();
    if (finished < requests.size()) loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

// An access token of the OpenID peer as the program gets one: the sign-in address the program
// asked for (`authorize`, a peer that signs its account in without the form), with a PKCE
// verifier of this call's own, its redirects followed up to the code, and the code exchanged at
// `issuer`'s token endpoint. Empty when any step failed.
inline QByteArray signInForToken(const QUrl& authorize, const QString& tokenEndpoint) {
    QByteArray verifier(48, Qt::Uninitialized);
    for (char& c : verifier) c = char(QRandomGenerator::global()->bounded(256));
    verifier = verifier.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray challenge =
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrlQuery query(authorize);
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"));
    query.removeAllQueryItems(QStringLiteral("code_challenge"));
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), QStringLiteral("replay"));
    QUrl next = authorize;
    next.setQuery(query);

    QNetworkAccessManager network;
    QString code;
    for (int hop = 0; hop < 10 && code.isEmpty(); ++hop) {
        QNetworkRequest request(next);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        const int status = finishedStatus(reply);
        const QUrl location = next.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        reply->deleteLater();
        if (status < 300 || status >= 400 || location.isEmpty()) return {};
        if (location.toString().startsWith(redirect))
            code = QUrlQuery(location).queryItemValue(QStringLiteral("code"));
        next = location;
    }
    if (code.isEmpty()) return {};
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"),
                      query.queryItemValue(QStringLiteral("client_id")));
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("redirect_uri"), redirect);
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
    form.addQueryItem(QStringLiteral("scope"), query.queryItemValue(QStringLiteral("scope")));
    QNetworkRequest request{QUrl(tokenEndpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    finishedStatus(reply);
    const nlohmann::json answer =
        nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    if (!answer.is_object() || !answer.contains("access_token")) return {};
    return QByteArray::fromStdString(answer.value("access_token", ""));
}

}  // namespace corvanta::bench
