#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "utils/graphql/graphql_result.h"

namespace corvanta {
class Clock;
class Timer;
}  // namespace corvanta

namespace corvanta::ws {
class Socket;
}  // namespace corvanta::ws

namespace corvanta::graphql {

// Subscriptions over a web socket with the sub-protocol "graphql-ws" (connection_init, start,
// data, error, complete, stop, ka). The socket opens on the first subscription; when no
// keep-alive arrives within the inactivity time-out it is closed, and after any loss it
// reconnects after the reconnect delay and starts every open subscription again. The socket
// comes from the web socket module (web_socket_module.h); without it subscriptions stay unopened.
class WebSocketLink : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds inactivityTimeout{30000};
        std::chrono::milliseconds reconnectDelay{5000};
    };
    using Handler = std::function<void(const GraphQLResult&)>;

    // `clock`: the inactivity time-out and the reconnect delay.
    WebSocketLink(QUrl url, Clock& clock, Options options, QObject* parent = nullptr);
    WebSocketLink(QUrl url, Clock& clock) : WebSocketLink(std::move(url), clock, Options{}) {}
    ~WebSocketLink() override;

    // Starts a subscription with a printed document; the handler gets every event. Returns its
    // id for `unsubscribe`.
    QString subscribe(const std::string& query, const json& variables, Handler handler);
    void unsubscribe(const QString& id);

    bool isConnected() const { return connected_; }
    bool hasOpened() const { return socket_ != nullptr; }
    int openSubscriptions() const { return static_cast<int>(subscriptions_.size()); }

Q_SIGNALS:
    void connectedChanged(bool connected);
    void keepAliveReceived();

private:
    struct Subscription {
        std::string query;
        json variables;
        Handler handler;
    };
    void open();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString& text);
    void sendStart(const QString& id, const Subscription& sub);
    void send(const json& message);
    void restartInactivityTimer();

    QUrl url_;
    Clock& clock_;
    Options options_;
    std::unique_ptr<ws::Socket> socket_;
    bool connected_ = false;
    int nextId_ = 1;
    std::map<QString, Subscription> subscriptions_;
    std::unique_ptr<Timer> inactivityTimer_;
    std::unique_ptr<Timer> reconnectTimer_;
};

}  // namespace corvanta::graphql
