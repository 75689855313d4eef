#pragma once

// Qt WebSockets lives in a module of its own, ws.so beside app.so, loaded with the first
// subscription: a start never loads its library. The module and the program share only this
// header: a plain interface and callbacks, no symbols.
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvanta::ws {

// What a socket reports, on the thread that made it; nothing comes once it is being deleted.
struct SocketEvents {
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void(const QString& message)> textMessage;
    // Any error; a handshake that fails reports only this, never `disconnected`.
    std::function<void()> failed;
};

class Socket {
public:
    virtual ~Socket() = default;
    // Opens the connection (again, after a loss) with the sub-protocols offered.
    virtual void open(const QNetworkRequest& request, const QStringList& subprotocols) = 0;
    virtual void sendText(const QString& message) = 0;
    virtual void abort() = 0;
    virtual QString closeReason() const = 0;
    virtual QString errorString() const = 0;
};

struct Module {
    Socket* (*create)(SocketEvents events);
};

// The module, loaded with the first call; null when it could not be loaded (the failure is
// logged).
const Module* module();

}  // namespace corvanta::ws
