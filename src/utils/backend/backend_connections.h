#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace corvanta {

// What the backend client needs to know of one connection.
struct BackendConnection {
    QString tenantId;
    QString key;  // connection kind; empty when none
    QString login;
    std::optional<QString> host;  // the sign-in configuration's host
    bool basicAuth = false;       // the sign-in configuration has the basic sign-in type
    bool isPrimary = false;
    bool isAiConnection = false;  // the sign-in configuration marks an AI connection
    bool isLocal() const { return key == QLatin1String("local") || key == QLatin1String("iCloud"); }
};

// A cloud library as the search sees it.
struct BackendLibrary {
    QString libraryId;
    QString tenantId;
    // Stands for every library of its connection.
    bool isGlobal = false;
    bool operator==(const BackendLibrary&) const = default;
};

// The backend client's view of the connection registry.
class BackendConnections {
public:
    virtual ~BackendConnections() = default;
    // Every connection in the registry's order.
    virtual std::vector<BackendConnection> connections() const = 0;
    // The registry's app mode is sharing.
    virtual bool sharingMode() const = 0;
    // The connection id that owns the library with this drive id; none when it is not connected.
    virtual std::optional<QString> tenantForDrive(const QString& driveId) const = 0;
    // The libraries of cloud connections in the registry's order; none by default.
    virtual std::vector<BackendLibrary> cloudLibraries() const { return {}; }
    // The connection of the library with this drive id, else of the first global cloud library
    // of `tenantId` (the registry's library look-up); none when the registry finds neither.
    virtual std::optional<QString> libraryTenant(const QString& driveId,
                                                 const std::optional<QString>& tenantId) const;

    // The first connection whose id equals `tenantId` ignoring case.
    std::optional<BackendConnection> byId(const QString& tenantId) const;
    // The first connection marked primary that is not local, else the first that is not local.
    std::optional<BackendConnection> primary() const;
};

}  // namespace corvanta
