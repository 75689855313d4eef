#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// How the user signs in to a connection kind.
enum class AuthType { basic, oauth2 };

QString authTypeName(AuthType type);
// Throws JsonFieldError for any text but "basic" and "oauth2".
AuthType authTypeFromName(const QString& name);

// The sign-in configuration of one connection kind, kept by every connection it signed in.
// Client secrets may be held in memory (AuthConfigs fills them from the service settings) but
// never leave it: the JSON form writes them as null and reading drops them, since the record is
// persisted and uploaded with the workspace.
struct BaseAuthConfig {
    QString key;
    AuthType authType = AuthType::oauth2;
    QString authorizationEndpoint;
    QString tokenEndpoint;
    QString clientId;
    QStringList scope;
    QString userDisplayNameTokenProperty;
    QString userIdTokenPropertyName;
    QString iconPath;
    std::optional<QString> clientSecret;
    std::optional<bool> isSingleLibrary;
    std::optional<QString> secret;
    std::optional<QString> host;
    std::optional<bool> isIdTokenSupported;
    std::optional<QString> friendlyName;
    std::optional<QString> signInImage;
    std::optional<QString> signInProvider;
    std::optional<bool> isAiConnection;

    bool operator==(const BaseAuthConfig&) const = default;

    // Diagnostic text; lists every field but the two secrets.
    QString toString() const;

    // The 18 keys, secrets as null.
    json toJson() const;
    // Throws JsonFieldError when a required key is missing or mistyped, "authType" holds another
    // name, or an optional key holds a value of another type. Stored secrets are dropped.
    static BaseAuthConfig fromJson(const json& j);
};

CORVANTA_RECORD_FUNCTIONS(BaseAuthConfig)
std::size_t qHash(const BaseAuthConfig& config, std::size_t seed = 0);

}  // namespace corvanta
