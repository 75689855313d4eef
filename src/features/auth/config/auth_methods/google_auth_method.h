#pragma once

#include "features/auth/config/auth_methods/auth_method.h"

namespace corvanta {

// Google's authorisation-code flow with offline access (a refresh token) and consent, sent with
// a fresh `state` and PKCE (S256) for every interactive sign-in; the client secret of the
// configuration goes with every token request. The profile comes from the Google API's user
// information.
class GooleAuthMethod : public AuthMethod {
public:
    GooleAuthMethod(BaseAuthConfig config, SignInContext context);

    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
    QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;
    DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) const override;

    const QStringList responseType{QStringLiteral("code")};
    const QString redirectUri;
    const QString responseMode = QStringLiteral("query");
    // The browser flow's redirect path on the local listener.
    const QString webRedirectUri = QStringLiteral("/auth.html");

private:
    // The sign-in address for the redirect address given.
    QString address(const std::optional<TenantInfo>& connection, const QString& redirect);
    QList<QPair<QString, QString>> codeFields(const QString& code) const;
    QList<QPair<QString, QString>> refreshFields(const QString& refreshToken) const;

    // The redirect address of the running sign-in: the loopback one of the sign-in page, or
    // the listener of the browser flow.
    QString redirect_;
};

}  // namespace corvanta
