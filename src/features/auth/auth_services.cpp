/*
 * Lets the connection registry and the backend client use sign-in through narrow interfaces, with
 * the tenant id as the common key. Deleting a connection empties its token store, drops its cached
 * clients and then announces the change, in that order. Token questions look up the connection's
 * GraphQL link anew on each call and pass the work to it.
 */
#include "features/auth/auth_services.h"

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"

namespace corvanta {

ConnectionTokenStore::ConnectionTokenStore(TokenStorage& tokens, HttpClientUtils& httpClients,
                                           BackendTokenProvider& backendTokens)
    : tokens_(tokens), httpClients_(httpClients), backendTokens_(backendTokens) {}

QCoro::Task<void> ConnectionTokenStore::deleteConnectionTokens(const QString& tenantId) {
    // The coroutine keeps its own copy, because the caller's string may be gone once the await
    // below has suspended.
    const QString id = tenantId;
    // Must finish before the clients are forgotten: a client rebuilt earlier could pick up the old
    // tokens again.
    co_await tokens_.deleteConnection(AuthCubit::connectionKey(id));
    httpClients_.forget(id);
    // The backend client drops the GraphQL clients built with the connection's old headers.
    Q_EMIT backendTokens_.signInChanged(id);
}

SingleLibrarySource::SingleLibrarySource(std::function<SignInContext()> context)
    : context_(std::move(context)) {}

DocumentLibraryInfo SingleLibrarySource::getSingleTenantLibrary(const TenantInfo& connection) {
    return getAuthMethodInstance(AuthConfigs::ofConnection(connection), context_())
        ->getSingleTenantLibrary(connection);
}

AuthBackendTokens::AuthBackendTokens(HttpClientUtils& httpClients,
                                     std::function<TenantInfo(const QString&)> connection,
                                     QObject* parent)
    : BackendTokenProvider(parent), httpClients_(httpClients), connection_(std::move(connection)) {}

std::shared_ptr<FreshGraphQlLink> AuthBackendTokens::linkOf(const QString& tenantId) {
    try {
        return httpClients_.getFreshQl(connection_(tenantId));
    } catch (const std::exception&) {
        // A standard exception of whatever kind becomes null here, which callers answer with an
        // empty string or false.
        return nullptr;
    }
}

QCoro::Task<QString> AuthBackendTokens::authorization(const QString& tenantId) {
    const auto link = linkOf(tenantId);
    if (!link) co_return QString();
    // The local shared pointer keeps the link alive until the await ends.
    co_return co_await link->authorization();
}

bool AuthBackendTokens::tokenExpired(const QString& tenantId) {
    const auto link = linkOf(tenantId);
    return link && link->tokenExpired();
}

QCoro::Task<bool> AuthBackendTokens::refreshToken(const QString& tenantId) {
    const auto link = linkOf(tenantId);
    if (!link) co_return false;
    co_return co_await link->refresh();
}

}  // namespace corvanta
