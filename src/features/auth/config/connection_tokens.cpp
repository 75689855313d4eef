#include "features/auth/config/connection_tokens.h"

#include <map>

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "models/tenant_info.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/connector_settings.h"
#include "utils/service_settings.h"

namespace corvanta {

namespace {

// Service-setting keys whose addresses may receive a connection's token, by connection key. A
// new kind's repository adds the settings of its service here.
const std::map<QString, QStringList>& tokenHostSettings() {
    static const std::map<QString, QStringList> keys = [] {
        const QStringList microsoft{QString::fromLatin1(AuthSetting::microsoftGraph)};
        const QStringList google{QString::fromLatin1(AuthSetting::googleApi),
                                 QString::fromLatin1(AuthSetting::googleDriveApi)};
        return std::map<QString, QStringList>{
            {QStringLiteral("SP"), microsoft},
            {QStringLiteral("OneDriveB"), microsoft},
            {QStringLiteral("OneDriveP"), microsoft},
            {QStringLiteral("GDRIVE"), google},
            {QStringLiteral("confluence"), {QString::fromLatin1(ConnectorSetting::atlassianApi)}},
            {QStringLiteral("zoho"), {QString::fromLatin1(ConnectorSetting::zohoCrm)}}};
    }();
    return keys;
}

// The token source of one connection: the stored credentials of "auth_" + its id. A basic
// connection without a stored user name or password is signed out: its requests fail as such
// rather than go out with the credentials of an empty user ("Basic Og=="). The store lives as
// long as the program.
QCoro::Task<std::optional<QString>> readConnectionToken(TokenStorage* store,
                                                        TenantInfo connection) {
    const QString key = AuthCubit::connectionKey(connection.tenantId);
    if (ConnectionTokens::isBasic(connection)) {
        const auto user = co_await store->getUsername(key);
        const auto password = co_await store->getPassword(key);
        if (!user || !password || (user->isEmpty() && password->isEmpty()))
            throw RevokeTokenError("The connection has no stored credentials");
        co_return AuthCubit::basicCredentials(user, password);
    }
    co_return co_await store->getToken(key);
}

}  // namespace

namespace ConnectionTokens {

bool isBasic(const TenantInfo& connection) {
    return AuthConfigs::ofConnection(connection).authType == AuthType::basic;
}

bool ownsAddress(const TenantInfo& connection, const QUrl& url) {
    const BaseAuthConfig config = AuthConfigs::ofConnection(connection);
    // The identity service's endpoints are not among them: token requests go through the
    // token client, never with a bearer token.
    QList<QUrl> own;
    if (config.host && !config.host->isEmpty()) {
        const QString host = *config.host;
        own.append(
            QUrl(host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host));
    }
    const auto kindKeys = tokenHostSettings().find(connection.keyText());
    if (kindKeys != tokenHostSettings().end()) {
        for (const QString& key : kindKeys->second) {
            const QString value = ServiceSettings::instance().value(key);
            if (!value.isEmpty()) own.append(QUrl(value));
        }
    }
    // The AI chat service takes the connection's token at its configured https address only.
    const QUrl chat(ServiceSettings::instance().value(QStringLiteral("smartChat.baseUrl")));
    if (chat.scheme() == QLatin1String("https")) own.append(chat);
    for (const QUrl& candidate : own)
        if (candidate.isValid() && !candidate.host().isEmpty() && sameOrigin(candidate, url))
            return true;
    // The backend opens a DRACOON file for its document preview with the connection's token:
    // that one path of the backend gets it, nothing else there.
    if (connection.keyText() == QLatin1String(ConnectionKey::dracoon)) {
        const QUrl backend(
            QStringLiteral("https://") +
            ServiceSettings::instance().value(QLatin1String(BackendClient::kHostSetting)));
        return backend.isValid() && !backend.host().isEmpty() && sameOrigin(backend, url) &&
               url.path().startsWith(backend.path() +
                                     QLatin1String("/OnlyOffice/api/DMS/OnlyOfficeSession/")) &&
               !url.path().contains(QLatin1String("/../"));
    }
    return false;
}

TokenRefreshHooks rules(TokenStorage& store, const TenantInfo& connection) {
    const bool basic = isBasic(connection);
    TokenStorage* stored = &store;
    TokenRefreshHooks hooks;
    hooks.readToken = [stored, connection]() { return readConnectionToken(stored, connection); };
    // Zoho takes its tokens under a scheme of its own.
    const QByteArray scheme = basic ? QByteArray("Basic ")
                              : connection.keyText() == QLatin1String("zoho")
                                  ? QByteArray("Zoho-oauthtoken ")
                                  : QByteArray("Bearer ");
    hooks.authorization = [scheme](const QString& token) { return scheme + token.toUtf8(); };
    hooks.ownsAddress = [connection](const QUrl& url) { return ownsAddress(connection, url); };
    return hooks;
}

}  // namespace ConnectionTokens

}  // namespace corvanta
