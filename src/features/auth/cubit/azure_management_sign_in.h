#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "models/tenant_info.h"
#include "utils/auth/pkce.h"

namespace corvanta {

// The code-only sign-ins of the guest-access and administrator-consent windows: the Azure
// management authorisation address and the exchange of its code for an access token, stored
// nowhere. Each address carries a fresh `state` and PKCE challenge; a redirect counts only with
// that `state`, and the exchange sends the matching verifier.
class AzureManagementSignIn {
public:
    explicit AzureManagementSignIn(QString redirectUri) : redirectUri_(std::move(redirectUri)) {}

    QString impersonationAuthUrl(const TenantInfo& connection);
    // The code of a redirect that carries the `state` of the last address; otherwise nothing.
    std::optional<QString> codeFromRedirect(const QUrl& redirect) const;
    // POST to `tokenEndpoint` with the verifier of the last address (used up by it); the
    // answer's "access_token". Throws when the answer is no JSON or has no such text.
    QCoro::Task<QString> exchange(QString code, QString tokenEndpoint, QString clientId,
                                  QString scope);
    // The same exchange for an address drawn elsewhere: its verifier (none: no verifier) and
    // its redirect address (none: this object's).
    QCoro::Task<QString> exchangeWith(QString code, QString tokenEndpoint, QString clientId,
                                      QString scope, std::optional<QString> verifier,
                                      std::optional<QString> redirectUri = std::nullopt) const;

    // The Azure management interface's impersonation scope.
    static QString impersonationScope();

private:
    QList<QPair<QString, QString>> fields(const QString& code, const QString& clientId,
                                          const QString& scope,
                                          const std::optional<QString>& verifier,
                                          const QString& redirectUri) const;

    QString redirectUri_;
    std::optional<QString> state_;
    std::optional<PkcePair> pkce_;
};

}  // namespace corvanta
