/*
 * Signs a user in to a DRACOON server with the OAuth code flow and renews the tokens later.
 * authAddress draws the state and remembers the redirect, codeLogin exchanges the code with that
 * same redirect, and saveTokenModel asks the server whose token it is before it builds the
 * connection record. The code exchange and the refresh both authenticate the client with a Basic
 * header, so loadRegistrationSecret has to run before that header is made. The requests go to the
 * host of the configuration, which also serves as the tenant id.
 */
#include "features/auth/config/auth_methods/dracoon_auth_method.h"

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/system_browser_sign_in.h"
#include "utils/auth/client/http_client.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

using DracoonFormFields = QList<QPair<QString, QString>>;

// Returns the list with one more pair at its end, so the calls fix the order of the form fields.
DracoonFormFields dracoonField(DracoonFormFields fields, const char* name, const QString& value) {
    fields.append({QString::fromLatin1(name), value});
    return fields;
}

// Arrays, bare values and text that is not JSON throw, so callers can look up fields by name in
// what they get back.
json dracoonObject(const QByteArray& body) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) throw AuthAnswerError("The answer is no JSON object");
    return std::move(*parsed);
}

// One query parameter, its value escaped whole (a "+" in a login stays a plus).
QString dracoonQueryPair(const char* name, const QString& value) {
    return QLatin1Char('&') + QString::fromLatin1(name) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

DracoonAuthMethod::DracoonAuthMethod(BaseAuthConfig config, SignInContext context)
    : AuthMethod(std::move(config), std::move(context)) {}

// The addresses and the tenant id are built from this value, so a configuration without a host
// fails here, before a request is sent.
QString DracoonAuthMethod::host() const {
    if (!config_.host || config_.host->isEmpty())
        throw AuthAnswerError("The DRACOON connection has no server");
    return *config_.host;
}

// The path must begin with a slash. Strict parsing leaves a malformed host as an invalid address
// instead of repairing it.
QUrl DracoonAuthMethod::getUri(const QString& path) const {
    return QUrl(QStringLiteral("https://") + host() + path, QUrl::StrictMode);
}

// With a secret, "client-1" and "s" are joined to "client-1:s" and then encoded. Without one, the
// setting is encoded as it stands, so it has to hold the complete pair, colon included.
QByteArray DracoonAuthMethod::basicClientAuth() const {
    const QString credential = config_.secret
                                   ? config_.clientId + QLatin1Char(':') + *config_.secret
                                   : authSetting(AuthSetting::dracoonDefaultClientCredential);
    return "Basic " + credential.toUtf8().toBase64();
}

QCoro::Task<void> DracoonAuthMethod::loadRegistrationSecret() {
    // A secret already present wins and saves the lookup. When the lookup finds none, the field
    // stays empty and the default credential is used.
    if (config_.secret || !context_.registrationSecret) co_return;
    config_.secret = co_await context_.registrationSecret(host());
}

QString DracoonAuthMethod::authAddress(const std::optional<TenantInfo>& connection,
                                       const QString& redirect) {
    startInteractiveSignIn();
    // Kept for codeLogin, because OAuth expects the token request to repeat the redirect address
    // of the authorisation request.
    redirect_ = redirect;
    // Each pair begins with "&"; mid(1) cuts it from the first, so "&client_id=abc" follows the
    // question mark as "client_id=abc".
    QString address = getUri(QStringLiteral("/oauth/authorize")).toString(QUrl::FullyEncoded) +
                      QLatin1Char('?') + dracoonQueryPair("client_id", config_.clientId).mid(1) +
                      dracoonQueryPair("response_type", responseType.join(QLatin1Char(' '))) +
                      dracoonQueryPair("redirect_uri", redirect);
    // The response mode and the login hint are sent only when an existing connection signs in
    // again.
    if (connection) address += dracoonQueryPair("response_mode", responseMode);
    address += dracoonQueryPair("scope", scopes());
    if (connection) address += dracoonQueryPair("login_hint", connection->login);
    return address + dracoonQueryPair("state", *state_);
}

QCoro::Task<QString> DracoonAuthMethod::authUrl(std::optional<TenantInfo> connection,
                                                std::optional<SharePointTenant>) {
    co_return authAddress(connection, authSetting(AuthSetting::redirectUri));
}

// The form fields are built outside the coroutines: GCC 12 miscompiles braced lists of string
// literals inside a coroutine.
QList<QPair<QString, QString>> DracoonAuthMethod::codeFields(const QString& code,
                                                             const QString& redirect) const {
    DracoonFormFields f;
    f = dracoonField(f, "client_id", config_.clientId);
    f = dracoonField(f, "code", code);
    f = dracoonField(f, "redirect_uri", redirect);
    f = dracoonField(f, "grant_type", QStringLiteral("authorization_code"));
    return f;
}

QList<QPair<QString, QString>> DracoonAuthMethod::refreshFields(const QString& token) const {
    DracoonFormFields f;
    f = dracoonField(f, "client_id", config_.clientId);
    f = dracoonField(f, "refresh_token", token);
    f = dracoonField(f, "redirect_uri", authSetting(AuthSetting::redirectUri));
    f = dracoonField(f, "grant_type", QStringLiteral("refresh_token"));
    return f;
}

QCoro::Task<json> DracoonAuthMethod::codeLogin(QString code, std::optional<SharePointTenant>) {
    // The redirect is empty when this object has built no address; the configured one then stands
    // in.
    const QString redirect =
        redirect_.isEmpty() ? authSetting(AuthSetting::redirectUri) : redirect_;
    // Must finish before basicClientAuth is called, which would otherwise fall back to the default
    // credential.
    co_await loadRegistrationSecret();
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), basicClientAuth()});
    HttpClient client;
    const HttpResponse response = co_await client.postForm(getUri(QStringLiteral("/oauth/token")),
                                                           codeFields(code, redirect), headers);
    co_return dracoonObject(response.body);
}

QCoro::Task<AuthInfo> DracoonAuthMethod::saveTokenModel(json answer) {
    const QString accessToken = requiredText(answer, "access_token");
    // tokenLifetimeSeconds would take a missing lifetime as 3600, so absence and null are refused
    // before it is called.
    if (!answer.contains("expires_in") || answer["expires_in"].is_null())
        throw AuthAnswerError("The token answer has no \"expires_in\"");
    const int lifetime = tokenLifetimeSeconds(answer);
    // Counted from before the account request, so the time that request takes does not lengthen
    // the expiry.
    const QDateTime expiry = context_.clock.now().toLocalTime().addSecs(lifetime);
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + accessToken.toUtf8()});
    HttpClient client;
    // The user's name comes from the account endpoint, read with the new access token, and not
    // from the token answer.
    const HttpResponse response =
        co_await client.get(getUri(QStringLiteral("/api/v4/user/account")), headers);
    const json account = dracoonObject(response.body);
    const QString userName = requiredText(account, "userName");
    const QString refreshToken = requiredText(answer, "refresh_token");
    TenantInfo tenant;
    tenant.tenantId = host();
    tenant.displayName = userName;
    tenant.login = userName;
    tenant.isPrimary = isPrimary();
    tenant.key = config_.key;
    // The server's client secret stays out of the connection record and the workspace.
    BaseAuthConfig stored = config_;
    stored.secret.reset();
    tenant.authConfig = stored;
    co_return AuthInfo{tenant, expiry, accessToken, refreshToken};
}

// The request runs on the caller's client, which must not be null and must live until the task
// ends.
QCoro::Task<RefreshInfo> DracoonAuthMethod::refreshToken(HttpClient* client, QString token) {
    co_await loadRegistrationSecret();
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), basicClientAuth()});
    const HttpResponse response = co_await client->postForm(getUri(QStringLiteral("/oauth/token")),
                                                            refreshFields(token), headers);
    const int status = response.status;
    // A busy or slow server has not refused the token: try again later, stay signed in.
    if (status == 408 || status == 429)
        throw HttpTransportError(
            "The token endpoint answered with status " + std::to_string(status), 0, 0);
    if (status >= 400 && status <= 499)
        co_return RefreshInfo{std::nullopt, AuthLoginStatus::signOut};
    // What is left here is neither 200 nor 4xx, for example 500 or 302. It throws, so it is not
    // taken for a refusal of the token.
    if (status != 200)
        throw HttpTransportError(
            "The token endpoint answered with status " + std::to_string(status), 0, 0);
    co_return RefreshInfo{dracoonObject(response.body), AuthLoginStatus::ok};
}

// Neither argument is used. The listener has to start first, because the address it returns goes
// into the authorisation address as the redirect and later into the code exchange.
QCoro::Task<json> DracoonAuthMethod::runWebFlow(std::optional<QString>, QString) {
    SystemBrowserSignIn browser(context_.openBrowser);
    const QString listener = co_await browser.listen(webRedirectUri);
    const QUrl address(authAddress(std::nullopt, listener), QUrl::StrictMode);
    const QUrl callback = co_await browser.authenticate(address);
    // Compares the callback's state with the one authAddress drew just before, so a redirect from
    // another sign-in yields no code.
    const auto code = codeFromRedirect(callback);
    if (!code) throw AuthAnswerError("The sign-in redirect carries no code for this sign-in");
    co_return co_await codeLogin(*code, std::nullopt);
}

}  // namespace corvanta
