#pragma once

// What sign-in offers other subsystems through their interfaces: the connection registry's
// token removal and single-library source, and the backend client's token link.
#include "features/document_library/interfaces/document_library_services.h"
#include "utils/backend/backend_token_provider.h"

namespace corvanta {

// Removes a deleted connection's tokens and credentials from the secure store and drops the
// clients that still hold its token.
class ConnectionTokenStore : public IConnectionTokenStore {
public:
    QCoro::Task<void> deleteConnectionTokens(const QString& tenantId) override;
};

// `getAuthMethodInstance().getSingleTenantLibrary` for the connection registry.
class SingleLibrarySource : public ISingleLibrarySource {
public:
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) override;
};

// The backend client's token link over each connection's GraphQL authorisation link.
class AuthBackendTokens : public BackendTokenProvider {
    Q_OBJECT
public:
    using BackendTokenProvider::BackendTokenProvider;
    QCoro::Task<QString> authorization(const QString& tenantId) override;
    bool tokenExpired(const QString& tenantId) override;
    QCoro::Task<bool> refreshToken(const QString& tenantId) override;
};

// Tells the backend client that a connection was signed in or out.
void announceSignInChanged(const QString& tenantId);
// Registers sign-in's services and its implementations of the other subsystems' interfaces.
void registerAuthServices();

}  // namespace corvanta
