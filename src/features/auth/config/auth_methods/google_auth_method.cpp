/*
 * Signs a user in to Google with an authorisation code and turns the token answer into a
 * connection record. An interactive sign-in starts in address(), which begins a new state and PKCE
 * pair and remembers the redirect address; codeLogin() reads the verifier and that address back,
 * so both steps belong on the same object in this order. runWebFlow() takes both steps itself
 * through a local listener, while authUrl() leaves it to the caller to bring the code. The JSON
 * answer then goes to saveTokenModel(), which fetches the profile that identifies the account.
 * Refreshes use only the configuration and settings.
 */
#include "features/auth/config/auth_methods/google_auth_method.h"

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/refresh_answer.h"
#include "features/auth/config/auth_methods/system_browser_sign_in.h"
#include "utils/auth/client/http_client.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

using googleFormFields = QList<QPair<QString, QString>>;

// Takes the list by value and returns it extended, so the callers can build a form without a
// braced list. Fields keep the order of the calls, and a repeated name would be sent twice.
googleFormFields googleFormField(googleFormFields fields, const char* name, const QString& value) {
    fields.append({QString::fromLatin1(name), value});
    return fields;
}

// Looks at the body alone, not at the status: an error object such as {"error":"invalid_grant"}
// passes and fails later on its missing fields, while "[1]" or an HTML page throws here.
json googleDecodeObject(const QByteArray& body) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) throw AuthAnswerError("The answer is no JSON object");
    return std::move(*parsed);
}

// One query value, every reserved character escaped (a "+" stays a plus, not a blank).
QString googleQueryValue(const QString& value) {
    // The escaped text is pure ASCII, so the Latin-1 conversion loses nothing: "a+b@x" becomes
    // "a%2Bb%40x".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

// redirect_ can copy redirectUri because the class declares redirectUri first, and members are
// initialised in declaration order. Until address() runs, a code exchange therefore sends the
// address of the settings.
GooleAuthMethod::GooleAuthMethod(BaseAuthConfig config, SignInContext context)
    : AuthMethod(std::move(config), std::move(context)),
      redirectUri(authSetting(AuthSetting::redirectUri)),
      redirect_(redirectUri) {}

QString GooleAuthMethod::address(const std::optional<TenantInfo>& connection,
                                 const QString& redirect) {
    // Has to come first, as state_ and pkce_ are dereferenced below.
    startInteractiveSignIn();
    // Kept for codeFields(): OAuth requires the exchange to name the same redirect address as the
    // authorisation request.
    redirect_ = redirect;
    QString text = config_.authorizationEndpoint + QStringLiteral("?client_id=") +
                   googleQueryValue(config_.clientId) + QStringLiteral("&response_type=") +
                   googleQueryValue(responseType.join(QLatin1Char(' '))) +
                   QStringLiteral("&redirect_uri=") + googleQueryValue(redirect) +
                   QStringLiteral("&response_mode=") + googleQueryValue(responseMode) +
                   QStringLiteral("&scope=") + googleQueryValue(scopes());
    // Both branches ask for the same two things and differ only in their order, which the tests
    // compare as text.
    text += connection ? QStringLiteral("&prompt=consent&access_type=offline")
                       : QStringLiteral("&access_type=offline&prompt=consent");
    // Only the challenge, a hash of the verifier, travels through the browser; the verifier
    // follows in the token request.
    text += QStringLiteral("&state=") + googleQueryValue(*state_) +
            QStringLiteral("&code_challenge=") + googleQueryValue(pkce_->codeChallenge) +
            QStringLiteral("&code_challenge_method=S256");
    return text;
}

QCoro::Task<QString> GooleAuthMethod::authUrl(std::optional<TenantInfo> connection,
                                              std::optional<SharePointTenant>) {
    co_return address(connection, redirectUri);
}

// The form fields are built outside the coroutines: GCC 12 miscompiles braced lists of string
// literals inside a coroutine.
QList<QPair<QString, QString>> GooleAuthMethod::codeFields(const QString& code) const {
    googleFormFields f;
    f = googleFormField(f, "client_id", config_.clientId);
    f = googleFormField(f, "scope", scopes());
    f = googleFormField(f, "code", code);
    f = googleFormField(f, "redirect_uri", redirect_);
    f = googleFormField(f, "grant_type", QStringLiteral("authorization_code"));
    // Left out when no interactive sign-in has started on this object.
    if (pkce_) f = googleFormField(f, "code_verifier", pkce_->codeVerifier);
    if (config_.secret) f = googleFormField(f, "client_secret", *config_.secret);
    return f;
}

QList<QPair<QString, QString>> GooleAuthMethod::refreshFields(const QString& token) const {
    googleFormFields f;
    f = googleFormField(f, "client_id", config_.clientId);
    f = googleFormField(f, "scope", scopes());
    f = googleFormField(f, "refresh_token", token);
    // The address of the settings and not redirect_, since a refresh belongs to no running
    // sign-in.
    f = googleFormField(f, "redirect_uri", redirectUri);
    f = googleFormField(f, "grant_type", QStringLiteral("refresh_token"));
    if (config_.secret) f = googleFormField(f, "client_secret", *config_.secret);
    f = googleFormField(f, "access_type", QStringLiteral("offline"));
    return f;
}

QCoro::Task<json> GooleAuthMethod::codeLogin(QString code, std::optional<SharePointTenant>) {
    const auto fields = codeFields(code);
    HttpClient client;
    const HttpResponse response = co_await client.postForm(QUrl(config_.tokenEndpoint), fields);
    co_return googleDecodeObject(response.body);
}

QCoro::Task<AuthInfo> GooleAuthMethod::saveTokenModel(json answer) {
    // The token and its lifetime are checked before the profile request, so an error answer fails
    // without a call to the API.
    const QString accessToken = requiredText(answer, "access_token");
    if (!answer.contains("expires_in") || answer["expires_in"].is_null())
        throw AuthAnswerError("The token answer has no \"expires_in\"");
    const int lifetime = tokenLifetimeSeconds(answer);
    // Counted before the profile request, so the time that request takes does not lengthen the
    // recorded lifetime.
    const QDateTime expiry = context_.clock.now().toLocalTime().addSecs(lifetime);
    QString base = authSetting(AuthSetting::googleApi);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    HttpClient client;
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + accessToken.toUtf8()});
    const HttpResponse response =
        co_await client.get(QUrl(base + QStringLiteral("/oauth2/v1/userinfo?alt=json")), headers);
    const json profile = googleDecodeObject(response.body);
    // All three are required: a profile without one of them throws, and no partly filled record
    // results.
    const QString id = requiredText(profile, "id");
    const QString name = requiredText(profile, "name");
    const QString email = requiredText(profile, "email");
    logger().d(QStringLiteral("Expiry of token for %1 in %2m -> %3")
                   .arg(id, QString::number(lifetime / 60.0), expiry.toString(Qt::ISODateWithMs)));
    TenantInfo tenant;
    tenant.tenantId = id;
    tenant.displayName = name;
    tenant.login = email;
    tenant.isPrimary = isPrimary();
    tenant.key = config_.key;
    tenant.authConfig = config_;
    // Google sends a refresh token with the first exchange only; the stored one stays in use.
    co_return AuthInfo{tenant, expiry, accessToken, optionalText(answer, "refresh_token")};
}

QCoro::Task<RefreshInfo> GooleAuthMethod::refreshToken(HttpClient* client, QString refreshToken) {
    // The client belongs to the caller and must stay alive until this task has finished.
    const HttpResponse response =
        co_await client->postForm(QUrl(config_.tokenEndpoint), refreshFields(refreshToken));
    co_return refreshInfoOf(response);
}

QCoro::Task<json> GooleAuthMethod::runWebFlow(std::optional<QString>, QString) {
    SystemBrowserSignIn browser(context_.openBrowser);
    // The listener must be running before the address is built, because its own address is the
    // redirect address sent to Google.
    const QString listener = co_await browser.listen(webRedirectUri);
    const QUrl callback =
        co_await browser.authenticate(QUrl(address(std::nullopt, listener), QUrl::StrictMode));
    // Empty also when the redirect carries a code but the wrong state.
    const auto code = codeFromRedirect(callback);
    if (!code) throw AuthAnswerError("The sign-in redirect carries no code for this sign-in");
    co_return co_await codeLogin(*code, std::nullopt);
}

// The account has a single library, so the account id serves as library, site and tenant id, and
// no request is needed.
DocumentLibraryInfo GooleAuthMethod::getSingleTenantLibrary(const TenantInfo& connection) const {
    DocumentLibraryInfo info;
    info.lib.id = connection.tenantId;
    info.lib.name = QStringLiteral("My Drive");
    info.site.id = connection.tenantId;
    info.site.displayName = connection.login;
    info.tenantId = connection.tenantId;
    return info;
}

}  // namespace corvanta
