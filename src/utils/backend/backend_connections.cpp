#include "utils/backend/backend_connections.h"

namespace corvanta {
namespace {

class NoConnections : public BackendConnections {
public:
    std::vector<BackendConnection> connections() const override { return {}; }
    bool sharingMode() const override { return false; }
    std::optional<QString> tenantForDrive(const QString&) const override { return std::nullopt; }
};

BackendConnections* installed = nullptr;

}  // namespace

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

BackendConnections& BackendConnections::current() {
    static NoConnections none;
    return installed ? *installed : none;
}

void BackendConnections::setCurrent(BackendConnections* connections) {
    installed = connections;
}

}  // namespace corvanta
