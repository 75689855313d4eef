/*
 * Carries GraphQL subscriptions over one web socket. The subscriptions_ map records what callers
 * want while the connection comes and goes: subscribe adds an entry and opens the socket if need
 * be, onConnected sends a start for the entries held, and onMessage finds the handler by id.
 * onDisconnected schedules the next open, so the map brings the subscriptions over a loss.
 */
#include "utils/graphql/graphql_ws_link.h"

#include <QDebug>
#include <QNetworkRequest>

#include "utils/clock.h"
#include "utils/graphql/graphql_http_link.h"
#include "utils/graphql/web_socket_module.h"

namespace corvanta::graphql {

WebSocketLink::WebSocketLink(QUrl url, Clock& clock, Options options, QObject* parent)
    : QObject(parent), url_(std::move(url)), clock_(clock), options_(options) {}

// The socket reports nothing more while it is deleted.
WebSocketLink::~WebSocketLink() = default;

QString WebSocketLink::subscribe(const std::string& query, const json& variables, Handler handler) {
    const QString id = QString::number(nextId_++);
    auto& sub = subscriptions_[id] = Subscription{query, variables, std::move(handler)};
    // Three cases: without a socket one is opened; on a live connection the start goes out now;
    // while connecting or waiting to reconnect nothing is sent, as onConnected starts this entry
    // with the rest.
    if (!socket_)
        open();
    else if (connected_)
        sendStart(id, sub);
    return id;
}

void WebSocketLink::unsubscribe(const QString& id) {
    // An unknown id sends nothing. While disconnected, erasing is enough: the next onConnected no
    // longer finds the entry to start.
    if (subscriptions_.erase(id) && connected_) send({{"id", id.toStdString()}, {"type", "stop"}});
}

void WebSocketLink::open() {
    if (!socket_) {
        // Without the module (its failure is logged) the subscriptions wait unopened.
        const ws::Module* sockets = ws::module();
        if (!sockets) return;
        socket_.reset(sockets->create(
            ws::SocketEvents{[this] { onConnected(); }, [this] { onDisconnected(); },
                             [this](const QString& text) { onMessage(text); },
                             // A handshake that fails never reports "disconnected".
                             [this] {
                                 if (!connected_) onDisconnected();
                             }}));
    }
    // No headers and no credentials: a subscription is authorised by its variables.
    socket_->open(QNetworkRequest(url_), {QStringLiteral("graphql-ws")});
}

void WebSocketLink::onConnected() {
    connected_ = true;
    Q_EMIT connectedChanged(true);
    send({{"type", "connection_init"}});
    for (const auto& [id, sub] : subscriptions_) sendStart(id, sub);
    restartInactivityTimer();
}

void WebSocketLink::onDisconnected() {
    // A failed handshake also ends here with connected_ still false, so the signal below is
    // emitted only for a connection that was up.
    const bool was = connected_;
    connected_ = false;
    if (inactivityTimer_) inactivityTimer_->stop();
    qDebug().noquote() << "GraphQL web socket lost:" << socket_->closeReason()
                       << socket_->errorString();
    if (was) Q_EMIT connectedChanged(false);
    if (!reconnectTimer_) reconnectTimer_ = clock_.createTimer();
    // A further report during the delay leaves the running timer alone instead of starting it
    // afresh.
    if (!reconnectTimer_->isActive()) {
        reconnectTimer_->start(options_.reconnectDelay, false, [this] { open(); });
    }
}

void WebSocketLink::restartInactivityTimer() {
    if (!inactivityTimer_) inactivityTimer_ = clock_.createTimer();
    // A new connection, "ka" and "connection_ack" push this deadline forward; "data" messages do
    // not.
    inactivityTimer_->start(options_.inactivityTimeout, false, [this] {
        if (socket_) socket_->abort();
    });
}

void WebSocketLink::onMessage(const QString& text) {
    const auto message = parseJson(text.toStdString());
    if (!message || !message->is_object()) return;
    const std::string type = jsonValue<std::string>(*message, "type");
    const QString id = jsonValue<QString>(*message, "id");
    if (type == "ka" || type == "connection_ack") {
        restartInactivityTimer();
        if (type == "ka") Q_EMIT keepAliveReceived();
        return;
    }
    auto it = subscriptions_.find(id);
    // Answers still under way after an unsubscribe find no entry and are dropped.
    if (it == subscriptions_.end()) return;
    // Copy: a handler may unsubscribe while it runs.
    const Handler handler = it->second.handler;
    if (type == "data") {
        const json payload = message->value("payload", json::object());
        // The payload is turned back into text so that it is decoded like the body of an HTTP
        // answer with status 200.
        handler(decodeGraphQLAnswer(200, QByteArray::fromStdString(payload.dump())));
    } else if (type == "error") {
        GraphQLResult result;
        GraphQLFailure failure{GraphQLFailure::Kind::GraphQL, {}, 0, json::array()};
        const json payload = message->value("payload", json());
        // A single error object is wrapped, so that errors is an array either way: {"message":
        // "x"} becomes [{"message": "x"}].
        failure.errors = payload.is_array() ? payload : json::array({payload});
        failure.message = failure.firstMessage();
        result.exception = std::move(failure);
        handler(result);
    } else if (type == "complete") {
        subscriptions_.erase(it);
    }
}

void WebSocketLink::sendStart(const QString& id, const Subscription& sub) {
    send({{"id", id.toStdString()},
          {"type", "start"},
          {"payload", {{"query", sub.query}, {"variables", sub.variables}}}});
}

void WebSocketLink::send(const json& message) {
    if (socket_) socket_->sendText(QString::fromStdString(message.dump()));
}

}  // namespace corvanta::graphql
