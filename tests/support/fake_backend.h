#pragma once

// Stand-ins for what the backend client reads from sign-in: the connections and their tokens.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "utils/backend/backend_connections.h"
#include "utils/backend/backend_token_provider.h"

namespace corvanta::test {

inline BackendConnection backendConnection(const char* id, const char* key, const char* login,
                                           bool primary,
                                           std::optional<QString> host = std::nullopt) {
    return {QString::fromUtf8(id),
            QString::fromUtf8(key),
            QString::fromUtf8(login),
            host,
            false,
            primary};
}

// The connections a test sets; by default one primary connection "T1" of kind "SP" signed in
// as "primary@x.test".
class FakeBackendConnections : public BackendConnections {
public:
    FakeBackendConnections() : list{backendConnection("T1", "SP", "primary@x.test", true)} {}
    explicit FakeBackendConnections(std::vector<BackendConnection> connections)
        : list(std::move(connections)) {}

    std::vector<BackendConnection> connections() const override { return list; }
    // `shown` when set, else every connection.
    std::vector<BackendConnection> shownConnections() const override {
        return shown ? *shown : list;
    }
    bool sharingMode() const override { return sharing; }
    // Drive id to connection id; a drive not listed has none.
    std::optional<QString> tenantForDrive(const QString& driveId) const override {
        for (const auto& [drive, tenant] : drives)
            if (drive == driveId) return tenant;
        return std::nullopt;
    }
    // `libraries` when set, else the listed drives as plain libraries.
    std::vector<BackendLibrary> cloudLibraries() const override {
        if (!libraries.empty()) return libraries;
        std::vector<BackendLibrary> out;
        for (const auto& [drive, tenant] : drives) out.push_back({drive, tenant});
        return out;
    }

    std::vector<BackendConnection> list;
    std::optional<std::vector<BackendConnection>> shown;
    // Drive id to connection id.
    std::vector<std::pair<QString, QString>> drives;
    // The cloud libraries the search sees.
    std::vector<BackendLibrary> libraries;
    bool sharing = false;
};

// "Bearer tok-<connection id>" for every connection but "NOTOKEN", which has none, until
// `none` is set; never expired.
class FakeBackendTokens : public BackendTokenProvider {
public:
    // No token is stored yet for any connection.
    bool none = false;
    QCoro::Task<QString> authorization(const QString& tenantId) override {
        co_return none || tenantId == QLatin1String("NOTOKEN") ? QString()
                                                               : "Bearer tok-" + tenantId;
    }
    bool tokenExpired(const QString&) override { return false; }
    QCoro::Task<bool> refreshToken(const QString&) override { co_return false; }
    // Sign-in of a connection changed, as the sign-in service tells it.
    void changed(const QString& tenantId) { Q_EMIT signInChanged(tenantId); }
};

}  // namespace corvanta::test
