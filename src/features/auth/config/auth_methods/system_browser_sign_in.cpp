/*
 * Catches a browser redirect on a loopback port and returns it to the waiting sign-in. `listen`
 * must come first: it fills the server and path that `authenticate` relies on, and its result is
 * the redirect address the identity service has to be given. `authenticate` then answers
 * connections one by one until a GET for that path arrives or the time is up. Both endings close
 * the listener, so the next sign-in begins with `listen` again.
 */
#include "features/auth/config/auth_methods/system_browser_sign_in.h"

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorotcpserver.h>
#include <QDesktopServices>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

#include "utils/localization.h"

namespace corvanta {

// Calling an empty std::function throws, so an empty `open` is replaced here.
SystemBrowserSignIn::SystemBrowserSignIn(std::function<void(const QUrl&)> open)
    : open_(open ? std::move(open) : [](const QUrl& url) { QDesktopServices::openUrl(url); }) {}
// Defined here because the header only declares QTcpServer, and unique_ptr needs the full type to
// delete it.
SystemBrowserSignIn::~SystemBrowserSignIn() = default;

QCoro::Task<QString> SystemBrowserSignIn::listen(QString path) {
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("The sign-in listener could not start");
    path_ = path;
    co_return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

QCoro::Task<QUrl> SystemBrowserSignIn::authenticate(QUrl address,
                                                    std::chrono::milliseconds timeout) {
    if (!server_) throw std::logic_error("The sign-in listener is not started");
    open_(address);
    // One deadline for all connections: with five minutes, a stray request after two leaves three.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        QTcpSocket* raw = co_await qCoro(server_.get()).waitForNewConnection(left);
        if (!raw) break;
        QTcpSocket* socket = raw;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QByteArray head;
        while (!head.contains("\r\n") && head.size() < 16384) {
            if (!socket->bytesAvailable() &&
                !co_await qCoro(socket).waitForReadyRead(std::chrono::seconds(10)))
                break;
            head += socket->readAll();
        }
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        // "GET /done?code=c1 HTTP/1.1" splits into three parts, and the path of the second,
        // without its query, is "/done". An empty request gives one part and fails the size check.
        const bool matches = requestLine.size() >= 2 && requestLine[0] == "GET" &&
                             QUrl::fromEncoded(requestLine[1]).path() == path_;
        const QByteArray page =
            matches ? tr("sign_in.browser_sign_in_done").toUtf8() : QByteArray("Not found");
        socket->write((matches ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                                 "Content-Length: ") +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page);
        socket->flush();
        socket->disconnectFromHost();
        if (matches) {
            server_->close();
            co_return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort()) +
                           QString::fromLatin1(requestLine[1]));
        }
    }
    server_->close();
    throw std::runtime_error("The browser sign-in timed out");
}

}  // namespace corvanta
