#include "utils/auth/base_auth_config.h"

#include "utils/json_fields.h"
#include "utils/record_text.h"

namespace corvanta {

QString authTypeName(AuthType type) {
    return type == AuthType::basic ? QStringLiteral("basic") : QStringLiteral("oauth2");
}

AuthType authTypeFromName(const QString& name) {
    if (name == QLatin1String("basic")) return AuthType::basic;
    if (name == QLatin1String("oauth2")) return AuthType::oauth2;
    throw JsonFieldError("\"authType\" holds an unknown name");
}

QString BaseAuthConfig::toString() const {
    return RecordDescription("BaseAuthConfig")
        .add("key", key)
        .add("authType", QStringLiteral("AuthType.") + authTypeName(authType))
        .add("authorizationEndpoint", authorizationEndpoint)
        .add("tokenEndpoint", tokenEndpoint)
        .add("clientId", clientId)
        .add("scope", scope)
        .add("userDisplayNameTokenProperty", userDisplayNameTokenProperty)
        .add("userIdTokenPropertyName", userIdTokenPropertyName)
        .add("iconPath", iconPath)
        .add("isSingleLibrary", isSingleLibrary)
        .add("host", host)
        .add("isIdTokenSupported", isIdTokenSupported)
        .add("friendlyName", friendlyName)
        .add("signInImage", signInImage)
        .add("signInProvider", signInProvider)
        .add("isAiConnection", isAiConnection)
        .done();
}

json BaseAuthConfig::toJson() const {
    json j = json::object();
    j["key"] = key;
    j["authType"] = authTypeName(authType);
    j["authorizationEndpoint"] = authorizationEndpoint;
    j["tokenEndpoint"] = tokenEndpoint;
    j["clientId"] = clientId;
    json scopes = json::array();
    for (const QString& s : scope) scopes.push_back(s);
    j["scope"] = std::move(scopes);
    j["userDisplayNameTokenProperty"] = userDisplayNameTokenProperty;
    j["userIdTokenPropertyName"] = userIdTokenPropertyName;
    j["iconPath"] = iconPath;
    j["clientSecret"] = nullptr;  // never persisted
    j["isSingleLibrary"] = isSingleLibrary;
    j["secret"] = nullptr;  // never persisted
    j["host"] = host;
    j["isIdTokenSupported"] = isIdTokenSupported;
    j["friendlyName"] = friendlyName;
    j["signInImage"] = signInImage;
    j["signInProvider"] = signInProvider;
    j["isAiConnection"] = isAiConnection;
    return j;
}

BaseAuthConfig BaseAuthConfig::fromJson(const json& j) {
    requireJsonObject(j, "authConfig");
    BaseAuthConfig c;
    c.key = requiredString(j, "key");
    c.authType = authTypeFromName(requiredString(j, "authType"));
    c.authorizationEndpoint = requiredString(j, "authorizationEndpoint");
    c.tokenEndpoint = requiredString(j, "tokenEndpoint");
    c.clientId = requiredString(j, "clientId");
    c.scope = requiredStringList(j, "scope");
    c.userDisplayNameTokenProperty = requiredString(j, "userDisplayNameTokenProperty");
    c.userIdTokenPropertyName = requiredString(j, "userIdTokenPropertyName");
    c.iconPath = requiredString(j, "iconPath");
    // Older records carry client secrets; they are checked for shape but not kept.
    optionalString(j, "clientSecret");
    c.isSingleLibrary = optionalBool(j, "isSingleLibrary");
    optionalString(j, "secret");
    c.host = optionalString(j, "host");
    c.isIdTokenSupported = optionalBool(j, "isIdTokenSupported");
    c.friendlyName = optionalString(j, "friendlyName");
    c.signInImage = optionalString(j, "signInImage");
    c.signInProvider = optionalString(j, "signInProvider");
    c.isAiConnection = optionalBool(j, "isAiConnection");
    return c;
}

std::size_t qHash(const BaseAuthConfig& c, std::size_t seed) {
    return RecordHash(seed)
        .add(QStringLiteral("BaseAuthConfig"))
        .add(c.key)
        .add(std::size_t(c.authType))
        .add(c.authorizationEndpoint)
        .add(c.tokenEndpoint)
        .add(c.clientId)
        .add(c.scope)
        .add(c.userDisplayNameTokenProperty)
        .add(c.userIdTokenPropertyName)
        .add(c.iconPath)
        .add(c.clientSecret)
        .add(c.isSingleLibrary)
        .add(c.secret)
        .add(c.host)
        .add(c.isIdTokenSupported)
        .add(c.friendlyName)
        .add(c.signInImage)
        .add(c.signInProvider)
        .add(c.isAiConnection)
        .value();
}

}  // namespace corvanta
