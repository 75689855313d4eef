#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "models/library_selection_item.h"
#include "models/tenant_info.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// Normal, or sharing: the token store uses separate keys and no library is announced.
enum class AppMode { normal, sharing };

QString appModeName(AppMode mode);

// The state of the connection registry. Look-ups by tenant id ignore case where a connection is
// looked up for a library or a selection and compare exactly elsewhere; library ids always
// compare exactly.
struct DocumentLibrariesState {
    std::vector<DocumentLibraryInfo> myLibraries;
    std::optional<std::vector<TenantInfo>> connections = std::vector<TenantInfo>{};
    std::optional<QDateTime> lastCheck;
    std::optional<QString> selectedWorkspaceId;
    std::optional<QString> lastSelectedWorkspaceId;
    std::optional<QString> deviceId;
    std::optional<AppMode> appMode;

    bool operator==(const DocumentLibrariesState&) const = default;

    // Derived views.
    const std::vector<TenantInfo>& connectionList() const;
    std::vector<TenantInfo> cloudConnections() const;
    std::vector<DocumentLibraryInfo> cloudLibraries() const;
    // The connections shown on this device: cloud ones, and the local disk of this device.
    std::vector<TenantInfo> connectionsFiltered() const;
    bool belongsToThisDevice(const TenantInfo& connection) const;
    std::optional<TenantInfo> selectedConnection() const;
    std::optional<TenantInfo> lastSelectedConnection() const;
    AppMode mode() const { return appMode.value_or(AppMode::normal); }

    // The connection of a library: exactly, or empty; ignoring case, or NotFoundError.
    std::optional<TenantInfo> tryTenantOf(const DocumentLibraryInfo& library) const;
    TenantInfo tenantOf(const DocumentLibraryInfo& library) const;
    // The connection whose id equals the choice's exactly, and the connected library of its
    // `docLibId`; both throw NotFoundError.
    TenantInfo tenantOf(const TenantLibraryInfo& choice) const;
    DocumentLibraryInfo libraryOf(const TenantLibraryInfo& choice) const;

    // Primary connection: the first cloud connection marked primary, else the first one.
    std::optional<TenantInfo> getPrimaryTenant() const;
    std::vector<TenantInfo> getOtherTenants() const;
    // An empty id answers the primary connection. Throws NotFoundError.
    TenantInfo getTenantById(const QString& tenantId) const;

    std::optional<DocumentLibraryInfo> getLibrary(const QString& libraryId) const;
    bool checkExistingTenant(const QString& libraryId) const;
    std::optional<QString> getLibraryDescription(const QString& libraryId) const;
    // These throw NotFoundError.
    QString getTenantForDrive(const QString& libraryId) const;
    TenantInfo getTenantInfoForDrive(const QString& libraryId, const QString& tenantId) const;
    DocumentLibraryInfo getLibraryWithTenant(const QString& libraryId,
                                             const QString& tenantId) const;

    QString toString() const;
    ordered_json toJson() const;
    // Throws when the stored form cannot be read.
    static DocumentLibrariesState fromJson(const json& j);
};

CORVANTA_RECORD_FUNCTIONS(DocumentLibrariesState)

}  // namespace corvanta
