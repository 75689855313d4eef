/*
 * Builds the authorisation address for Azure management and trades the code it yields for an
 * access token. Drawing an address stores a fresh state and PKCE pair in the object; the redirect
 * check compares against that state, and the exchange takes the verifier out of that pair. The
 * order is therefore address, redirect, exchange, and drawing another address in between
 * invalidates the earlier one.
 */
#include "features/auth/cubit/azure_management_sign_in.h"

#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "utils/auth/client/http_client.h"
#include "utils/json.h"

namespace corvanta {

QString AzureManagementSignIn::impersonationScope() {
    return authSetting(AuthSetting::azureManagementResource) +
           QStringLiteral("/user_impersonation");
}

QString AzureManagementSignIn::impersonationAuthUrl(const TenantInfo& connection) {
    // Both values are replaced together, so a redirect that belongs to an earlier address no
    // longer matches.
    state_ = generateOAuthState();
    pkce_ = generatePkceCodes();
    // The configured base may end in slashes; they are cut so that the path does not begin with a
    // double one.
    QString base = authSetting(AuthSetting::microsoftIdentity);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString text = base + QStringLiteral("/common/oauth2/v2.0/authorize?client_id=") +
                         authSetting(AuthSetting::azureManagementClientId) +
                         QStringLiteral("&response_type=code&redirect_uri=") + redirectUri_ +
                         QStringLiteral("&response_mode=query&scope=") + impersonationScope() +
                         QStringLiteral("&prompt=login&login_hint=") + connection.login +
                         QStringLiteral("&state=") + *state_ + QStringLiteral("&code_challenge=") +
                         pkce_->codeChallenge + QStringLiteral("&code_challenge_method=S256");
    // The parts above are joined as plain text and encoded once here as a whole.
    return encodeWholeAddress(text);
}

std::optional<QString> AzureManagementSignIn::codeFromRedirect(const QUrl& redirect) const {
    return codeOfRedirect(redirect, state_);
}

QList<QPair<QString, QString>> AzureManagementSignIn::fields(const QString& code,
                                                             const QString& clientId,
                                                             const QString& scope,
                                                             const std::optional<QString>& verifier,
                                                             const QString& redirectUri) const {
    QList<QPair<QString, QString>> f;
    f.append({QStringLiteral("client_id"), clientId});
    f.append({QStringLiteral("scope"), scope});
    f.append({QStringLiteral("code"), code});
    f.append({QStringLiteral("redirect_uri"), redirectUri});
    f.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    // Without a verifier the field is left out, not sent empty.
    if (verifier) f.append({QStringLiteral("code_verifier"), *verifier});
    return f;
}

// The arguments are taken by value because a coroutine can outlive the caller's strings.
QCoro::Task<QString> AzureManagementSignIn::exchange(QString code, QString tokenEndpoint,
                                                     QString clientId, QString scope) {
    std::optional<QString> verifier;
    // Copied out before the pair is dropped. Both steps run before the first suspension, so a
    // second exchange started meanwhile finds no verifier.
    if (pkce_) verifier = pkce_->codeVerifier;
    // A verifier serves one exchange.
    pkce_.reset();
    co_return co_await exchangeWith(std::move(code), std::move(tokenEndpoint), std::move(clientId),
                                    std::move(scope), std::move(verifier));
}

QCoro::Task<QString> AzureManagementSignIn::exchangeWith(QString code, QString tokenEndpoint,
                                                         QString clientId, QString scope,
                                                         std::optional<QString> verifier,
                                                         std::optional<QString> redirectUri) const {
    // A redirect address given by the caller replaces this object's own, because the token request
    // has to repeat the address used for the authorisation.
    const auto form = fields(code, clientId, scope, verifier, redirectUri.value_or(redirectUri_));
    HttpClient client;
    const HttpResponse response = co_await client.postForm(QUrl(tokenEndpoint), form);
    const auto parsed = parseJson(response.body.toStdString());
    if (!parsed) throw AuthAnswerError("The token answer is no JSON");
    // An error object such as {"error":"invalid_grant"} parses as JSON but throws here, since it
    // has no access_token text.
    co_return requiredText(*parsed, "access_token");
}

}  // namespace corvanta
