/*
 * Signs in to Confluence, Zoho CRM and Budibase and turns their answers into tenant records. For
 * the first two, authUrl gives the sign-in address, codeLogin or runWebFlow fetches the token
 * answer, and saveTokenModel asks the service who the user is before it returns an AuthInfo. Their
 * refreshToken methods sort a renewal through refreshOutcome, and Zoho's also keeps the token it
 * used, which saveTokenModel can fall back on. Budibase works without tokens: basicLogin tries an
 * API key on a host, and saveBasicModel builds the record from the host alone.
 */
#include "features/auth/config/auth_methods/source_auth_methods.h"

#include <QDebug>

#include "features/auth/config/auth_configs.h"
#include "features/document_library/utils/web_source_apis.h"
#include "utils/auth/client/http_client.h"
#include "utils/clock.h"
#include "utils/connector_settings.h"
#include "utils/service_settings.h"

namespace corvanta {

namespace {

// Taken off each lifetime so that a token counts as expired five minutes early: one valid for 3600
// seconds is treated as good for 3300.
constexpr int kExpiryMarginSeconds = 300;
const char* const kNoUserInfo = "Failed to fetch user info";

json sourceObjectOf(const HttpResponse& answer) {
    // The final `false` turns parse exceptions off, so malformed text comes back as a discarded
    // value and gets the same AuthAnswerError as an array or a bare value.
    json body = json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(),
                            nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw AuthAnswerError("The service answered something that is not a JSON object");
    return body;
}

// A string comes back without its quotes and anything else as JSON text, so an id sent as the
// number 42 gives "42". Callers rule out null first, since it would turn into the word "null".
QString sourceTextOf(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// The authorisation endpoint with its query replaced by the code request's parameters and then
// `more`, blanks as "+".
QString sourceCodeAddress(const AuthMethod& method, const QString& redirectUri,
                          const QList<QPair<QString, QString>>& more) {
    QList<QPair<QString, QString>> fields{{QStringLiteral("response_type"), QStringLiteral("code")},
                                          {QStringLiteral("client_id"), method.config().clientId},
                                          {QStringLiteral("redirect_uri"), redirectUri},
                                          {QStringLiteral("scope"), method.scopes()}};
    // Nothing removes duplicates, so `more` must not repeat one of the four names above.
    fields.append(more);
    QUrl url(method.config().authorizationEndpoint);
    return url.toString(QUrl::RemoveQuery) + QLatin1Char('?') +
           QString::fromLatin1(HttpClient::formBody(fields));
}

HttpRequest sourceJsonPost(const QString& address, const json& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(address);
    request.setHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(body.dump());
    return request;
}

void logUserInfoFailure(const HttpResponse& answer) {
    qDebug().noquote() << QStringLiteral("Failed to load user info. Status code: ") +
                              QString::number(answer.status);
    // The whole body goes into the log, so this is meant for failed answers, not for ones that
    // carry tokens.
    qDebug().noquote() << QStringLiteral("Error body: ") + QString::fromUtf8(answer.body);
}

QString sourceServiceSetting(const char* key) {
    return ServiceSettings::instance().value(QString::fromLatin1(key));
}

QString sourceAuthority(const QString& address) {
    const QUrl url(address);
    // QUrl::port gives -1 when the address names no port, so a port appears only if it was written
    // out: "host" stays "host", while port 8443 gives "host:8443". Scheme and path are dropped.
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port())
                          : url.host();
}

AuthInfo sourceAuthInfo(const AuthMethod& method, const QString& tenantId, const QString& login,
                        const QDateTime& expiry, const QString& accessToken,
                        const std::optional<QString>& refreshToken) {
    TenantInfo tenant;
    tenant.tenantId = tenantId;
    // The callers fetch an e-mail address but no separate name, so the login serves as the display
    // name too.
    tenant.displayName = login;
    tenant.login = login;
    tenant.isPrimary = method.isPrimary();
    tenant.key = method.config().key;
    tenant.authConfig = method.config();
    return AuthInfo{tenant, expiry, accessToken, refreshToken};
}

}  // namespace

RefreshInfo refreshOutcome(const HttpResponse& answer) {
    // A 400 or 401 means that the refresh token is no longer accepted. 408 and 429 are left out
    // because the same token may work later; they throw below, as a 503 does.
    const bool refused = answer.status >= 400 && answer.status <= 499 && answer.status != 408 &&
                         answer.status != 429;
    if (refused) return RefreshInfo{std::nullopt, AuthLoginStatus::signOut};
    // Other success codes throw as well: a 204, for example, has no answer to read.
    if (answer.status != 200)
        throw HttpTransportError(
            "The token endpoint answered with status " + std::to_string(answer.status), 0, 0);
    return RefreshInfo{sourceObjectOf(answer), AuthLoginStatus::ok};
}

// ---- Confluence ----

ConfluenceAuthMethod::ConfluenceAuthMethod(BaseAuthConfig config, SignInContext context)
    : AuthMethod(std::move(config), std::move(context)),
      redirectUri(authSetting(AuthSetting::redirectUri)),
      audience(sourceAuthority(sourceServiceSetting(ConnectorSetting::atlassianApi))),
      // Random rather than time-based: a state that can be guessed does not protect the redirect.
      state(generateOAuthState()) {
    // Gives the base class the same value that authUrl sends. It is made once for each object, so
    // repeated authUrl calls carry the same state, whereas Zoho starts a new sign-in on each call.
    state_ = state;
}

QCoro::Task<QString> ConfluenceAuthMethod::authUrl(std::optional<TenantInfo>,
                                                   std::optional<SharePointTenant>) {
    // `audience` names the API that the token is meant for; fetchUserInfo later sends its request
    // to that same host.
    co_return sourceCodeAddress(*this, redirectUri,
                                {{QStringLiteral("audience"), audience},
                                 {QStringLiteral("state"), state},
                                 {QStringLiteral("prompt"), QStringLiteral("select_account")}});
}

QCoro::Task<json> ConfluenceAuthMethod::runWebFlow(std::optional<QString> loginHint, QString) {
    // Both endpoints come from the configuration, and the prompt argument has no effect.
    co_return co_await runPkceBrowserFlow(config_.authorizationEndpoint, config_.tokenEndpoint, {},
                                          std::move(loginHint));
}

QCoro::Task<json> ConfluenceAuthMethod::codeLogin(QString code, std::optional<SharePointTenant>) {
    HttpClient client;
    co_return sourceObjectOf(co_await client.send(codeRequest(code)));
}

HttpRequest ConfluenceAuthMethod::codeRequest(const QString& code) const {
    json body{{"client_id", config_.clientId.toStdString()},
              {"code", code.toStdString()},
              {"redirect_uri", redirectUri.toStdString()},
              {"grant_type", "authorization_code"},
              {"scope", scopes().toStdString()}};
    // Without a configured secret the member is absent from the body, whereas refreshRequest sends
    // it as null.
    if (config_.clientSecret) body["client_secret"] = config_.clientSecret->toStdString();
    return sourceJsonPost(config_.tokenEndpoint, body);
}

HttpRequest ConfluenceAuthMethod::refreshRequest(const QString& refreshToken) const {
    const json body{
        {"client_id", config_.clientId.toStdString()},
        {"scope", scopes().toStdString()},
        {"refresh_token", refreshToken.toStdString()},
        {"client_secret",
         config_.clientSecret ? json(config_.clientSecret->toStdString()) : json(nullptr)},
        {"redirect_uri", redirectUri.toStdString()},
        {"grant_type", "refresh_token"}};
    return sourceJsonPost(config_.tokenEndpoint, body);
}

QCoro::Task<AuthInfo> ConfluenceAuthMethod::saveTokenModel(json answer) {
    const QString accessToken = requiredText(answer, "access_token");
    const int lifetime = tokenLifetimeSeconds(answer);
    // The margin is already taken off here: a token with a lifetime of 3600 seconds, read at
    // 10:00, is stored with expiry 10:55.
    const QDateTime expiry =
        context_.clock.now().toLocalTime().addSecs(lifetime - kExpiryMarginSeconds);
    // The configured site becomes the tenant id, as neither the token answer nor the user request
    // supplies one. Without it the method stops before any request is made.
    if (!config_.host || config_.host->isEmpty())
        throw AuthAnswerError("The Confluence configuration has no site");
    const QString host = *config_.host;
    // The log shows the full lifetime next to the shortened expiry, so "60m" stands beside a time
    // 55 minutes ahead.
    qDebug().noquote() << QStringLiteral("Expiry of token for %1 in %2m -> %3")
                              .arg(host, QString::number(lifetime / 60.0),
                                   expiry.toString(Qt::ISODateWithMs));
    // Required before the user request, so an incomplete answer fails without a further round
    // trip.
    const QString refreshToken = requiredText(answer, "refresh_token");
    const auto email = co_await fetchUserInfo(accessToken);
    if (!email) throw AuthAnswerError(kNoUserInfo);
    co_return sourceAuthInfo(*this, host, *email, expiry, accessToken, refreshToken);
}

// Failures in here, whether a bad status, a transport error or a missing e-mail, become an empty
// result instead of an exception. saveTokenModel turns that into a single AuthAnswerError.
QCoro::Task<std::optional<QString>> ConfluenceAuthMethod::fetchUserInfo(QString token) {
    try {
        HttpClient client;
        const HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()},
                                  {"Accept", "application/json"}};
        const HttpResponse answer = co_await client.get(
            QUrl(QStringLiteral("https://") + audience + QStringLiteral("/me")), headers);
        if (answer.status != 200) {
            logUserInfoFailure(answer);
            co_return std::nullopt;
        }
        const json body = sourceObjectOf(answer);
        const auto email = body.find("email");
        // A null e-mail counts as missing; sourceTextOf would otherwise make the login "null".
        if (email == body.end() || email->is_null()) co_return std::nullopt;
        co_return sourceTextOf(*email);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("An error occurred: ") + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<RefreshInfo> ConfluenceAuthMethod::refreshToken(HttpClient* client,
                                                            QString refreshToken) {
    co_return refreshOutcome(co_await client->send(refreshRequest(refreshToken)));
}

// ---- Zoho CRM ----

ZohoAuthMethod::ZohoAuthMethod(BaseAuthConfig config, SignInContext context)
    : AuthMethod(std::move(config), std::move(context)),
      redirectUri(authSetting(AuthSetting::redirectUri)),
      apiBaseUrl(serviceRoot(sourceServiceSetting(ConnectorSetting::zohoCrm)).toString()) {}

QCoro::Task<QString> ZohoAuthMethod::authUrl(std::optional<TenantInfo>,
                                             std::optional<SharePointTenant>) {
    // The sign-in page takes only the redirect that carries this sign-in's own state.
    startInteractiveSignIn();
    // `offline` asks for a refresh token along with the access token. saveTokenModel needs it on a
    // first sign-in, when refreshToken_ may hold nothing to fall back on.
    co_return sourceCodeAddress(*this, redirectUri,
                                {{QStringLiteral("access_type"), QStringLiteral("offline")},
                                 {QStringLiteral("state"), *state_}});
}

QCoro::Task<json> ZohoAuthMethod::runWebFlow(std::optional<QString> loginHint, QString) {
    co_return co_await runPkceBrowserFlow(config_.authorizationEndpoint, config_.tokenEndpoint, {},
                                          std::move(loginHint));
}

QCoro::Task<json> ZohoAuthMethod::codeLogin(QString code, std::optional<SharePointTenant>) {
    // Tested before the request is built, because codeRequest would put an empty text in place of
    // a missing secret.
    if (!config_.clientSecret) throw AuthAnswerError("The Zoho configuration has no client secret");
    HttpClient client;
    co_return sourceObjectOf(co_await client.send(codeRequest(code)));
}

HttpRequest ZohoAuthMethod::codeRequest(const QString& code) const {
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("client_id"), config_.clientId},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("client_secret"), config_.clientSecret.value_or(QString())}};
    // A multipart body of plain fields, written out so the client can send it again.
    const QByteArray boundary = "----corvanta" + generateOAuthState().toLatin1();
    // The boundary has a random part so that it is very unlikely to occur inside a value, which
    // would split the body in the wrong place.
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Each part is a boundary line, a header, a blank line and the value. Names and values are
        // written as they are, so a name must not contain quotes or line breaks.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() +
                "\"\r\n\r\n" + value.toUtf8() + "\r\n";
    }
    // The two dashes after the boundary mark the end of the body; without them the last part
    // counts as unfinished.
    body += "--" + boundary + "--\r\n";
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(config_.tokenEndpoint);
    // The header gives the boundary without the two dashes that precede it in the body, as the
    // multipart format requires.
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = body;
    return request;
}

QCoro::Task<AuthInfo> ZohoAuthMethod::saveTokenModel(json answer) {
    const QString accessToken = requiredText(answer, "access_token");
    const int lifetime = tokenLifetimeSeconds(answer);
    const QDateTime expiry =
        context_.clock.now().toLocalTime().addSecs(lifetime - kExpiryMarginSeconds);
    std::optional<QString> refreshToken = optionalText(answer, "refresh_token");
    // A renewal answer may carry no refresh token. The one that refreshToken last used with
    // success then takes its place, which works only if both calls are made on the same object.
    if (!refreshToken) refreshToken = refreshToken_;
    if (!refreshToken) throw AuthAnswerError("The answer has no refresh token");
    // Two requests, one after the other: the current user's e-mail becomes the login and the
    // organisation's id becomes the tenant id.
    const auto email = co_await fetchFirst(
        accessToken, QStringLiteral("crm/v2/users?type=CurrentUser"), "users", "email");
    const auto organisation =
        co_await fetchFirst(accessToken, QStringLiteral("crm/v2/org"), "org", "id");
    // Tested after both requests, so the second is sent even if the first gave nothing.
    if (!email || !organisation) throw AuthAnswerError(kNoUserInfo);
    co_return sourceAuthInfo(*this, *organisation, *email, expiry, accessToken, refreshToken);
}

// Gives `member` of the first entry in the array `list`: with "org" and "id", the answer
// {"org":[{"id":7}]} yields "7". The two pointers are used after the request has suspended the
// coroutine, so they must outlive the task, as string literals do.
QCoro::Task<std::optional<QString>> ZohoAuthMethod::fetchFirst(QString token, QString path,
                                                               const char* list,
                                                               const char* member) {
    try {
        HttpClient client;
        const HttpHeaders headers{{"Authorization", "Zoho-oauthtoken " + token.toUtf8()},
                                  {"Accept", "application/json"}};
        // The paths passed in have no leading slash, so apiBaseUrl has to end in one.
        const HttpResponse answer = co_await client.get(QUrl(apiBaseUrl + path), headers);
        if (answer.status != 200) {
            logUserInfoFailure(answer);
            co_return std::nullopt;
        }
        const json body = sourceObjectOf(answer);
        const auto entries = body.find(list);
        // An empty array has to be refused here, because front() must not be called on it.
        if (entries == body.end() || !entries->is_array() || entries->empty())
            throw AuthAnswerError(std::string("The answer has no ") + list);
        const json& first = entries->front();
        // An entry that is not an object is set to end() as well, so the test below covers it
        // together with a missing member.
        const auto value = first.is_object() ? first.find(member) : first.end();
        if (value == first.end() || value->is_null())
            throw AuthAnswerError(std::string("The first entry has no ") + member);
        co_return sourceTextOf(*value);
    } catch (const std::exception& e) {
        // The AuthAnswerErrors thrown above land here too: the caller sees an empty result, and
        // the reason is found only in the log.
        qDebug().noquote() << QStringLiteral("An error occurred: ") + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<RefreshInfo> ZohoAuthMethod::refreshToken(HttpClient* client, QString refreshToken) {
    const QString used = refreshToken;
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("refresh_token"), used},
        {QStringLiteral("client_id"), config_.clientId},
        {QStringLiteral("client_secret"), config_.clientSecret.value_or(QString())},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("access_type"), QStringLiteral("offline")}};
    const RefreshInfo outcome =
        refreshOutcome(co_await client->postForm(QUrl(config_.tokenEndpoint), fields));
    // Reached only if the request did not throw, and stored only on success, so a refused token
    // never becomes the fallback in saveTokenModel.
    if (outcome.status == AuthLoginStatus::ok) refreshToken_ = used;
    co_return outcome;
}

// Makes no request. The organisation's id, which saveTokenModel stored as the tenant id,
// identifies the library and the site alike.
DocumentLibraryInfo ZohoAuthMethod::getSingleTenantLibrary(const TenantInfo& connection) const {
    DocumentLibraryInfo library;
    library.lib.id = connection.tenantId;
    library.lib.name = QStringLiteral("My Pages");
    library.site.id = connection.tenantId;
    library.site.displayName = connection.login;
    library.tenantId = connection.tenantId;
    return library;
}

// ---- Budibase ----

QCoro::Task<QString> BudibaseAuthMethod::authUrl(std::optional<TenantInfo>,
                                                 std::optional<SharePointTenant>) {
    // There is no sign-in page to open, as access is by API key through basicLogin; callers get an
    // empty address.
    co_return QString();
}

// `host` goes into the address as it stands, so it must have passed budibaseHost. The search has
// no body: what counts is whether the key is accepted, not which users are found.
HttpRequest BudibaseAuthMethod::userSearch(const QString& host, const QString& apiKey) {
    HttpRequest request;
    request.method = "POST";
    request.url =
        QUrl(QStringLiteral("https://") + host + QStringLiteral("/api/public/v1/users/search"));
    request.setHeader("x-budibase-api-key", apiKey.toUtf8());
    return request;
}

QCoro::Task<bool> BudibaseAuthMethod::basicLogin(QString host, QString apiKey) {
    try {
        const auto checked = budibaseHost(host);
        // Thrown inside the try block, so an unsuitable host is logged and gives false like any
        // other failure, and the key is not sent to it.
        if (!checked) throw std::invalid_argument("Not a Budibase host: " + host.toStdString());
        HttpClient client;
        const HttpResponse answer = co_await client.send(userSearch(*checked, apiKey));
        if (answer.status == 200) co_return true;
        logUserInfoFailure(answer);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("An error occurred: ") + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<TenantInfo> BudibaseAuthMethod::saveBasicModel(QString host) {
    // Checked again, because nothing here shows that basicLogin ran first. Unlike there, the
    // exception reaches the caller. The record uses the result of budibaseHost, not the raw
    // argument, for id, name and login.
    const auto checked = budibaseHost(host);
    if (!checked) throw std::invalid_argument("Not a Budibase host: " + host.toStdString());
    TenantInfo tenant;
    tenant.tenantId = *checked;
    tenant.displayName = *checked;
    tenant.login = *checked;
    tenant.isPrimary = isPrimary();
    tenant.key = config_.key;
    tenant.authConfig = config_;
    co_return tenant;
}

}  // namespace corvanta
