#pragma once

// The backend client's view of the connections and its token link, as tests set them.
#include <vector>

#include "utils/backend/backend_connections.h"
#include "utils/backend/backend_token_provider.h"

namespace corvanta::test {

class ListedConnections : public BackendConnections {
public:
    std::vector<BackendConnection> connections() const override { return list; }
    bool sharingMode() const override { return false; }
    // Drive id to connection id; a drive not listed has none.
    std::optional<QString> tenantForDrive(const QString& driveId) const override {
        for (const auto& [drive, tenant] : drives)
            if (drive == driveId) return tenant;
        return std::nullopt;
    }
    std::vector<BackendConnection> list;
    std::vector<std::pair<QString, QString>> drives;
};

// Every connection has the token "Bearer tok-<id>".
class StaticTokens : public BackendTokenProvider {
public:
    QCoro::Task<QString> authorization(const QString& tenantId) override {
        co_return "Bearer tok-" + tenantId;
    }
    bool tokenExpired(const QString&) override { return false; }
    QCoro::Task<bool> refreshToken(const QString&) override { co_return false; }
};

}  // namespace corvanta::test
