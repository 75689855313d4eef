#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <chrono>
#include <memory>

#include "utils/graphql/graphql_http_link.h"
#include "utils/graphql/graphql_result.h"

class QNetworkAccessManager;

namespace corvanta {
class Clock;
}

namespace corvanta::graphql {

class WebSocketLink;

// What the token link needs of the sign-in side for one connection.
class RequestAuthorizer {
public:
    virtual ~RequestAuthorizer() = default;
    // The "Authorization" header value; empty when no token is stored.
    virtual QCoro::Task<QString> authorization() = 0;
    // True when the stored token is known to have expired (checked before sending).
    virtual bool tokenExpired() = 0;
    // Renews the token; false when no new token could be had.
    virtual QCoro::Task<bool> refresh() = 0;
};

// A prepared document: parsed, `__typename` added, printed. Throws SyntaxError.
struct PreparedDocument {
    std::string printed;
    bool isSubscription = false;
};
PreparedDocument prepareDocument(const QString& document);

// One GraphQL client: queries and mutations over HTTP (behind the optional token link),
// subscriptions over its own web socket. Results never throw; failures come back in them.
class GraphQLClient : public std::enable_shared_from_this<GraphQLClient> {
public:
    struct Options {
        QUrl httpUrl;
        QUrl webSocketUrl;
        HeaderList headers;
        std::chrono::milliseconds timeout{30000};
        std::shared_ptr<RequestAuthorizer> authorizer;  // null: no token link
        // The time-outs' and the web socket's timers; required.
        Clock* clock = nullptr;
    };

    // Throws std::invalid_argument without a clock.
    explicit GraphQLClient(Options options);
    ~GraphQLClient();

    // A query or mutation. A subscription document is refused with a failure.
    QCoro::Task<GraphQLResult> request(GraphQLRequest request);

    // Starts a subscription over the web socket; the handler gets each event.
    QString subscribe(const QString& document, const json& variables,
                      std::function<void(const GraphQLResult&)> handler);
    void unsubscribe(const QString& id);

    const HeaderList& headers() const { return options_.headers; }
    WebSocketLink& webSocket() { return *webSocket_; }

private:
    Options options_;
    std::shared_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<WebSocketLink> webSocket_;
};

// True for an answer by which the service refused the token: HTTP 401, or a first GraphQL
// error whose message contains "not authorized" in any letter case.
bool isAuthorizationRejected(const GraphQLResult& result);

}  // namespace corvanta::graphql
