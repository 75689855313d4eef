#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;

namespace corvanta {

// The system-browser sign-in: a listener on the loopback address catches the identity
// service's redirect while the user signs in in the system browser.
class SystemBrowserSignIn {
public:
    // How addresses are opened: `open`, else the system browser.
    explicit SystemBrowserSignIn(std::function<void(const QUrl&)> open = {});
    ~SystemBrowserSignIn();

    // Starts listening; gives the redirect address "http://127.0.0.1:<port>" + `path`.
    QCoro::Task<QString> listen(QString path);
    // Opens the address and gives the first request to the redirect path, as a full address.
    // Fails after `timeout` without one.
    QCoro::Task<QUrl> authenticate(QUrl address,
                                   std::chrono::milliseconds timeout = std::chrono::minutes(5));

private:
    std::function<void(const QUrl&)> open_;
    std::unique_ptr<QTcpServer> server_;
    QString path_;
};

}  // namespace corvanta
