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
        QString fresh = co_await hooks_.refresh();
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
    if (token_ && !token_->isEmpty() && hooks_.expired()) co_await refreshLocked();
    co_return token_;
}

QCoro::Task<QString> TokenHolder::refreshAfterRefusal(std::optional<QString> used) {
    auto guard = co_await lock_.lock();
    // Another request refreshed while this one waited: its token is the new one.
    if (token_ && !token_->isEmpty() && token_ != used) co_return *token_;
    co_return co_await refreshLocked();
}

QCoro::Task<HttpResponse> RefreshingInterceptor::intercept(HttpRequest request, Next next) {
    // Never hand the token to a host that is not the connection's own.
    if (!tokens_.hooks().ownsAddress(request.url)) co_return co_await next(std::move(request));
    std::optional<QString> used;
    try {
        used = co_await tokens_.currentToken();
    } catch (const RevokeTokenError& error) {
        throw RevokedRequestError(error.what(), std::nullopt);
    }
    const QByteArray authorization = tokens_.authorization(used);
    if (!authorization.isEmpty()) request.setHeader("Authorization", authorization);
    HttpResponse first = co_await next(request);
    if (first.status != 401 || authorization.isEmpty()) co_return first;
    QString fresh;
    try {
        fresh = co_await tokens_.refreshAfterRefusal(used);
    } catch (const RevokeTokenError& error) {
        throw RevokedRequestError(error.what(), first);
    }
    request.setHeader("Authorization", tokens_.authorization(fresh));
    co_return co_await next(std::move(request));
}

}  // namespace corvanta
