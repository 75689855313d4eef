#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>

#include "utils/auth/client/http_client.h"
#include "utils/auth/client/refreshing_interceptor.h"

namespace corvanta {

class Clock;
struct TenantInfo;

// What the per-connection clients ask of sign-in about one connection.
class ConnectionSignIn {
public:
    virtual ~ConnectionSignIn() = default;
    // The registered connection with this id; throws NotFoundError.
    virtual TenantInfo connection(const QString& tenantId) = 0;
    // The stored token is known to have expired.
    virtual bool tokenExpired(const QString& tenantId) = 0;
    // True only when a new token was stored.
    virtual QCoro::Task<bool> refreshToken(QString tenantId) = 0;
    virtual QCoro::Task<std::optional<QString>> getToken(QString tenantId) = 0;
    // Checks the connection's sign-in again, after its token could not be renewed.
    virtual QCoro::Task<void> checkAgain(QString tenantId) = 0;
    // The connection needs a new sign-in: its last check refused it, or none has passed yet.
    virtual bool signInRequired(const QString& tenantId) = 0;
    // The rules of the connection's kind: how its token is read from the store, the scheme it is
    // sent under and the addresses that may receive it (`readToken`, `authorization` and
    // `ownsAddress`); the clients add expiry and refresh.
    virtual TokenRefreshHooks tokenRules(const TenantInfo& connection) = 0;
};

// The GraphQL authorisation link of one connection: the token of each operation and, when the
// answer refuses it ("not authorized", or HTTP 401) or the token is known to be expired, one
// refresh at a time. The backend client sends the operation once more only after a refusal.
class FreshGraphQlLink {
public:
    explicit FreshGraphQlLink(TokenRefreshHooks hooks) : tokens_(std::move(hooks)) {}

    // The "Authorization" value for the next operation (refreshing first when the token is
    // known to be expired); empty without a token or when the sign-in was revoked.
    QCoro::Task<QString> authorization();
    bool tokenExpired() const;
    // After a refusal: a new token unless another operation already brought one; false when the
    // connection cannot be refreshed (the link is then signed out until a new token is set).
    QCoro::Task<bool> refresh();
    void setToken(const QString& token);
    void forget();
    bool signedOut() const { return signedOut_; }

private:
    TokenHolder tokens_;
    std::optional<QString> lastSent_;
    bool signedOut_ = false;
};

// Deletes a client from the event loop: the coroutine frames of its last request may still be
// unwinding when its owner lets go of it.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};
using TokenClient = std::unique_ptr<HttpClient, DeleteLater>;

// Hands out per-connection HTTP clients and GraphQL links that attach the connection's token
// and keep it fresh, and the plain token client of the sign-in methods.
class HttpClientUtils {
public:
    HttpClientUtils(ConnectionSignIn& signIn, Clock& clock);
    ~HttpClientUtils();

    // The connection's cached client, by the id exactly as passed. Throws NotFoundError for an
    // unknown connection.
    HttpClient* getDioClient(const QString& tenantId);
    // A new client for token requests; it closes itself on name-resolution errors.
    TokenClient getDioAuthClient();
    std::shared_ptr<FreshGraphQlLink> getFreshQl(const TenantInfo& connection);
    // Hands a new token to the connection's interceptor and GraphQL link.
    void setFreshToken(const QString& tenantId, const QString& token);
    // The connection was signed out or removed: its interceptor and link drop the token they
    // hold and read the store again at their next request.
    void forget(const QString& tenantId);
    void forgetAll();

    QDateTime lastConnectivityCheck;

private:
    std::shared_ptr<RefreshingInterceptor> getFresh(const TenantInfo& connection);
    TokenRefreshHooks hooksFor(const TenantInfo& connection);
    void checkConnectivity();

    ConnectionSignIn& signIn_;
    Clock& clock_;
    std::map<QString, std::shared_ptr<FreshGraphQlLink>> freshLinks_;
    std::map<QString, std::shared_ptr<RefreshingInterceptor>> freshInterceptors_;
    std::map<QString, std::unique_ptr<HttpClient>> connectionClients_;
};

}  // namespace corvanta
