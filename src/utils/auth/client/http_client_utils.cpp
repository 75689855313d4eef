#include "utils/auth/client/http_client_utils.h"

#include <QMetaEnum>
#include <QNetworkInformation>

#include "models/tenant_info.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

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

HttpClientUtils::HttpClientUtils(ConnectionSignIn& signIn, Clock& clock)
    : lastConnectivityCheck(clock.now()), signIn_(signIn), clock_(clock) {}
HttpClientUtils::~HttpClientUtils() = default;

// The client and link of a connection live in this object, which lives as long as the program:
// the hooks may hold on to it.
TokenRefreshHooks HttpClientUtils::hooksFor(const TenantInfo& connection) {
    const QString id = connection.tenantId;
    ConnectionSignIn* signIn = &signIn_;
    TokenRefreshHooks hooks = signIn_.tokenRules(connection);
    hooks.expired = [signIn, id]() { return signIn->tokenExpired(id); };
    hooks.refresh = [signIn, id]() { return refreshConnection(signIn, id); };
    return hooks;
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
