#pragma once

// The sign-in of the data sources: Confluence and Zoho CRM by OAuth authorisation code, Budibase
// by the host of its installation and an API key.
#include "features/auth/config/auth_methods/auth_method.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

// A token endpoint's answer to a refresh: 200 hands the answer on; a refusal (4xx) signs the
// connection out, except 408 and 429 (the service is slow or busy), which like every other
// status are raised as a network problem.
RefreshInfo refreshOutcome(const HttpResponse& answer);

class ConfluenceAuthMethod : public AuthMethod {
public:
    ConfluenceAuthMethod(BaseAuthConfig config, SignInContext context);
    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
    QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken) override;

    const QStringList responseType{QStringLiteral("code")};
    const QString redirectUri;
    const QString webRedirectUri = QStringLiteral("/auth.html");
    // The Atlassian API's host (with its port when it has one).
    const QString audience;
    // Drawn once per object: the redirect of this sign-in must carry it.
    const QString state;

private:
    HttpRequest codeRequest(const QString& code) const;
    HttpRequest refreshRequest(const QString& refreshToken) const;
    QCoro::Task<std::optional<QString>> fetchUserInfo(QString token);
};

class ZohoAuthMethod : public AuthMethod {
public:
    ZohoAuthMethod(BaseAuthConfig config, SignInContext context);
    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
    // The refresh token and client secret go in a form body, never into the address.
    QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken) override;
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) const override;

    const QStringList responseType{QStringLiteral("code")};
    const QString redirectUri;
    const QString webRedirectUri = QStringLiteral("/auth.html");
    const QString apiBaseUrl;

private:
    HttpRequest codeRequest(const QString& code) const;
    // The first entry's member of the CRM list at `path`, as text; none on any failure.
    QCoro::Task<std::optional<QString>> fetchFirst(QString token, QString path, const char* list,
                                                   const char* member);
    // The refresh token of the last successful refresh, for an answer that carries none.
    std::optional<QString> refreshToken_;
};

class BudibaseAuthMethod : public AuthMethod {
public:
    using AuthMethod::AuthMethod;
    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    // True when the installation accepts the API key; false on every failure.
    QCoro::Task<bool> basicLogin(QString host, QString apiKey) override;
    // Throws for a host that is blank or more than a host.
    QCoro::Task<TenantInfo> saveBasicModel(QString host) override;

private:
    static HttpRequest userSearch(const QString& host, const QString& apiKey);
};

}  // namespace corvanta
