/*
 * Picks connections and library owners by scanning the lists the registry hands out, in their
 * order, so the first match wins. Results are copies, and none means no match.
 */
#include "utils/backend/backend_connections.h"

namespace corvanta {

std::optional<BackendConnection> BackendConnections::byId(const QString& tenantId) const {
    for (auto& c : connections()) {
        if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) return c;
    }
    return std::nullopt;
}

std::optional<BackendConnection> BackendConnections::primary() const {
    // Two passes, so that a marked connection beats an unmarked one listed earlier: with A
    // unmarked and B primary, B is returned.
    const auto all = connections();
    for (const auto& c : all) {
        if (c.isPrimary && !c.isLocal()) return c;
    }
    for (const auto& c : all) {
        if (!c.isLocal()) return c;
    }
    return std::nullopt;
}

std::optional<QString> BackendConnections::libraryTenant(
    const QString& driveId, const std::optional<QString>& tenantId) const {
    if (const auto tenant = tenantForDrive(driveId)) return tenant;
    if (!tenantId) return std::nullopt;
    for (const BackendLibrary& library : cloudLibraries())
        if (library.isGlobal && library.tenantId == *tenantId) return library.tenantId;
    return std::nullopt;
}

}  // namespace corvanta
