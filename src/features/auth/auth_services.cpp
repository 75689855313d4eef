#include "features/auth/auth_services.h"

#include "features/auth/auth_splash_services.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"

namespace corvanta {

namespace {

// The connection's GraphQL link, or null for a connection that is not registered.
std::shared_ptr<FreshGraphQlLink> linkOf(const QString& tenantId) {
    if (!getIt.isRegistered<HttpClientUtils>() || !getIt.isRegistered<DocumentLibrariesCubit>())
        return nullptr;
    try {
        const TenantInfo connection = getIt.get<DocumentLibrariesCubit>().getTenantById(tenantId);
        return getIt.get<HttpClientUtils>().getFreshQl(connection);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void announceSignInChanged(const QString& tenantId) {
    // BackendClient drops the GraphQL clients built with the connection's old headers.
    if (getIt.isRegistered<BackendTokenProvider>())
        Q_EMIT getIt.get<BackendTokenProvider>().signInChanged(tenantId);
}

QCoro::Task<void> ConnectionTokenStore::deleteConnectionTokens(const QString& tenantId) {
    const QString id = tenantId;
    co_await getIt.get<TokenStorage>().deleteConnection(AuthCubit::connectionKey(id));
    if (getIt.isRegistered<HttpClientUtils>()) getIt.get<HttpClientUtils>().forget(id);
    announceSignInChanged(id);
}

DocumentLibraryInfo SingleLibrarySource::getSingleTenantLibrary(const TenantInfo& connection) {
    return getAuthMethodInstance(connection.newAuthConfig())->getSingleTenantLibrary(connection);
}

QCoro::Task<QString> AuthBackendTokens::authorization(const QString& tenantId) {
    const auto link = linkOf(tenantId);
    if (!link) co_return QString();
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

void registerAuthServices() {
    AuthConfigs::installFallbacks();
    getIt.registerSingleton(std::make_unique<AuthCubit>());
    getIt.registerSingleton(std::make_unique<HttpClientUtils>());
    getIt.registerSingleton<IConnectionTokenStore>(std::make_unique<ConnectionTokenStore>());
    getIt.registerSingleton<ISingleLibrarySource>(std::make_unique<SingleLibrarySource>());
    getIt.registerSingleton<BackendTokenProvider>(std::make_unique<AuthBackendTokens>());
    getIt.registerSingleton<SplashServices>(std::make_unique<AuthSplashServices>());
}

}  // namespace corvanta
