#include "utils/device_id.h"

#include <QHostInfo>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <resolv.h>

#include <cstring>
#endif

namespace corvanta {

namespace {

// The resolver's default domain, else its first search domain, as Qt's own look-up gives it.
// Asked of the C library directly: Qt's look-up first searches the file system for a resolver
// library to load, dozens of failed opens at every start.
QString resolverDomainName() {
#ifdef Q_OS_UNIX
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0) return QHostInfo::localDomainName();
    QString domain = QUrl::fromAce(QByteArray(state.defdname));
    if (domain.isEmpty() && state.dnsrch[0]) domain = QUrl::fromAce(QByteArray(state.dnsrch[0]));
    res_nclose(&state);
    return domain;
#else
    return QHostInfo::localDomainName();
#endif
}

}  // namespace

std::optional<QString> getDeviceId() {
    const QString host = QHostInfo::localHostName();
    if (host.isEmpty()) return std::nullopt;
    const QString domain = resolverDomainName();
    if (domain.isEmpty() || host.contains(QLatin1Char('.'))) return host;
    return host + QLatin1Char('.') + domain;
}

}  // namespace corvanta
