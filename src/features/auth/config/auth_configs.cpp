/*
 * Builds the configuration of each connection kind: endpoints, client id, scopes and how the
 * screens show it. Kinds start from an OAuth or a basic template, and some copy another kind and
 * change a few fields, so an edit to sharePoint() also reaches Teams, the admin variant and
 * OneDrive. Addresses, client ids and secrets are read from the service settings while a config is
 * being built, and a finished config does not follow later changes. Lookups by dialog entry or by
 * connection then choose among these builders.
 */
#include "features/auth/config/auth_configs.h"

#include <stdexcept>

#include "models/tenant_info.h"
#include "utils/logger.h"
#include "utils/service_settings.h"

namespace corvanta {

// Asks the settings on each call and caches nothing, so an override must be in place before a
// config is built, not merely before it is used.
QString authSetting(const char* key) {
    return ServiceSettings::instance().value(QString::fromLatin1(key));
}

namespace {

// Trailing slashes of the base are cut because the path brings its own leading one: "host//" with
// "/authorize" gives "host/authorize".
QString endpoint(const char* baseKey, const char* path) {
    QString base = authSetting(baseKey);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QString::fromLatin1(path);
}

// Turns an empty setting into nullopt, so a config built without an installed secret still counts
// as lacking one when withInstalledSecrets() tests the field.
std::optional<QString> optionalSetting(const char* key) {
    const QString value = authSetting(key);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

// The fields every OAuth kind sets: key, endpoints below a base-address setting, client id.
BaseAuthConfig oauthConfig(const char* key, const char* baseSetting, const char* authorizePath,
                           const char* tokenPath, const char* clientIdSetting) {
    BaseAuthConfig c;
    c.key = QString::fromLatin1(key);
    c.authType = AuthType::oauth2;
    c.authorizationEndpoint = endpoint(baseSetting, authorizePath);
    c.tokenEndpoint = endpoint(baseSetting, tokenPath);
    c.clientId = authSetting(clientIdSetting);
    // Only the starting value: googleDrive() switches it on after this call.
    c.isIdTokenSupported = false;
    return c;
}

// How the screens show the kind.
void present(BaseAuthConfig& c, const char* icon, const char* friendlyName, const char* signInImage,
             const char* signInProvider) {
    c.iconPath = QString::fromLatin1(icon);
    c.friendlyName = QString::fromLatin1(friendlyName);
    c.signInImage = QString::fromLatin1(signInImage);
    c.signInProvider = QString::fromLatin1(signInProvider);
}

// Leaves endpoints, client id and scopes unset, unlike oauthConfig(). Callers fill in the friendly
// name and the sign-in image and provider themselves, as present() is not used for basic kinds.
BaseAuthConfig basicConfig(const char* key, const char* icon) {
    BaseAuthConfig c;
    c.key = QString::fromLatin1(key);
    c.authType = AuthType::basic;
    c.iconPath = QString::fromLatin1(icon);
    c.isIdTokenSupported = false;
    return c;
}

}  // namespace

namespace AuthConfigs {

BaseAuthConfig sharePoint() {
    // The "common" segment of Microsoft's endpoints accepts accounts from any organisation instead
    // of tying sign-in to one tenant.
    BaseAuthConfig c =
        oauthConfig("SP", AuthSetting::microsoftIdentity, "/common/oauth2/v2.0/authorize",
                    "/common/oauth2/v2.0/token", AuthSetting::microsoftClientId);
    // offline_access makes Microsoft issue a refresh token; without it the user would have to sign
    // in again once the access token runs out.
    c.scope = {QStringLiteral("user.read"),           QStringLiteral("offline_access"),
               QStringLiteral("Sites.Read.All"),      QStringLiteral("Files.ReadWrite"),
               QStringLiteral("Files.ReadWrite.All"), QStringLiteral("User.ReadBasic.All")};
    c.userDisplayNameTokenProperty = QStringLiteral("name");
    c.userIdTokenPropertyName = QStringLiteral("upn");
    present(c, "assets/images/provider_icons/share_point.png", "SharePoint",
            "assets/images/provider_icons/ms.png", "Microsoft");
    return c;
}

// Keeps the key "SP" along with the client and scopes of sharePoint(), so code that goes by the
// key cannot tell the two apart. Only the icon and the name differ.
BaseAuthConfig teams() {
    BaseAuthConfig c = sharePoint();
    c.iconPath = QStringLiteral("assets/images/provider_icons/teams.png");
    c.friendlyName = QStringLiteral("Teams");
    return c;
}

BaseAuthConfig sharePointAdmin() {
    BaseAuthConfig c = sharePoint();
    // Microsoft asks for an administrator's consent for this scope. Moving it into sharePoint()
    // could keep ordinary users from signing in.
    c.scope.append(QStringLiteral("Directory.Read.All"));
    // Clears the "SharePoint" name inherited from the copy, so this variant carries no friendly
    // name of its own.
    c.friendlyName.reset();
    return c;
}

BaseAuthConfig oneDrive() {
    BaseAuthConfig c = sharePoint();
    // A key of its own separates OneDrive from SharePoint, although both use the same endpoints
    // and client.
    c.key = QStringLiteral("OneDriveP");
    c.scope.prepend(QStringLiteral("openid"));
    c.iconPath = QStringLiteral("assets/images/provider_icons/onedrive.png");
    c.isSingleLibrary = true;
    c.friendlyName = QStringLiteral("One Drive");
    return c;
}

BaseAuthConfig googleDrive() {
    BaseAuthConfig c = oauthConfig("GDRIVE", AuthSetting::googleOAuth, "/o/oauth2/auth",
                                   "/o/oauth2/token", AuthSetting::googleClientId);
    c.scope = {QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile"),
               QStringLiteral("https://www.googleapis.com/auth/drive"),
               QStringLiteral("https://www.googleapis.com/auth/drive.metadata")};
    c.userDisplayNameTokenProperty = QStringLiteral("name");
    c.userIdTokenPropertyName = QStringLiteral("upn");
    c.isSingleLibrary = true;
    // Google's secret goes into secret, while Confluence and Zoho use clientSecret.
    // withInstalledSecrets() follows the same split, so a change of field has to be made in both
    // places.
    c.secret = optionalSetting(AuthSetting::googleClientSecret);
    c.isIdTokenSupported = true;
    present(c, "assets/images/provider_icons/googledrive.png", "Google Drive",
            "assets/images/provider_icons/googledrive.png", "Google");
    return c;
}

BaseAuthConfig dracoon() {
    BaseAuthConfig c = oauthConfig("DRACOON", AuthSetting::dracoonBaseUrl, "/oauth/authorize",
                                   "/oauth/token", AuthSetting::dracoonClientId);
    c.scope = {QStringLiteral("all")};
    c.userDisplayNameTokenProperty = QStringLiteral("name");
    c.userIdTokenPropertyName = QStringLiteral("upn");
    present(c, "assets/images/provider_icons/dracoon.png", "DRACOON",
            "assets/images/provider_icons/dracoon.png", "DRACOON");
    return c;
}

// Names no token properties for the user's display name and id, in contrast to the file storage
// kinds; zoho() does the same.
BaseAuthConfig confluence() {
    BaseAuthConfig c = oauthConfig("confluence", AuthSetting::atlassianIdentity, "/authorize",
                                   "/oauth/token", AuthSetting::confluenceClientId);
    c.scope = {QStringLiteral("read:me"),
               QStringLiteral("read:confluence-space.summary"),
               QStringLiteral("read:confluence-props"),
               QStringLiteral("read:confluence-content.all"),
               QStringLiteral("read:confluence-content.summary"),
               QStringLiteral("read:confluence-user"),
               QStringLiteral("offline_access")};
    c.clientSecret = optionalSetting(AuthSetting::confluenceClientSecret);
    c.isSingleLibrary = false;
    present(c, "assets/images/provider_icons/confluence.png", "Confluence",
            "assets/images/provider_icons/confluence.png", "Atlassian Account");
    c.isAiConnection = true;
    return c;
}

BaseAuthConfig zoho() {
    BaseAuthConfig c = oauthConfig("zoho", AuthSetting::zohoAccounts, "/oauth/v2/auth",
                                   "/oauth/v2/token", AuthSetting::zohoClientId);
    c.scope = {QStringLiteral("ZohoCRM.modules.READ"), QStringLiteral("ZohoCRM.users.READ"),
               QStringLiteral("ZohoCRM.org.READ"), QStringLiteral("ZohoCRM.settings.READ")};
    c.clientSecret = optionalSetting(AuthSetting::zohoClientSecret);
    c.isSingleLibrary = false;
    present(c, "assets/images/provider_icons/zoho_crm.png", "Zoho CRM",
            "assets/images/provider_icons/zoho_crm.png", "Zoho Account");
    c.isAiConnection = true;
    return c;
}

BaseAuthConfig budibase() {
    BaseAuthConfig c = basicConfig("budibase", "assets/images/provider_icons/budibase.png");
    // Sets the optional instead of leaving it at nullopt, so a test for presence finds a value
    // here.
    c.clientSecret = QString();
    c.isSingleLibrary = false;
    c.friendlyName = QStringLiteral("Budibase");
    c.signInImage = QStringLiteral("assets/images/provider_icons/budibase.png");
    c.signInProvider = QStringLiteral("Budibase API Key");
    c.isAiConnection = true;
    return c;
}

// Leaves host unset, since the sign-in endpoints come from the identity setting and not from the
// storage server. dorvikWithDefaultHost() and dorvikWithConfig() add the server.
BaseAuthConfig dorvik() {
    BaseAuthConfig c = oauthConfig("dorvik", AuthSetting::dorvikIdentity, "/authorize",
                                   "/oauth/token", AuthSetting::dorvikClientId);
    c.scope = {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email"),
               QStringLiteral("offline_access")};
    c.userDisplayNameTokenProperty = QStringLiteral("name");
    c.userIdTokenPropertyName = QStringLiteral("preferred_username");
    present(c, "assets/images/provider_icons/dorvik.png", "Individual Storage",
            "assets/images/provider_icons/multi_provider.png", "Microsoft, Google or Apple");
    return c;
}

BaseAuthConfig dorvikWithDefaultHost() {
    BaseAuthConfig c = dorvik();
    c.host = authSetting(AuthSetting::dorvikDefaultHost);
    return c;
}

// Shares the key "dorvik" with the OAuth kind, so the key alone does not tell how a connection
// signs in; authType does.
BaseAuthConfig dorvikPassword(const QString& host) {
    BaseAuthConfig c = basicConfig("dorvik", "assets/images/provider_icons/dorvik.png");
    c.host = host;
    c.friendlyName = QStringLiteral("Individual Storage");
    c.signInImage = QStringLiteral("assets/images/provider_icons/ms.png");
    c.signInProvider = QStringLiteral("Basic");
    return c;
}

BaseAuthConfig dorvikWithConfig(const QString& clientId, const QStringList& scopes,
                                const QString& host, bool password) {
    // Logged ahead of the branch, so password hosts leave the same trace as OAuth hosts.
    logger().d(QStringLiteral("Dorvik configuration of %1: client %2, scopes %3")
                   .arg(host, clientId, scopes.join(QLatin1Char(' '))));
    if (password) return dorvikPassword(host);
    // The client and scopes a host announces are only logged: any host reached by a typed code
    // could otherwise choose which client signs in at the identity service and widen what the
    // program asks the user to grant.
    BaseAuthConfig c = dorvik();
    c.host = host;
    return c;
}

BaseAuthConfig conflucenceHost(const QString& host) {
    BaseAuthConfig c = confluence();
    c.host = host;
    return c;
}

// The entry key and the key of the returned config can differ: "TEAMS" yields a config with key
// "SP", "OneDriveB" one with "OneDriveP", and "GDRIVEB" one with "GDRIVE". Comparison is
// case-sensitive, so "sp" is not found.
BaseAuthConfig forDialogEntry(const QString& entryKey) {
    if (entryKey == QLatin1String("budibase")) return budibase();
    if (entryKey == QLatin1String("confluence")) return confluence();
    if (entryKey == QLatin1String("DRACOON")) return dracoon();
    if (entryKey == QLatin1String("GDRIVEB") || entryKey == QLatin1String("GDRIVE"))
        return googleDrive();
    if (entryKey == QLatin1String("dorvik")) return dorvik();
    if (entryKey == QLatin1String("OneDriveB") || entryKey == QLatin1String("OneDriveP"))
        return oneDrive();
    if (entryKey == QLatin1String("SP")) return sharePoint();
    if (entryKey == QLatin1String("TEAMS")) return teams();
    if (entryKey == QLatin1String("zoho")) return zoho();
    // An unknown entry throws instead of falling back to a default kind, so a new dialog entry
    // needs its own branch above.
    throw std::invalid_argument("No connection kind for the entry " + entryKey.toStdString());
}

// Works on a copy, so the caller's config stays as it was and the result has to be used. A secret
// already present wins over the setting, and if the setting is empty too, the field remains
// nullopt. Configs with other keys come back unchanged.
BaseAuthConfig withInstalledSecrets(BaseAuthConfig config) {
    if (config.key == QLatin1String("GDRIVE") && !config.secret)
        config.secret = optionalSetting(AuthSetting::googleClientSecret);
    if (config.key == QLatin1String("confluence") && !config.clientSecret)
        config.clientSecret = optionalSetting(AuthSetting::confluenceClientSecret);
    if (config.key == QLatin1String("zoho") && !config.clientSecret)
        config.clientSecret = optionalSetting(AuthSetting::zohoClientSecret);
    return config;
}

// The connection's own config wins. Without one the key decides between two kinds only:
// SharePoint's key gives sharePoint(), and any other, even "zoho", gives Dorvik with the default
// host. A connection of another kind must therefore carry its config.
BaseAuthConfig ofConnection(const TenantInfo& connection) {
    if (connection.authConfig) return *connection.authConfig;
    return connection.key == QLatin1String(ConnectionKey::sharePoint) ? sharePoint()
                                                                      : dorvikWithDefaultHost();
}

}  // namespace AuthConfigs

// Builds both configs from the settings as they are at construction; later setting changes do not
// reach this map. Each map key repeats the key field of its config, so the two must be changed
// together.
AuthConfigController::AuthConfigController() {
    configs.emplace(QStringLiteral("SP"), AuthConfigs::sharePoint());
    configs.emplace(QStringLiteral("dorvik"), AuthConfigs::dorvikWithDefaultHost());
}

}  // namespace corvanta
