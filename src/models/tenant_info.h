#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "utils/auth/base_auth_config.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// Connection kind keys, exactly as they are compared.
namespace ConnectionKey {
inline constexpr const char* sharePoint = "SP";
inline constexpr const char* oneDrivePersonal = "OneDriveP";
inline constexpr const char* oneDriveBusiness = "OneDriveB";
inline constexpr const char* googleDrive = "GDRIVE";
inline constexpr const char* dracoon = "DRACOON";
inline constexpr const char* dorvik = "dorvik";
inline constexpr const char* confluence = "confluence";
inline constexpr const char* zoho = "zoho";
inline constexpr const char* budibase = "budibase";
inline constexpr const char* local = "local";
inline constexpr const char* iCloud = "iCloud";
}  // namespace ConnectionKey

// One connection: a signed-in account of a storage or data service, or this device's disk.
struct TenantInfo {
    QString tenantId;
    QString displayName;
    QString login;
    std::optional<bool> isPrimary;
    std::optional<QString> key;
    std::optional<QString> customName;
    std::optional<BaseAuthConfig> authConfig;
    std::optional<QString> tenantPrefix;

    bool operator==(const TenantInfo&) const = default;

    // The kind key, empty when there is none.
    QString keyText() const { return key.value_or(QString()); }
    bool primary() const { return isPrimary.value_or(false); }
    bool isLocalConnection() const;
    bool isICloud() const;
    // The stored configuration says the connection has exactly one library.
    bool isSingleLibrary() const;
    QString iconPath() const;
    QString connectionTypeDisplayName() const;
    // The name screens show: the custom name when set.
    QString shownName() const;

    QString toString() const;
    ordered_json toJson() const;
    // Throws JsonFieldError when the record does not match its JSON form.
    static TenantInfo fromJson(const json& j);
};

CORVANTA_RECORD_FUNCTIONS(TenantInfo)
std::size_t qHash(const TenantInfo& tenant, std::size_t seed = 0);

}  // namespace corvanta
