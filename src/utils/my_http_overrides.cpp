#include "utils/my_http_overrides.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <vector>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <cstdlib>
#endif

#include "utils/logger.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {
bool isInstalled = false;

// Every client made, for closeConnections; the ones gone are dropped as new ones come.
std::vector<QPointer<QNetworkAccessManager>>& madeClients() {
    static std::vector<QPointer<QNetworkAccessManager>> clients;
    return clients;
}

// Qt's HTTP connections keep Nagle's algorithm on and offer no way to turn it off. A request
// body then ends in a short segment that the kernel holds until the server acknowledges the
// previous one, which a server in request-answer mode delays (up to 40 ms on Linux): every upload
// request would wait that long for nothing. Qt waits for the handshake's signal before it sends
// the request, so the option is set in time.
void sendWithoutDelay(const QUrl& url) {
    const int port = url.port(443);
    forEachTcpConnectionTo(port, [](int fd) {
#ifdef Q_OS_LINUX
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
#else
        Q_UNUSED(fd);
#endif
    });
}
}  // namespace

QList<QSslCertificate> extraCaCertificates() {
    QList<QSslCertificate> out;
    const QString extra = ServiceSettings::instance().value(ServiceSettings::kExtraCaCertificates);
    for (const QString& path : extra.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto certificates = QSslCertificate::fromPath(path.trimmed(), QSsl::Pem);
        if (certificates.isEmpty()) logger().e(QStringLiteral("No CA certificate in %1").arg(path));
        out += certificates;
    }
    return out;
}

void MyHttpOverrides::install() {
    isInstalled = true;
    // Client connections verify their peer by default (Qt's automatic mode is "verify" for
    // clients). The default configuration is only changed for added authorities: reading it
    // loads the TLS library, which start-up should not wait for when nothing is added.
    const QString extra = ServiceSettings::instance().value(ServiceSettings::kExtraCaCertificates);
    if (extra.trimmed().isEmpty()) return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.addCaCertificates(extraCaCertificates());
    QSslConfiguration::setDefaultConfiguration(config);
}

void forEachTcpConnectionTo(int port, const std::function<void(int)>& visit) {
#ifdef Q_OS_LINUX
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    const int listing = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == listing) continue;
        int type = 0;
        socklen_t size = sizeof type;
        if (getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        int peerPort = -1;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
        if (peerPort == port) visit(int(fd));
    }
    closedir(fds);
#else
    Q_UNUSED(port);
    Q_UNUSED(visit);
#endif
}

bool MyHttpOverrides::installed() {
    return isInstalled;
}

QNetworkAccessManager* MyHttpOverrides::createHttpClient(QObject* parent) {
    auto* client = new QNetworkAccessManager(parent);
    client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QObject::connect(client, &QNetworkAccessManager::encrypted,
                     [](QNetworkReply* reply) { sendWithoutDelay(reply->url()); });
    auto& made = madeClients();
    std::erase_if(made, [](const QPointer<QNetworkAccessManager>& c) { return c.isNull(); });
    made.emplace_back(client);
    return client;
}

void MyHttpOverrides::closeConnections() {
    for (const QPointer<QNetworkAccessManager>& client : madeClients())
        if (client) client->clearConnectionCache();
}

}  // namespace corvanta
