/*
 * Answers questions about one connection: whether it is local, which icon and type name stand for
 * it, and how it turns into text, JSON and a hash. The answers come from the connection's key and
 * its optional configuration, and which of the two wins differs between methods. One field table
 * serves toString, the JSON conversions and qHash, so a new member takes part in them only once it
 * is listed there.
 */
#include "models/tenant_info.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kTenantInfoFields = table(
    "TenantInfo", field("tenantId", &TenantInfo::tenantId),
    field("displayName", &TenantInfo::displayName), field("login", &TenantInfo::login),
    field("isPrimary", &TenantInfo::isPrimary, optional), field("key", &TenantInfo::key, optional),
    field("customName", &TenantInfo::customName, optional),
    field("authConfig", &TenantInfo::authConfig, optional),
    field("tenantPrefix", &TenantInfo::tenantPrefix, optional));

}  // namespace

// iCloud counts as local too, so a caller that means only the computer must also ask isICloud.
bool TenantInfo::isLocalConnection() const {
    return key == QLatin1String(ConnectionKey::local) || isICloud();
}

bool TenantInfo::isICloud() const {
    return key == QLatin1String(ConnectionKey::iCloud);
}

// A missing configuration and an unset flag both count as false.
bool TenantInfo::isSingleLibrary() const {
    return authConfig && authConfig->isSingleLibrary.value_or(false);
}

QString TenantInfo::iconPath() const {
    // The local and iCloud keys win over a stored configuration, so they are tested before it.
    if (key == QLatin1String(ConnectionKey::local))
        return QStringLiteral("assets/images/provider_icons/computer.png");
    if (isICloud()) return QStringLiteral("assets/images/provider_icons/icloud.png");
    if (authConfig) return authConfig->iconPath;
    // Without a stored configuration a connection signs in as SharePoint or the individual
    // storage (AuthConfigs::ofConnection): their icons.
    return key == QLatin1String(ConnectionKey::sharePoint)
               ? QStringLiteral("assets/images/provider_icons/share_point.png")
               : QStringLiteral("assets/images/provider_icons/dorvik.png");
}

QString TenantInfo::connectionTypeDisplayName() const {
    // Here the configuration's name wins over the key, for local connections too. Without one, an
    // unrecognised key falls through to SharePoint.
    if (authConfig && authConfig->friendlyName) return *authConfig->friendlyName;
    const QString k = keyText();
    if (k == QLatin1String(ConnectionKey::dorvik))
        return QStringLiteral("Corvanta individual Storage");
    if (k == QLatin1String(ConnectionKey::local)) return QStringLiteral("Lokale Verbindung");
    if (k == QLatin1String(ConnectionKey::iCloud)) return QStringLiteral("iCloud");
    return QStringLiteral("SharePoint");
}

QString TenantInfo::shownName() const {
    // Only the presence of customName is checked, so an empty one still replaces displayName.
    return customName ? *customName : displayName;
}

QString TenantInfo::toString() const {
    return describe(kTenantInfoFields, *this);
}

ordered_json TenantInfo::toJson() const {
    return *this;
}

TenantInfo TenantInfo::fromJson(const json& j) {
    return j.get<TenantInfo>();
}

CORVANTA_RECORD_JSON(TenantInfo, kTenantInfoFields)

std::size_t qHash(const TenantInfo& t, std::size_t seed) {
    return hash(kTenantInfoFields, t, seed);
}

}  // namespace corvanta
