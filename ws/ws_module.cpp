// The web socket of the GraphQL subscriptions, on Qt WebSockets.
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include "utils/graphql/web_socket_module.h"

namespace corvanta::ws {
namespace {

// Wraps one QWebSocket behind the Socket interface, turning its signals into calls on the
// SocketEvents handed over at construction. The exported function at the end gives out a constant
// table whose entry creates these sockets, so a caller can work through Socket alone.
class QtSocket final : public Socket {
public:
    explicit QtSocket(SocketEvents events)
        : events_(std::move(events)), socket_(QString(), QWebSocketProtocol::VersionLatest) {
        // The socket is also the context object, so the lambdas run in its thread. A callback left
        // unset is skipped.
        QObject::connect(&socket_, &QWebSocket::connected, &socket_, [this] {
            if (events_.connected) events_.connected();
        });
        QObject::connect(&socket_, &QWebSocket::disconnected, &socket_, [this] {
            if (events_.disconnected) events_.disconnected();
        });
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& message) {
                             if (events_.textMessage) events_.textMessage(message);
                         });
        // QWebSocket::error names both a getter and a signal, so the overload must be picked. The
        // code is dropped here; errorString() gives the details.
        QObject::connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                         &socket_, [this] {
                             if (events_.failed) events_.failed();
                         });
    }
    ~QtSocket() override {
        // Nothing is reported to a holder that is letting the socket go.
        QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
        // abort() can emit disconnected, so the signals must already be cut.
        socket_.abort();
    }

    void open(const QNetworkRequest& request, const QStringList& subprotocols) override {
        QWebSocketHandshakeOptions handshake;
        handshake.setSubprotocols(subprotocols);
        socket_.open(request, handshake);
    }
    void sendText(const QString& message) override { socket_.sendTextMessage(message); }
    // Signals stay connected here, unlike in the destructor, so the disconnected callback can
    // still run.
    void abort() override { socket_.abort(); }
    QString closeReason() const override { return socket_.closeReason(); }
    QString errorString() const override { return socket_.errorString(); }

private:
    // Declared before socket_ so that it outlives it.
    SocketEvents events_;
    QWebSocket socket_;
};

Socket* create(SocketEvents events) {
    // Ownership passes to the caller.
    return new QtSocket(std::move(events));
}

const Module kModule{&create};

}  // namespace
}  // namespace corvanta::ws

// C linkage keeps the name unmangled, and default visibility exports it even under
// hidden-visibility builds. The result points to static data and must not be freed.
extern "C" __attribute__((visibility("default"))) const corvanta::ws::Module* corvanta_ws_module() {
    return &corvanta::ws::kModule;
}
