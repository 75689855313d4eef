#pragma once

#include <map>

#include "utils/auth/base_auth_config.h"

namespace corvanta {

struct TenantInfo;

// Service-setting keys of the sign-in configurations. Every address, client id and secret is a
// setting; the installation's values live in settings.json beside the program.
namespace AuthSetting {
inline constexpr const char* redirectUri = "auth.redirectUri";
inline constexpr const char* microsoftIdentity = "microsoft.identityBaseUrl";
inline constexpr const char* microsoftGraph = "microsoft.graphBaseUrl";
inline constexpr const char* microsoftClientId = "microsoft.clientId";
inline constexpr const char* azureManagementResource = "azure.managementResource";
inline constexpr const char* azureManagementClientId = "azure.managementClientId";
inline constexpr const char* googleOAuth = "google.oauthBaseUrl";
inline constexpr const char* googleClientId = "google.clientId";
inline constexpr const char* googleClientSecret = "google.clientSecret";
inline constexpr const char* googleApi = "google.apiBaseUrl";
inline constexpr const char* googleDriveApi = "google.driveApiBaseUrl";
inline constexpr const char* googleDriveWeb = "google.driveWebBaseUrl";
inline constexpr const char* dracoonBaseUrl = "dracoon.baseUrl";
inline constexpr const char* dracoonClientId = "dracoon.clientId";
// "client id:client secret" of DRACOON servers whose connection brings no client of its own.
inline constexpr const char* dracoonDefaultClientCredential = "dracoon.defaultClientCredential";
inline constexpr const char* atlassianIdentity = "atlassian.identityBaseUrl";
inline constexpr const char* confluenceClientId = "confluence.clientId";
inline constexpr const char* confluenceClientSecret = "confluence.clientSecret";
inline constexpr const char* zohoAccounts = "zoho.accountsBaseUrl";
inline constexpr const char* zohoClientId = "zoho.clientId";
inline constexpr const char* zohoClientSecret = "zoho.clientSecret";
inline constexpr const char* dorvikIdentity = "dorvik.identityBaseUrl";
inline constexpr const char* dorvikClientId = "dorvik.clientId";
inline constexpr const char* dorvikDefaultHost = "dorvik.defaultHost";
// The individual-storage service's API address, sent as the OAuth "audience".
inline constexpr const char* dorvikAudience = "dorvik.audience";
}  // namespace AuthSetting

QString authSetting(const char* key);

// The built-in configurations of the connection kinds, read from the settings at every call.
namespace AuthConfigs {
BaseAuthConfig sharePoint();
BaseAuthConfig teams();
BaseAuthConfig sharePointAdmin();
BaseAuthConfig oneDrive();
BaseAuthConfig googleDrive();
BaseAuthConfig dracoon();
BaseAuthConfig confluence();
BaseAuthConfig zoho();
BaseAuthConfig budibase();
// Without host: the copy the add-connection dialog offers.
BaseAuthConfig dorvik();
BaseAuthConfig dorvikWithDefaultHost();
BaseAuthConfig dorvikPassword(const QString& host);
// The OAuth configuration of a host, always with the built-in client id and scopes (those the
// host announces are only logged), or its password configuration.
BaseAuthConfig dorvikWithConfig(const QString& clientId, const QStringList& scopes,
                                const QString& host, bool password);
BaseAuthConfig conflucenceHost(const QString& host);

// The configuration of each entry of the add-connection dialog, by entry key.
BaseAuthConfig forDialogEntry(const QString& entryKey);
// The configuration with the client secrets of its kind from the service settings: stored
// configurations carry none, so a method made from a connection's record gets them here.
BaseAuthConfig withInstalledSecrets(BaseAuthConfig config);
// A connection's stored configuration, else the built-in one of "SP" or, for every other key,
// of the individual-storage service.
BaseAuthConfig ofConnection(const TenantInfo& connection);
}  // namespace AuthConfigs

// The two configurations the sign-in state needs without a connection: "SP" and "dorvik".
class AuthConfigController {
public:
    AuthConfigController();
    BaseAuthConfig getAuthConfig() const { return configs.at(QStringLiteral("SP")); }
    std::map<QString, BaseAuthConfig> configs;
};

}  // namespace corvanta
