#include "utils/backend/backend_connections.h"

namespace corvanta {

std::optional<BackendConnection> BackendConnections::byId(const QString& tenantId) const {
    for (auto& c : connections()) {
        if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) return c;
    }
    return std::nullopt;
}

std::optional<BackendConnection> BackendConnections::primary() const {
    const auto all = connections();
    for (const auto& c : all) {
        if (c.isPrimary && !c.isLocal()) return c;
    }
    for (const auto& c : all) {
        if (!c.isLocal()) return c;
    }
    return std::nullopt;
}

}  // namespace corvanta
