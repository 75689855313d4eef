#pragma once

#include "features/auth/config/auth_methods/microsoft_auth_methods.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

// The sign-in check of a password connection answered with a server failure: no answer on the
// credentials. A new sign-in is refused with it; the re-check of stored credentials reports it
// as a network problem and keeps the connection signed in.
class ServiceUnavailableError : public HttpTransportError {
public:
    explicit ServiceUnavailableError(int status)
        : HttpTransportError(
              "Service unavailable: the sign-in check answered status " + std::to_string(status), 0,
              0),
          status(status) {}
    int status;
};

// The individual-storage service: OAuth with PKCE against its identity provider (the code form
// and the refresh are the Microsoft ones, with the verifier), and the password sign-in on the
// service's own server.
class DorvikAuthMethod : public MicrosoftAuthMethod {
public:
    DorvikAuthMethod(BaseAuthConfig config, SignInContext context);

    // "dorvik" and the configuration's host, lower-cased; throws without a host.
    QString tenantId() const;

    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) const override;

    // True for accepted credentials, false for refused ones (401, 403 and other answers); throws
    // ServiceUnavailableError for a server failure and HttpTransportError without an answer.
    QCoro::Task<bool> basicLogin(QString user, QString password) override;
    // Never throws: false for every failure.
    QCoro::Task<bool> resetBasicPassword(QString email) override;
    QCoro::Task<TenantInfo> saveBasicModel(QString user) override;

    // The service's API address sent as "audience" (a setting).
    const QString audience;

private:
    QUrl serverAddress(const char* path) const;
    QList<QPair<QString, QString>> authQuery(const std::optional<TenantInfo>& connection) const;
};

}  // namespace corvanta
