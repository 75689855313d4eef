/*
 * Signs a user in to the individual-storage service either by OAuth with PKCE or by a user name
 * and password that the service's own server checks. On the OAuth path authUrl draws the state and
 * PKCE pair and builds the address, the inherited code exchange brings the token answer, and
 * saveTokenModel turns its claims into a connection record. On the password path basicLogin asks
 * the server, and saveBasicModel then builds the record without a request. Both records take their
 * tenant id from the configured host, so neither can be made without one.
 */
#include "features/auth/config/auth_methods/dorvik_auth_method.h"

#include "features/auth/config/auth_configs.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

using FormFields = QList<QPair<QString, QString>>;

// The list comes in by value and goes back one pair longer, so the order of the calls is the order
// of the fields. A repeated name is appended again, not replaced.
FormFields withField(FormFields fields, const char* name, const QString& value) {
    fields.append({QString::fromLatin1(name), value});
    return fields;
}

// The login claims in the order they are tried; the last one is required.
const char* const kLoginClaims[] = {"upn", "username", "unique_name", "preferred_username"};

}  // namespace

// The audience setting is read once, here: an object that already exists does not see a later
// change of it.
DorvikAuthMethod::DorvikAuthMethod(BaseAuthConfig config, SignInContext context)
    : MicrosoftAuthMethod(std::move(config), std::move(context)),
      audience(authSetting(AuthSetting::dorvikAudience)) {}

// A port stays part of the id: host "Store.Example:8443" gives "dorvikstore.example:8443".
// Lower-casing gives two spellings of one host the same id.
QString DorvikAuthMethod::tenantId() const {
    if (!config_.host || config_.host->isEmpty())
        throw AuthAnswerError("The individual-storage configuration has no host");
    return (QStringLiteral("dorvik") + *config_.host).toLower();
}

// The path must begin with a slash, because host and path are joined as they stand.
QUrl DorvikAuthMethod::serverAddress(const char* path) const {
    if (!config_.host || config_.host->isEmpty())
        throw AuthAnswerError("The individual-storage configuration has no host");
    return QUrl(QStringLiteral("https://") + *config_.host + QString::fromLatin1(path));
}

// Built outside the coroutine: GCC 12 mishandles braced lists of literals inside coroutines.
FormFields DorvikAuthMethod::authQuery(const std::optional<TenantInfo>& connection) const {
    // startInteractiveSignIn must have run before this: pkce_ and state_ are dereferenced below
    // without a test.
    FormFields f;
    f = withField(f, "response_type", QStringLiteral("code"));
    f = withField(f, "client_id", config_.clientId);
    f = withField(f, "redirect_uri", redirectUri);
    f = withField(f, "scope", scopes());
    if (connection) f = withField(f, "login_hint", connection->login);
    f = withField(f, "prompt", QStringLiteral("select_account"));
    f = withField(f, "response_mode", QStringLiteral("query"));
    f = withField(f, "audience", audience);
    f = withField(f, "code_challenge_method", QStringLiteral("S256"));
    f = withField(f, "code_challenge", pkce_->codeChallenge);
    // The sign-in page accepts only the redirect that carries this sign-in's own state.
    f = withField(f, "state", *state_);
    return f;
}

QCoro::Task<QString> DorvikAuthMethod::authUrl(std::optional<TenantInfo> connection,
                                               std::optional<SharePointTenant>) {
    // Has to come before authQuery, which reads the state and challenge drawn here. A second call
    // replaces them, so a redirect from an earlier address of this object no longer matches.
    startInteractiveSignIn();
    QUrl address(config_.authorizationEndpoint);
    address.setQuery(QString::fromLatin1(HttpClient::formBody(authQuery(connection))),
                     QUrl::StrictMode);
    co_return QString::fromUtf8(address.toEncoded());
}

QCoro::Task<AuthInfo> DorvikAuthMethod::saveTokenModel(json answer) {
    const TokenClaims read = readTokenClaims(answer);
    const QString& accessToken = read.accessToken;
    const int lifetime = read.lifetime;
    const QDateTime& expiry = read.expiry;
    const json& claims = read.claims;
    const QString tenant = tenantId();
    logExpiry(tenant, lifetime, expiry);
    const QString refreshToken = requiredText(answer, "refresh_token");
    const auto displayName = claimText(claims, config_.userDisplayNameTokenProperty);
    // claimText also returns non-text values as their JSON text, so a numeric name 42 would pass
    // as "42"; the second test refuses it.
    if (!displayName || !claims[config_.userDisplayNameTokenProperty.toStdString()].is_string())
        throw AuthAnswerError("The token has no display name");
    std::optional<QString> login;
    // The first claim present wins: with "upn" u@x and "preferred_username" p@x the login is u@x.
    // The guard keeps later claims from overwriting it.
    for (const char* claim : kLoginClaims)
        if (!login) login = claimText(claims, QString::fromLatin1(claim));
    if (!login) throw AuthAnswerError("The token has no login");
    co_return makeAuthInfo(tenant, *displayName, *login, expiry, accessToken, refreshToken);
}

// The prompt argument is not used; the audience is the one query field this service adds to the
// shared browser flow.
QCoro::Task<json> DorvikAuthMethod::runWebFlow(std::optional<QString> loginHint, QString) {
    QList<QPair<QString, QString>> extra;
    extra.append({QStringLiteral("audience"), audience});
    co_return co_await runPkceBrowserFlow(config_.authorizationEndpoint, config_.tokenEndpoint,
                                          std::move(extra), std::move(loginHint));
}

DocumentLibraryInfo DorvikAuthMethod::getSingleTenantLibrary(const TenantInfo&) const {
    unsupported("getSingleTenantLibrary");
}

QCoro::Task<bool> DorvikAuthMethod::basicLogin(QString user, QString password) {
    // Basic authentication splits at the first colon, so the password may contain colons itself.
    // The pair is turned into UTF-8 before the Base64 step.
    const QByteArray credential = (user + QLatin1Char(':') + password).toUtf8().toBase64();
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), QByteArray("Basic ") + credential});
    HttpClient client;
    const HttpResponse answer =
        co_await client.get(serverAddress("/dorvik/api/checklogin"), headers);
    if (answer.status == 200) co_return true;
    // A failing server says nothing about the credentials.
    if (answer.status >= 500 && answer.status <= 599) throw ServiceUnavailableError(answer.status);
    co_return false;
}

QCoro::Task<bool> DorvikAuthMethod::resetBasicPassword(QString email) {
    // The address is built inside the try block, so a configuration without a host also ends in
    // false and a log entry instead of an exception.
    try {
        HttpRequest request;
        request.method = "POST";
        request.url = serverAddress("/dorvik/api/ForgotPwd");
        json body = json::object();
        body["email"] = email.toStdString();
        request.body = QByteArray::fromStdString(body.dump());
        request.setHeader("Content-Type", "application/json");
        HttpClient client;
        const HttpResponse answer = co_await client.send(std::move(request));
        co_return answer.status == 200;
    } catch (const std::exception& error) {
        logger().d(QString::fromUtf8(error.what()));
    }
    co_return false;
}

// No password is checked here, so basicLogin must have returned true first. The user name serves
// as both login and display name.
QCoro::Task<TenantInfo> DorvikAuthMethod::saveBasicModel(QString user) {
    TenantInfo tenant;
    tenant.tenantId = tenantId();
    tenant.displayName = user;
    tenant.login = user;
    tenant.isPrimary = isPrimary();
    tenant.key = config_.key;
    tenant.authConfig = config_;
    co_return tenant;
}

}  // namespace corvanta
