#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "utils/async_lock.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

// The refresh function found that the connection cannot be refreshed.
class RevokeTokenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refresh function could not find out whether the connection's sign-in still holds (its
// check failed for the moment): the token in hand stays.
class SignInCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request failed because its token was revoked; carries the first answer when there was one.
class RevokedRequestError : public std::runtime_error {
public:
    RevokedRequestError(const std::string& message, std::optional<HttpResponse> answer)
        : std::runtime_error(message), answer(std::move(answer)) {}
    std::optional<HttpResponse> answer;
};

// What the token holder of one connection needs.
struct TokenRefreshHooks {
    // The stored token, or nothing.
    std::function<QCoro::Task<std::optional<QString>>()> readToken;
    // The Authorization value for a token ("Bearer …" or "Basic …").
    std::function<QByteArray(const QString&)> authorization;
    // Whether the token is known to be expired.
    std::function<bool()> expired;
    // A fresh token; throws RevokeTokenError when the connection cannot be refreshed, and
    // SignInCheckError when that could not be found out.
    std::function<QCoro::Task<QString>()> refresh;
    // Whether the connection's token may go to this address.
    std::function<bool(const QUrl&)> ownsAddress;
};

// The current token of one connection for one client kind (the HTTP interceptor or the GraphQL
// link). Reads it from the store once, then keeps it in memory; runs one refresh at a time, and
// a caller that waited while another refreshed takes that result instead of refreshing again.
class TokenHolder {
public:
    explicit TokenHolder(TokenRefreshHooks hooks);

    void setToken(const QString& token);
    // Drops the token in memory; the next request reads the store again.
    void forget();
    std::optional<QString> token() const { return token_; }
    // The token to send now, refreshed first when it is known to be expired.
    QCoro::Task<std::optional<QString>> currentToken();
    // A new token after the service refused `used`, unless another caller already replaced it.
    QCoro::Task<QString> refreshAfterRefusal(std::optional<QString> used);
    // The same two, with a revoked sign-in reported in `revoked` instead of thrown.
    struct Outcome {
        std::optional<QString> token;
        std::optional<std::string> revoked;
    };
    QCoro::Task<Outcome> tryCurrentToken();
    QCoro::Task<Outcome> tryRefreshAfterRefusal(std::optional<QString> used);
    const TokenRefreshHooks& hooks() const { return hooks_; }
    // Authorization header value for a token; empty for no token.
    QByteArray authorization(const std::optional<QString>& token) const;

private:
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<QString> refreshLocked();

    TokenRefreshHooks hooks_;
    AsyncLock lock_;
    bool loaded_ = false;
    std::optional<QString> token_;
};

// Puts the connection's token on requests to its own hosts and keeps it fresh: refreshes
// before sending when the token is known to be expired, and after a 401 refreshes once and
// sends the request once more (the service refused it, so it did not run). Never repeats a
// request after any other answer.
class RefreshingInterceptor : public HttpInterceptor {
public:
    explicit RefreshingInterceptor(TokenRefreshHooks hooks) : tokens_(std::move(hooks)) {}

    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override;
    TokenHolder& tokens() { return tokens_; }

private:
    TokenHolder tokens_;
};

}  // namespace corvanta
