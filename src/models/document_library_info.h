#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "models/tenant_info.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// A site, the container of libraries, of any connection kind.
struct SharePointSite {
    QString id;
    QString webUrl;
    QString displayName;
    std::optional<QString> description;
    // The provider's raw site object, kept verbatim; null when the kind gives none.
    json jsonObj;

    bool operator==(const SharePointSite&) const = default;
    QString toString() const;
    ordered_json toJson() const;
    static SharePointSite fromJson(const json& j);
};

// A library (drive, room, data room) of any connection kind.
struct SharePointDocLibrary {
    QString id;
    QString webUrl;
    QString name;
    std::optional<QString> description;
    // Stands for a whole connection; such ids contain "_ALL_".
    std::optional<bool> isGlobalLibrary;
    // The folder that serves as the library's root when it is not the library itself.
    std::optional<QString> rootId;

    bool operator==(const SharePointDocLibrary&) const = default;
    QString toString() const;
    ordered_json toJson() const;
    static SharePointDocLibrary fromJson(const json& j);
};

// One connected library.
struct DocumentLibraryInfo {
    SharePointDocLibrary lib;
    SharePointSite site;
    std::optional<QString> tenantId;

    bool operator==(const DocumentLibraryInfo&) const = default;

    QString tenantIdText() const { return tenantId.value_or(QString()); }
    // Its connection is found in the connection registry's state:
    // DocumentLibrariesState::tenantOf and tryTenantOf.

    QString toString() const;
    ordered_json toJson() const;
    static DocumentLibraryInfo fromJson(const json& j);

    // The one library of an iCloud connection.
    static DocumentLibraryInfo createICloud(const TenantInfo& connection);
};

CORVANTA_RECORD_FUNCTIONS(SharePointSite)
CORVANTA_RECORD_FUNCTIONS(SharePointDocLibrary)
CORVANTA_RECORD_FUNCTIONS(DocumentLibraryInfo)
std::size_t qHash(const SharePointSite& site, std::size_t seed = 0);
std::size_t qHash(const SharePointDocLibrary& lib, std::size_t seed = 0);
std::size_t qHash(const DocumentLibraryInfo& library, std::size_t seed = 0);

}  // namespace corvanta
