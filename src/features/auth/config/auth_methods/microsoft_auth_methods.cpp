/*
 * Runs authorisation-code sign-in on the Microsoft identity platform and turns the answers into
 * AuthInfo records. There are two routes: authUrl builds an address whose redirect code goes to
 * codeLogin, while runWebFlow opens the system browser, waits on a local listener and exchanges
 * the code itself. The resulting JSON goes to saveTokenModel, which identifies the user from token
 * claims for SharePoint and from a Graph profile request for OneDrive. Both routes keep state_ and
 * pkce_ in the object: they are set before an address is built and must still hold the same values
 * when the code comes back.
 */
#include "features/auth/config/auth_methods/microsoft_auth_methods.h"

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/refresh_answer.h"
#include "features/auth/config/auth_methods/system_browser_sign_in.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/jwt.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// `path` must begin with a slash. Slashes at the end of the configured base are cut off first, so
// a base ending in "//" and the path "/v1.0/me" still join with a single one.
QString graphAddress(const char* path) {
    QString base = authSetting(AuthSetting::microsoftGraph);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QString::fromLatin1(path);
}

// An array, a bare value or unreadable text ends in AuthAnswerError, so callers may look up
// members without testing the kind again.
json decodeObject(const QByteArray& body) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) throw AuthAnswerError("The answer is no JSON object");
    return std::move(*parsed);
}

using FormFields = QList<QPair<QString, QString>>;

// The list is taken by value and returned extended, so the caller has to assign the result; a call
// whose result is dropped adds nothing.
FormFields formField(FormFields fields, const char* name, const QString& value) {
    fields.append({QString::fromLatin1(name), value});
    return fields;
}

QHash<QString, QString> tokenPair(const json& answer) {
    QHash<QString, QString> pair;
    pair.insert(QStringLiteral("access_token"), requiredText(answer, "access_token"));
    pair.insert(QStringLiteral("refresh_token"), requiredText(answer, "refresh_token"));
    return pair;
}

// Puts the pair back under the member names that saveTokenModel reads. QHash::value gives an empty
// string for a missing key, so tokenPair has to have filled both.
json tokenAnswer(const QHash<QString, QString>& tokens) {
    json answer = json::object();
    answer["access_token"] = tokens.value(QStringLiteral("access_token")).toStdString();
    answer["refresh_token"] = tokens.value(QStringLiteral("refresh_token")).toStdString();
    return answer;
}

}  // namespace

// The form fields are built outside the coroutines: GCC 12 miscompiles braced lists of string
// literals inside a coroutine.
QList<QPair<QString, QString>> MicrosoftAuthMethod::codeFields(const QString& code) const {
    FormFields f;
    f = formField(f, "client_id", config_.clientId);
    f = formField(f, "scope", scopes());
    f = formField(f, "code", code);
    f = formField(f, "redirect_uri", redirectUri);
    f = formField(f, "grant_type", QStringLiteral("authorization_code"));
    // The verifier must belong to the challenge sent with the sign-in address, otherwise the token
    // endpoint refuses the code.
    if (pkce_) f = formField(f, "code_verifier", pkce_->codeVerifier);
    // Without a configured secret the field is left out altogether, not sent empty.
    if (config_.secret) f = formField(f, "client_secret", *config_.secret);
    return f;
}

// A renewal belongs to no single sign-in, so neither a code nor a PKCE verifier goes along.
QList<QPair<QString, QString>> MicrosoftAuthMethod::refreshFields(const QString& token) const {
    FormFields f;
    f = formField(f, "client_id", config_.clientId);
    f = formField(f, "scope", scopes());
    f = formField(f, "refresh_token", token);
    f = formField(f, "redirect_uri", redirectUri);
    f = formField(f, "grant_type", QStringLiteral("refresh_token"));
    return f;
}

// Needs state_, pkce_ and webRedirect_ to be set: the first two are dereferenced without a test,
// and an unset redirect would go out empty. runWebFlow fills all three beforehand.
QList<QPair<QString, QString>> MicrosoftAuthMethod::webFlowQuery(
    const std::optional<QString>& loginHint) const {
    FormFields f;
    f = formField(f, "response_type", QStringLiteral("code"));
    f = formField(f, "client_id", config_.clientId);
    f = formField(f, "redirect_uri", webRedirect_);
    f = formField(f, "scope", scopes());
    // The field is sent even without a hint, then with an empty value.
    f = formField(f, "login_hint", loginHint.value_or(QString()));
    f = formField(f, "response_mode", QStringLiteral("query"));
    f = formField(f, "prompt", QStringLiteral("login"));
    f = formField(f, "state", *state_);
    f = formField(f, "code_challenge", pkce_->codeChallenge);
    f = formField(f, "code_challenge_method", QStringLiteral("S256"));
    return f;
}

QList<QPair<QString, QString>> MicrosoftAuthMethod::exchangeFields(const QString& code,
                                                                   const QString& verifier) const {
    FormFields f;
    f = formField(f, "grant_type", QStringLiteral("authorization_code"));
    f = formField(f, "client_id", config_.clientId);
    f = formField(f, "code", code);
    // OAuth requires the same redirect address here as in the authorisation request, so the
    // listener's address from webFlowQuery is repeated. The bare path is used only while no
    // listener address is recorded.
    f = formField(f, "redirect_uri", webRedirect_.isEmpty() ? webRedirectUri : webRedirect_);
    f = formField(f, "code_verifier", verifier);
    f = formField(f, "scope", scopes());
    return f;
}

MicrosoftAuthMethod::MicrosoftAuthMethod(BaseAuthConfig config, SignInContext context)
    : AuthMethod(std::move(config), std::move(context)),
      redirectUri(authSetting(AuthSetting::redirectUri)) {}

QString MicrosoftAuthMethod::encodedAuthUrl(const std::optional<TenantInfo>& connection,
                                            const std::optional<SharePointTenant>& guestTenant) {
    // Has to come first, because state_ and pkce_ are read further down. Each call starts a new
    // sign-in, so an address built earlier no longer matches the stored values.
    startInteractiveSignIn();
    QString text = config_.authorizationEndpoint + QStringLiteral("?client_id=") +
                   config_.clientId + QStringLiteral("&response_type=") +
                   responseType.join(QLatin1Char(' ')) + QStringLiteral("&redirect_uri=") +
                   redirectUri + QStringLiteral("&response_mode=") + responseMode +
                   QStringLiteral("&scope=") + scopes();
    // A known connection takes precedence over a guest tenant, and either one asks for a fresh
    // login: the login "ann" gives "&prompt=login&login_hint=ann". With neither, the user chooses
    // an account through "&prompt=select_account".
    if (connection)
        text += QStringLiteral("&prompt=login&login_hint=") + connection->login;
    else if (guestTenant)
        text += QStringLiteral("&prompt=login&login_hint=") + guestTenant->upn.value_or(QString());
    else
        text += QStringLiteral("&prompt=") + prompt;
    text += QStringLiteral("&state=") + *state_ + QStringLiteral("&code_challenge=") +
            pkce_->codeChallenge + QStringLiteral("&code_challenge_method=S256");
    // The parts above were joined without encoding, so it is done here for the whole address at
    // once.
    return encodeWholeAddress(text);
}

QCoro::Task<QString> SharePointAuthMethod::authUrl(std::optional<TenantInfo> connection,
                                                   std::optional<SharePointTenant> guestTenant) {
    QString address = encodedAuthUrl(connection, guestTenant);
    const QString common = QStringLiteral("common");
    // Replaces the first "common" only, because the word may turn up again later, for instance in
    // a login hint. With an endpoint on the common tenant, "/common/oauth2" becomes "/t1/oauth2"
    // for tenant "t1".
    const qsizetype at = address.indexOf(common);
    if (at >= 0) {
        // The same precedence as in encodedAuthUrl, so the tenant and the login hint come from the
        // same source.
        if (connection)
            address.replace(at, common.size(), connection->tenantId);
        else if (guestTenant)
            address.replace(at, common.size(), guestTenant->tenantId);
    }
    co_return address;
}

QCoro::Task<QString> OneDrivePersonalAuthMethod::authUrl(std::optional<TenantInfo> connection,
                                                         std::optional<SharePointTenant>) {
    // The guest tenant is ignored and not passed on, so it can't add a login hint, and the tenant
    // in the configured endpoint stays.
    co_return encodedAuthUrl(connection, std::nullopt);
}

QCoro::Task<json> MicrosoftAuthMethod::codeLogin(QString code,
                                                 std::optional<SharePointTenant> guestTenant) {
    QString tokenAddress = config_.tokenEndpoint;
    // authUrl sent a guest to their own tenant, so the code has to be redeemed there as well.
    // Without a guest tenant the configured endpoint is used unchanged.
    if (guestTenant) tokenAddress.replace(QStringLiteral("common"), guestTenant->tenantId);
    const auto fields = codeFields(code);
    HttpClient client;
    const HttpResponse response = co_await client.postForm(QUrl(tokenAddress), fields);
    co_return decodeObject(response.body);
}

void MicrosoftAuthMethod::logExpiry(const QString& id, int lifetime,
                                    const QDateTime& expiry) const {
    // `lifetime` is in seconds and logged in minutes: 3600 appears as "60m", 90 as "1.5m".
    logger().d(QStringLiteral("Expiry of token for %1 in %2m -> %3")
                   .arg(id, QString::number(lifetime / 60.0), expiry.toString(Qt::ISODateWithMs)));
}

// The common end of both saveTokenModel variants, which differ in where the id, name and login
// come from. For OneDrive, `tenantId` is the id of the user's profile.
AuthInfo MicrosoftAuthMethod::makeAuthInfo(const QString& tenantId, const QString& displayName,
                                           const QString& login, const QDateTime& expiry,
                                           const QString& accessToken,
                                           const QString& refreshToken) const {
    TenantInfo tenant;
    tenant.tenantId = tenantId;
    tenant.displayName = displayName;
    tenant.login = login;
    tenant.isPrimary = isPrimary();
    tenant.key = config_.key;
    tenant.authConfig = config_;
    return AuthInfo{tenant, expiry, accessToken, refreshToken};
}

MicrosoftAuthMethod::TokenClaims MicrosoftAuthMethod::readTokenClaims(const json& answer) const {
    TokenClaims read;
    read.accessToken = requiredText(answer, "access_token");
    const auto idToken = optionalText(answer, "id_token");
    read.lifetime = tokenLifetimeSeconds(answer);
    // Counted from the moment the answer is read: with a lifetime of 3600, an answer read at 10:00
    // expires at 11:00.
    read.expiry = context_.clock.now().toLocalTime().addSecs(read.lifetime);
    const bool useIdToken = config_.isIdTokenSupported.value_or(false);
    // An unset flag counts as false; the claims are then read from the access token, and a missing
    // identity token does not matter.
    if (useIdToken && !idToken) throw AuthAnswerError("The answer has no identity token");
    try {
        read.claims = readJwtClaims(useIdToken ? *idToken : read.accessToken);
    } catch (const std::invalid_argument& e) {
        // An undecodable token is reported as AuthAnswerError, so callers meet the same type as
        // for other faulty answers.
        throw AuthAnswerError(e.what());
    }
    return read;
}

QCoro::Task<AuthInfo> SharePointAuthMethod::saveTokenModel(json answer) {
    const TokenClaims read = readTokenClaims(answer);
    const QString& accessToken = read.accessToken;
    const int lifetime = read.lifetime;
    const QDateTime& expiry = read.expiry;
    const json& claims = read.claims;
    const QString tenantId = requiredText(claims, "tid");
    logExpiry(tenantId, lifetime, expiry);
    const QString refreshToken = requiredText(answer, "refresh_token");
    const auto displayName = claimText(claims, config_.userDisplayNameTokenProperty);
    // The claim must also be a JSON string, so a number is refused as a name. The test of
    // `displayName` has to stay in front, because operator[] on a const json must not meet a
    // missing key.
    if (!displayName || !claims[config_.userDisplayNameTokenProperty.toStdString()].is_string())
        throw AuthAnswerError("The token has no display name");
    auto login = claimText(claims, config_.userIdTokenPropertyName);
    // unique_name is consulted only when the configured login claim gives nothing.
    if (!login) login = claimText(claims, QStringLiteral("unique_name"));
    if (!login) throw AuthAnswerError("The token has no login");
    co_return makeAuthInfo(tenantId, *displayName, *login, expiry, accessToken, refreshToken);
}

QCoro::Task<AuthInfo> OneDrivePersonalAuthMethod::saveTokenModel(json answer) {
    const QString accessToken = requiredText(answer, "access_token");
    const int lifetime = tokenLifetimeSeconds(answer);
    // Worked out before the profile request, so time spent waiting for Graph does not push the
    // expiry back.
    const QDateTime expiry = context_.clock.now().toLocalTime().addSecs(lifetime);
    HttpClient client;
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + accessToken.toUtf8()});
    const HttpResponse response = co_await client.get(QUrl(graphAddress("/v1.0/me")), headers);
    const json profile = decodeObject(response.body);
    const QString id = requiredText(profile, "id");
    const QString displayName = requiredText(profile, "displayName");
    const QString login = requiredText(profile, "userPrincipalName");
    logExpiry(id, lifetime, expiry);
    const QString refreshToken = requiredText(answer, "refresh_token");
    co_return makeAuthInfo(id, displayName, login, expiry, accessToken, refreshToken);
}

// The client belongs to the caller and must live until the task has finished.
QCoro::Task<RefreshInfo> MicrosoftAuthMethod::refreshToken(HttpClient* client,
                                                           QString refreshToken) {
    const HttpResponse response =
        co_await client->postForm(QUrl(config_.tokenEndpoint), refreshFields(refreshToken));
    co_return refreshInfoOf(response);
}

QCoro::Task<json> MicrosoftAuthMethod::runWebFlow(std::optional<QString> loginHint, QString) {
    SystemBrowserSignIn browser(context_.openBrowser);
    // The listener has to run before the address is built, because the address it reports becomes
    // the redirect_uri in both the sign-in and the token request.
    const QString listener = co_await browser.listen(webRedirectUri);
    webRedirect_ = listener;
    // New values for this run; both must be in place before webFlowQuery reads them.
    state_ = generateOAuthState();
    pkce_ = corvanta::generatePkceCodes();
    QString base = authSetting(AuthSetting::microsoftIdentity);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // formBody encodes the fields, and fromEncoded below takes the text as already encoded, so
    // nothing is encoded twice.
    const QByteArray query = HttpClient::formBody(webFlowQuery(loginHint));
    const QUrl address = QUrl::fromEncoded(
        (base + QStringLiteral("/common/oauth2/v2.0/authorize")).toUtf8() + '?' + query,
        QUrl::StrictMode);
    const QUrl callback = co_await browser.authenticate(address);
    const auto code = codeFromRedirect(callback);
    if (!code) throw AuthAnswerError("The sign-in redirect carries no code for this sign-in");
    const auto tokens = co_await exchangeCodeForToken(*code, pkce_->codeVerifier);
    co_return tokenAnswer(tokens);
}

QCoro::Task<QHash<QString, QString>> MicrosoftAuthMethod::exchangeCodeForToken(
    QString code, QString codeVerifier) {
    QString base = authSetting(AuthSetting::microsoftIdentity);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    HttpClient client;
    const HttpResponse response =
        co_await client.postForm(QUrl(base + QStringLiteral("/common/oauth2/v2.0/token")),
                                 exchangeFields(code, codeVerifier));
    // Any other status ends the exchange before the body is parsed, so an error answer never
    // reaches tokenPair.
    if (response.status != 200) throw AuthAnswerError("Failed to exchange code for token");
    const json answer = decodeObject(response.body);
    co_return tokenPair(answer);
}

// Makes no request: the entry is put together from the connection, so tenant "t1" with login "ann"
// gets the library id "t1/me/ann".
DocumentLibraryInfo MicrosoftAuthMethod::getSingleTenantLibrary(
    const TenantInfo& connection) const {
    DocumentLibraryInfo info;
    info.lib.id = connection.tenantId + QStringLiteral("/me/") + connection.login;
    info.lib.name = QStringLiteral("My files");
    info.site.id = connection.tenantId;
    info.site.displayName = connection.login;
    info.tenantId = connection.tenantId;
    return info;
}

}  // namespace corvanta
