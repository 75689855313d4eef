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

BaseAuthConfig standIn(const char* key, const char* friendlyName, const char* icon) {
    BaseAuthConfig config;
    config.key = QString::fromLatin1(key);
    config.iconPath = QString::fromLatin1(icon);
    config.friendlyName = QString::fromLatin1(friendlyName);
    return config;
}

const BaseAuthConfig& sharePointStandIn() {
    static const BaseAuthConfig config = standIn(ConnectionKey::sharePoint, "SharePoint",
                                                 "assets/images/provider_icons/share_point.png");
    return config;
}

const BaseAuthConfig& individualStorageStandIn() {
    static const BaseAuthConfig config = standIn(ConnectionKey::dorvik, "Individual Storage",
                                                 "assets/images/provider_icons/dorvik.png");
    return config;
}

}  // namespace

bool TenantInfo::isLocalConnection() const {
    return key == QLatin1String(ConnectionKey::local) || isICloud();
}

bool TenantInfo::isICloud() const {
    return key == QLatin1String(ConnectionKey::iCloud);
}

bool TenantInfo::isSingleLibrary() const {
    return authConfig && authConfig->isSingleLibrary.value_or(false);
}

BaseAuthConfig TenantInfo::newAuthConfig() const {
    if (authConfig) return *authConfig;
    return key == QLatin1String(ConnectionKey::sharePoint) ? sharePointStandIn()
                                                           : individualStorageStandIn();
}

QString TenantInfo::iconPath() const {
    if (key == QLatin1String(ConnectionKey::local))
        return QStringLiteral("assets/images/provider_icons/computer.png");
    if (isICloud()) return QStringLiteral("assets/images/provider_icons/icloud.png");
    return newAuthConfig().iconPath;
}

QString TenantInfo::connectionTypeDisplayName() const {
    if (authConfig && authConfig->friendlyName) return *authConfig->friendlyName;
    const QString k = keyText();
    if (k == QLatin1String(ConnectionKey::dorvik))
        return QStringLiteral("Corvanta individual Storage");
    if (k == QLatin1String(ConnectionKey::local)) return QStringLiteral("Lokale Verbindung");
    if (k == QLatin1String(ConnectionKey::iCloud)) return QStringLiteral("iCloud");
    return QStringLiteral("SharePoint");
}

QString TenantInfo::shownName() const {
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
