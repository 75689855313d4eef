#include "utils/auth/client/refreshing_interceptor.h"

namespace corvanta {

TokenHolder::TokenHolder(TokenRefreshHooks hooks) : hooks_(std::move(hooks)) {}

void TokenHolder::setToken(const QString& token) {
    token_ = token;
    loaded_ = true;
}

void TokenHolder::forget() {
    token_.reset();
    loaded_ = false;
}

QByteArray TokenHolder::authorization(const std::optional<QString>& token) const {
    if (!token || token->isEmpty()) return {};
    return hooks_.authorization(*token);
}

QCoro::Task<void> TokenHolder::ensureLoaded() {
    if (loaded_) co_return;
    auto token = co_await hooks_.readToken();
    // A token set while the store was read is newer than the stored one.
    if (!loaded_) {
        token_ = std::move(token);
        loaded_ = true;
    }
}

QCoro::Task<QString> TokenHolder::refreshLocked() {
    try {
        const QString fresh = co_await hooks_.refresh();
        token_ = fresh;
        co_return fresh;
    } catch (const RevokeTokenError&) {
        token_.reset();
        throw;
    }
}

QCoro::Task<std::optional<QString>> TokenHolder::currentToken() {
    auto guard = co_await lock_.lock();
    co_await ensureLoaded();
    // Without a token nothing is refreshed: the request goes out without one.
    if (token_ && !token_->isEmpty() && hooks_.expired()) {
        const QString fresh = co_await refreshLocked();
        co_return fresh;
    }
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    const std::optional<QString> current = token_;
    co_return current;
}

QCoro::Task<QString> TokenHolder::refreshAfterRefusal(std::optional<QString> used) {
    auto guard = co_await lock_.lock();
    // Another request refreshed while this one waited: its token is the new one.
    if (token_ && !token_->isEmpty() && token_ != used) {
        const QString current = *token_;
        co_return current;
    }
    co_return co_await refreshLocked();
}

// A revoked sign-in as a value, so that callers need no try block around the wait.
QCoro::Task<TokenHolder::Outcome> TokenHolder::tryCurrentToken() {
    Outcome outcome;
    try {
        const std::optional<QString> token = co_await currentToken();
        outcome.token = token;
    } catch (const RevokeTokenError& error) {
        outcome.revoked = error.what();
    }
    co_return outcome;
}

QCoro::Task<TokenHolder::Outcome> TokenHolder::tryRefreshAfterRefusal(std::optional<QString> used) {
    Outcome outcome;
    try {
        const QString token = co_await refreshAfterRefusal(used);
        outcome.token = token;
    } catch (const RevokeTokenError& error) {
        outcome.revoked = error.what();
    }
    co_return outcome;
}

QCoro::Task<HttpResponse> RefreshingInterceptor::intercept(HttpRequest request, Next next) {
    // Never hand the token to a host that is not the connection's own.
    if (!tokens_.hooks().ownsAddress(request.url)) co_return co_await next(std::move(request));
    const TokenHolder::Outcome current = co_await tokens_.tryCurrentToken();
    if (current.revoked) throw RevokedRequestError(*current.revoked, std::nullopt);
    const QByteArray authorization = tokens_.authorization(current.token);
    if (!authorization.isEmpty()) request.setHeader("Authorization", authorization);
    const HttpResponse first = co_await next(request);
    if (first.status != 401 || authorization.isEmpty()) co_return first;
    const TokenHolder::Outcome fresh = co_await tokens_.tryRefreshAfterRefusal(current.token);
    if (fresh.revoked) throw RevokedRequestError(*fresh.revoked, first);
    request.setHeader("Authorization", tokens_.authorization(fresh.token));
    co_return co_await next(std::move(request));
}

}  // namespace corvanta
