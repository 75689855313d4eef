#pragma once

// A connection's authorised client as the program builds it, for tests against a peer: waits
// for a busy service outside the token step, which sends the token only to the peer's origin
// and, after a 401, asks `refresh` once for a new one (none: the refresh fails).
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/clock.h"

namespace corvanta::test {

inline std::unique_ptr<HttpClient> authorisedTestClient(
    Clock& clock, const QUrl& origin, std::function<QString()> token,
    std::function<std::optional<QString>()> refresh, QByteArray scheme = "Bearer ",
    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto client = std::make_unique<HttpClient>(timeout);
    client->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
    TokenRefreshHooks hooks;
    hooks.readToken = [token]() -> QCoro::Task<std::optional<QString>> { co_return token(); };
    hooks.authorization = [scheme](const QString& t) { return scheme + t.toUtf8(); };
    hooks.expired = [] { return false; };
    hooks.refresh = [refresh]() -> QCoro::Task<QString> {
        const std::optional<QString> fresh = refresh();
        if (!fresh) throw std::runtime_error("refresh refused");
        co_return *fresh;
    };
    hooks.ownsAddress = [origin](const QUrl& url) { return sameOrigin(origin, url); };
    client->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    return client;
}

}  // namespace corvanta::test
