#pragma once

#include "features/auth/config/auth_methods/auth_method.h"

namespace corvanta {

// The Microsoft identity platform's authorisation-code flow, shared by SharePoint (and Teams)
// and OneDrive. Both send a fresh `state` and PKCE (S256) with every interactive sign-in.
class MicrosoftAuthMethod : public AuthMethod {
public:
    MicrosoftAuthMethod(BaseAuthConfig config, SignInContext context);

    QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;
    QCoro::Task<QHash<QString, QString>> exchangeCodeForToken(QString code,
                                                              QString codeVerifier) override;
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) const override;

    const QStringList responseType{QStringLiteral("code")};
    const QString redirectUri;
    const QString responseMode = QStringLiteral("query");
    const QString prompt = QStringLiteral("select_account");
    // The browser flow's redirect path on the local listener.
    const QString webRedirectUri = QStringLiteral("/auth.html");

protected:
    // The sign-in address that SharePoint and OneDrive share, on the "common" tenant; the
    // SharePoint kind puts the connection's own tenant in its place.
    QString encodedAuthUrl(const std::optional<TenantInfo>& connection,
                           const std::optional<SharePointTenant>& guestTenant);
    void logExpiry(const QString& id, int lifetime, const QDateTime& expiry) const;
    // The access token, lifetime, expiry and claims of a token answer (the claims of the identity
    // token when the configuration says so).
    struct TokenClaims {
        QString accessToken;
        int lifetime = 0;
        QDateTime expiry;
        json claims;
    };
    TokenClaims readTokenClaims(const json& answer) const;
    AuthInfo makeAuthInfo(const QString& tenantId, const QString& displayName, const QString& login,
                          const QDateTime& expiry, const QString& accessToken,
                          const QString& refreshToken) const;
    QList<QPair<QString, QString>> codeFields(const QString& code) const;
    QList<QPair<QString, QString>> refreshFields(const QString& refreshToken) const;
    QList<QPair<QString, QString>> webFlowQuery(const std::optional<QString>& loginHint) const;
    QList<QPair<QString, QString>> exchangeFields(const QString& code,
                                                  const QString& verifier) const;
    // The browser flow's listener address, set while it runs.
    QString webRedirect_;
};

class SharePointAuthMethod : public MicrosoftAuthMethod {
public:
    using MicrosoftAuthMethod::MicrosoftAuthMethod;
    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
};

class OneDrivePersonalAuthMethod : public MicrosoftAuthMethod {
public:
    using MicrosoftAuthMethod::MicrosoftAuthMethod;
    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
};

}  // namespace corvanta
