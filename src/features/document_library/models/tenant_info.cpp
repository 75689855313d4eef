#include "features/document_library/models/tenant_info.h"

#include "utils/json_fields.h"
#include "utils/record_text.h"

namespace corvanta {
namespace {

BaseAuthConfig standIn(const char* key, const char* friendlyName, const char* icon) {
    BaseAuthConfig config;
    config.key = QString::fromLatin1(key);
    config.iconPath = QString::fromLatin1(icon);
    config.friendlyName = QString::fromLatin1(friendlyName);
    return config;
}

// Built on the first call and kept until the program ends, so the reference stays valid;
// newAuthConfig() hands out copies of it.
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

// The configuration's JSON form with its keys in their fixed order; keys it does not know
// follow at the end.
ordered_json inPartOrder(const json& config) {
    static const char* const order[] = {"key",
                                        "authType",
                                        "authorizationEndpoint",
                                        "tokenEndpoint",
                                        "clientId",
                                        "scope",
                                        "userDisplayNameTokenProperty",
                                        "userIdTokenPropertyName",
                                        "iconPath",
                                        "clientSecret",
                                        "isSingleLibrary",
                                        "secret",
                                        "host",
                                        "isIdTokenSupported",
                                        "friendlyName",
                                        "signInImage",
                                        "signInProvider",
                                        "isAiConnection"};
    ordered_json out = ordered_json::object();
    // A key the configuration lacks is skipped, not written as null; a key that is present with a
    // null value is kept.
    for (const char* key : order)
        if (auto it = config.find(key); it != config.end()) out[key] = *it;
    // The contains() test keeps the keys already placed from being written twice. With "host" and
    // an unlisted "extra" in the input, the first pass writes "host" and this one adds only
    // "extra".
    for (auto it = config.begin(); it != config.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    return out;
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

// Local and iCloud records must be handled before the fallback: without a stored configuration
// newAuthConfig() would give them the individual storage icon.
QString TenantInfo::iconPath() const {
    if (key == QLatin1String(ConnectionKey::local))
        return QStringLiteral("assets/images/provider_icons/computer.png");
    if (isICloud()) return QStringLiteral("assets/images/provider_icons/icloud.png");
    return newAuthConfig().iconPath;
}

// The configuration's friendly name wins over the key. A key that matches none of the tests ends
// at "SharePoint", unlike newAuthConfig(), whose fallback is individual storage.
QString TenantInfo::connectionTypeDisplayName() const {
    if (authConfig && authConfig->friendlyName) return *authConfig->friendlyName;
    const QString k = keyText();
    if (k == QLatin1String(ConnectionKey::dorvik))
        return QStringLiteral("Corvanta individual Storage");
    if (k == QLatin1String(ConnectionKey::local)) return QStringLiteral("Lokale Verbindung");
    if (k == QLatin1String(ConnectionKey::iCloud)) return QStringLiteral("iCloud");
    return QStringLiteral("SharePoint");
}

// A custom name that is set but empty still replaces the display name.
QString TenantInfo::shownName() const {
    return customName ? *customName : displayName;
}

QString TenantInfo::toString() const {
    return RecordDescription("TenantInfo")
        .add("tenantId", tenantId)
        .add("displayName", displayName)
        .add("login", login)
        .add("isPrimary", isPrimary)
        .add("key", key)
        .add("customName", customName)
        .add("authConfig", authConfig ? authConfig->toString() : QStringLiteral("null"))
        .add("tenantPrefix", tenantPrefix)
        .done();
}

ordered_json TenantInfo::toJson() const {
    ordered_json j = ordered_json::object();
    j["tenantId"] = tenantId;
    j["displayName"] = displayName;
    j["login"] = login;
    j["isPrimary"] = isPrimary;
    j["key"] = key;
    j["customName"] = customName;
    // The configuration's own JSON is re-sorted here, since it does not come in the fixed order. A
    // missing configuration is written as an explicit null.
    j["authConfig"] = authConfig ? inPartOrder(authConfig->toJson()) : ordered_json(nullptr);
    j["tenantPrefix"] = tenantPrefix;
    return j;
}

TenantInfo TenantInfo::fromJson(const json& j) {
    requireJsonObject(j, "connection");
    TenantInfo t;
    t.tenantId = requiredString(j, "tenantId");
    t.displayName = requiredString(j, "displayName");
    t.login = requiredString(j, "login");
    t.isPrimary = optionalBool(j, "isPrimary");
    t.key = optionalString(j, "key");
    t.customName = optionalString(j, "customName");
    // A missing entry and a null both leave authConfig unset, so what toJson() writes for a record
    // without a configuration reads back the same.
    auto config = j.find("authConfig");
    if (config != j.end() && !config->is_null()) t.authConfig = BaseAuthConfig::fromJson(*config);
    t.tenantPrefix = optionalString(j, "tenantPrefix");
    return t;
}

// Adding 1 keeps a configuration that hashes to 0 apart from no configuration at all: the first
// contributes 1, the second 0.
std::size_t qHash(const TenantInfo& t, std::size_t seed) {
    return RecordHash(seed)
        .add(t.tenantId)
        .add(t.displayName)
        .add(t.login)
        .add(t.isPrimary)
        .add(t.key)
        .add(t.customName)
        .add(t.authConfig ? qHash(*t.authConfig) + 1 : 0)
        .add(t.tenantPrefix)
        .value();
}

}  // namespace corvanta
