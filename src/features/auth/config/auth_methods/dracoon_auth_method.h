#pragma once

#include "features/auth/config/auth_methods/auth_method.h"

namespace corvanta {

// The OAuth sign-in of a DRACOON server (the configuration's `host`): authorisation on the
// server, the client authenticated with HTTP Basic, the account as the connection's name. Every
// interactive sign-in sends a fresh `state`, and only a redirect that carries it is taken.
class DracoonAuthMethod : public AuthMethod {
public:
    DracoonAuthMethod(BaseAuthConfig config, SignInContext context);

    QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                 std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant) override;
    QCoro::Task<AuthInfo> saveTokenModel(json answer) override;
    QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken) override;
    QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt) override;

    // "https://" + the server + `path`.
    QUrl getUri(const QString& path) const;
    // The "Authorization" value of the client: Basic with the configuration's client id and
    // secret, or with the default client credential (a setting) when it has no secret.
    QByteArray basicClientAuth() const;

    const QStringList responseType{QStringLiteral("code")};
    const QString responseMode = QStringLiteral("query");
    const QString webRedirectUri = QStringLiteral("/auth.html");

private:
    // A stored configuration carries no client secret: it is read from the secure store (or
    // asked again from the backend) before the client authenticates.
    QCoro::Task<void> loadRegistrationSecret();
    QString authAddress(const std::optional<TenantInfo>& connection, const QString& redirect);
    QList<QPair<QString, QString>> codeFields(const QString& code, const QString& redirect) const;
    QList<QPair<QString, QString>> refreshFields(const QString& refreshToken) const;
    QString host() const;

    // The redirect address of the running sign-in (the loopback one, or the browser flow's).
    QString redirect_;
};

}  // namespace corvanta
