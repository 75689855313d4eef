#include "utils/device_id.h"

#include <QHostInfo>

namespace corvanta {

std::optional<QString> getDeviceId() {
    const QString host = QHostInfo::localHostName();
    if (host.isEmpty()) return std::nullopt;
    const QString domain = QHostInfo::localDomainName();
    if (domain.isEmpty() || host.contains(QLatin1Char('.'))) return host;
    return host + QLatin1Char('.') + domain;
}

}  // namespace corvanta
