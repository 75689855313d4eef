#include "utils/auth/client/http_client_utils.h"

#include "features/document_library/utils/connector_settings.h"

#include <QMetaEnum>
#include <QNetworkInformation>

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/models/tenant_info.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/logger.h"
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

bool isBasic(const TenantInfo& connection) {
    return AuthConfigs::ofConnection(connection).authType == AuthType::basic;
}

// The token source of one connection: the stored credentials of "auth_" + its id. A basic
// connection without a stored user name or password is signed out: its requests fail as such
// rather than go out with the credentials of an empty user ("Basic Og=="). The store lives as
// long as the program.
QCoro::Task<std::optional<QString>> readStoredToken(TokenStorage* store, TenantInfo connection) {
    const QString key = AuthCubit::connectionKey(connection.tenantId);
    if (isBasic(connection)) {
        const auto user = co_await store->getUsername(key);
        const auto password = co_await store->getPassword(key);
        if (!user || !password || (user->isEmpty() && password->isEmpty()))
            throw RevokeTokenError("The connection has no stored credentials");
        co_return AuthCubit::basicCredentials(user, password);
    }
    co_return co_await store->getToken(key);
}

// The refresh function: sign-in refreshes; without a usable token afterwards the
// connection's state is checked again and the request fails. Only a connection that now needs a
// new sign-in loses its token; a check that failed for the moment (no answer, a server error)
// keeps it for the next request.
QCoro::Task<QString> refreshConnection(ConnectionSignIn* signIn, QString tenantId) {
    const bool refreshed = co_await signIn->refreshToken(tenantId);
    std::optional<QString> token;
    if (refreshed) {
        const std::optional<QString> stored = co_await signIn->getToken(tenantId);
        token = stored;
    }
    if (!token || token->isEmpty()) {
        const bool momentary = !refreshed && !signIn->signInRequired(tenantId);
        signIn->checkAgain(tenantId);
        if (momentary)
            throw SignInCheckError(
                "The sign-in of the connection could not be checked; try again later");
        throw RevokeTokenError("The sign-in of the connection has to be renewed");
    }
    co_return *token;
}

// Token requests: a name-resolution failure closes the client, dropping its connections.
class AuthClientInterceptor : public HttpInterceptor {
public:
    explicit AuthClientInterceptor(HttpClient* client) : client_(client) {}
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        logger().d(QStringLiteral("Token client request"));
        QPointer<HttpClient> client = client_;
        try {
            co_return co_await next(std::move(request));
        } catch (const HttpTransportError& error) {
            if (error.osErrorCode == 8) {
                logger().d(QStringLiteral("Socket Excption 8 - Force closing connection - ") +
                           QString::fromUtf8(error.what()));
                if (client) client->close();
            }
            throw;
        }
    }

private:
    QPointer<HttpClient> client_;
};

}  // namespace

QCoro::Task<QString> FreshGraphQlLink::authorization() {
    const TokenHolder::Outcome current = co_await tokens_.tryCurrentToken();
    if (current.revoked) {
        signedOut_ = true;
        co_return QString();
    }
    lastSent_ = current.token;
    co_return QString::fromUtf8(tokens_.authorization(current.token));
}

bool FreshGraphQlLink::tokenExpired() const {
    // Only a known token is refreshed before sending.
    return tokens_.token() && !tokens_.token()->isEmpty() && tokens_.hooks().expired();
}

QCoro::Task<bool> FreshGraphQlLink::refresh() {
    const TokenHolder::Outcome fresh = co_await tokens_.tryRefreshAfterRefusal(lastSent_);
    signedOut_ = fresh.revoked.has_value();
    co_return !signedOut_;
}

void FreshGraphQlLink::forget() {
    tokens_.forget();
    lastSent_.reset();
    // The next operation reads the store again and finds out.
    signedOut_ = false;
}

void FreshGraphQlLink::setToken(const QString& token) {
    tokens_.setToken(token);
    signedOut_ = false;
}

HttpClientUtils::HttpClientUtils(TokenStorage& tokens, ConnectionSignIn& signIn, Clock& clock)
    : lastConnectivityCheck(clock.now()), tokens_(tokens), signIn_(signIn), clock_(clock) {}
HttpClientUtils::~HttpClientUtils() = default;

// The client and link of a connection live in this object, which lives as long as the program:
// the hooks may hold on to it.
TokenRefreshHooks HttpClientUtils::hooksFor(const TenantInfo& connection) {
    const bool basic = isBasic(connection);
    const QString id = connection.tenantId;
    TokenStorage* store = &tokens_;
    ConnectionSignIn* signIn = &signIn_;
    TokenRefreshHooks hooks;
    hooks.readToken = [store, connection]() { return readStoredToken(store, connection); };
    // Zoho takes its tokens under a scheme of its own.
    const QByteArray scheme = basic ? QByteArray("Basic ")
                              : connection.keyText() == QLatin1String("zoho")
                                  ? QByteArray("Zoho-oauthtoken ")
                                  : QByteArray("Bearer ");
    hooks.authorization = [scheme](const QString& token) { return scheme + token.toUtf8(); };
    hooks.expired = [signIn, id]() { return signIn->tokenExpired(id); };
    hooks.refresh = [signIn, id]() { return refreshConnection(signIn, id); };
    hooks.ownsAddress = [connection](const QUrl& url) {
        return HttpClientUtils::ownsAddress(connection, url);
    };
    return hooks;
}

bool HttpClientUtils::ownsAddress(const TenantInfo& connection, const QUrl& url) {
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

void HttpClientUtils::checkConnectivity() {
    const QDateTime now = clock_.now();
    // At most once per 5 whole minutes.
    if (lastConnectivityCheck.secsTo(now) / 60 <= 5) return;
    lastConnectivityCheck = now;
    QString result = QStringLiteral("unknown");
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        const auto reach = QNetworkInformation::instance()->reachability();
        result = QString::fromLatin1(
            QMetaEnum::fromType<QNetworkInformation::Reachability>().valueToKey(int(reach)));
    }
    logger().d(QStringLiteral("Checked Connectivity: ") + result);
}

HttpClient* HttpClientUtils::getDioClient(const QString& tenantId) {
    checkConnectivity();
    if (auto it = connectionClients_.find(tenantId); it != connectionClients_.end())
        return it->second.get();
    const TenantInfo connection = signIn_.connection(tenantId);
    auto client = std::make_unique<HttpClient>(std::chrono::seconds(10));
    // Outermost: a repeat after a busy answer goes through the token step again.
    client->addInterceptor(std::make_shared<ThrottleInterceptor>(clock_));
    client->addInterceptor(getFresh(connection));
    HttpClient* raw = client.get();
    connectionClients_.emplace(tenantId, std::move(client));
    return raw;
}

TokenClient HttpClientUtils::getDioAuthClient() {
    TokenClient client(new HttpClient(std::chrono::seconds(10)));
    client->addInterceptor(std::make_shared<AuthClientInterceptor>(client.get()));
    return client;
}

std::shared_ptr<RefreshingInterceptor> HttpClientUtils::getFresh(const TenantInfo& connection) {
    auto& slot = freshInterceptors_[connection.tenantId];
    if (!slot) slot = std::make_shared<RefreshingInterceptor>(hooksFor(connection));
    return slot;
}

std::shared_ptr<FreshGraphQlLink> HttpClientUtils::getFreshQl(const TenantInfo& connection) {
    auto& slot = freshLinks_[connection.tenantId];
    // The link has its own token holder: it refreshes independently of the HTTP client.
    if (!slot) slot = std::make_shared<FreshGraphQlLink>(hooksFor(connection));
    return slot;
}

void HttpClientUtils::forget(const QString& tenantId) {
    for (auto& [id, interceptor] : freshInterceptors_)
        if (id.compare(tenantId, Qt::CaseInsensitive) == 0) interceptor->tokens().forget();
    for (auto& [id, link] : freshLinks_)
        if (id.compare(tenantId, Qt::CaseInsensitive) == 0) link->forget();
}

void HttpClientUtils::forgetAll() {
    for (auto& entry : freshInterceptors_) entry.second->tokens().forget();
    for (auto& entry : freshLinks_) entry.second->forget();
}

void HttpClientUtils::setFreshToken(const QString& tenantId, const QString& token) {
    const TenantInfo connection = signIn_.connection(tenantId);
    getFresh(connection)->tokens().setToken(token);
    getFreshQl(connection)->setToken(token);
}

}  // namespace corvanta
