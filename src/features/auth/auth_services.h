#pragma once

// What sign-in offers other subsystems through their interfaces: the connection registry's
// token removal and single-library source, and the backend client's token link.
#include <functional>
#include <memory>

#include "features/auth/config/auth_methods/auth_method.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "utils/backend/backend_token_provider.h"

namespace corvanta {

class FreshGraphQlLink;
class HttpClientUtils;
class TokenStorage;

// Removes a deleted connection's tokens and credentials from the secure store and drops the
// clients that still hold its token.
class ConnectionTokenStore : public IConnectionTokenStore {
public:
    ConnectionTokenStore(TokenStorage& tokens, HttpClientUtils& httpClients,
                         BackendTokenProvider& backendTokens);
    QCoro::Task<void> deleteConnectionTokens(const QString& tenantId) override;

private:
    TokenStorage& tokens_;
    HttpClientUtils& httpClients_;
    BackendTokenProvider& backendTokens_;
};

// `getAuthMethodInstance().getSingleTenantLibrary` for the connection registry. `context`
// gives the sign-in methods what they read of the program.
class SingleLibrarySource : public ISingleLibrarySource {
public:
    explicit SingleLibrarySource(std::function<SignInContext()> context);
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) override;

private:
    std::function<SignInContext()> context_;
};

// The backend client's token link over each connection's GraphQL authorisation link.
// `connection` finds a registered connection by id (throws NotFoundError).
class AuthBackendTokens : public BackendTokenProvider {
    Q_OBJECT
public:
    AuthBackendTokens(HttpClientUtils& httpClients,
                      std::function<TenantInfo(const QString&)> connection,
                      QObject* parent = nullptr);
    QCoro::Task<QString> authorization(const QString& tenantId) override;
    bool tokenExpired(const QString& tenantId) override;
    QCoro::Task<bool> refreshToken(const QString& tenantId) override;

private:
    // The connection's GraphQL link, or null for a connection that is not registered.
    std::shared_ptr<FreshGraphQlLink> linkOf(const QString& tenantId);
    HttpClientUtils& httpClients_;
    std::function<TenantInfo(const QString&)> connection_;
};

}  // namespace corvanta
