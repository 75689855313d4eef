/*
 * Holds the shared part of the sign-in methods, the factory that makes one from a configuration,
 * and the helpers that read fields from identity service answers. An interactive sign-in draws a
 * new state and PKCE pair, sends the state and the challenge with the authorization address, and
 * accepts a redirect only if it returns that state. The code is then exchanged together with the
 * PKCE verifier. Operations that a kind of sign-in does not override throw
 * UnsupportedAuthOperation, and malformed answers throw AuthAnswerError.
 */
#include "features/auth/config/auth_methods/auth_method.h"

#include <QRegularExpression>
#include <algorithm>

#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/dorvik_auth_method.h"
#include "features/auth/config/auth_methods/dracoon_auth_method.h"
#include "features/auth/config/auth_methods/google_auth_method.h"
#include "features/auth/config/auth_methods/microsoft_auth_methods.h"
#include "features/auth/config/auth_methods/source_auth_methods.h"
#include "features/auth/config/auth_methods/system_browser_sign_in.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

// Every status other than ok yields the sign-out text, so a new enumerator would need its own
// branch.
QString authLoginStatusText(AuthLoginStatus status) {
    return status == AuthLoginStatus::ok ? QStringLiteral("AuthLoginStatus.ok")
                                         : QStringLiteral("AuthLoginStatus.signOut");
}

AuthMethod::AuthMethod(BaseAuthConfig config, SignInContext context)
    : config_(std::move(config)), context_(std::move(context)) {}
AuthMethod::~AuthMethod() = default;

// Without a callback the sign-in counts as primary. The callback is asked at every call, so the
// answer may change during the life of the method.
bool AuthMethod::isPrimary() const {
    return !context_.noCloudConnection || context_.noCloudConnection();
}

QString AuthMethod::scopes() const {
    return config_.scope.join(QLatin1Char(' '));
}

// Throws in every case, which is why the callers below have no return statement. The configuration
// key in the message tells which sign-in lacks the operation.
void AuthMethod::unsupported(const char* operation) const {
    throw UnsupportedAuthOperation(std::string(operation) + " is not supported by the sign-in of " +
                                   config_.key.toStdString());
}

// State and PKCE pair are replaced together, so a redirect from an earlier attempt no longer
// matches. This has to run before an address is built from either.
void AuthMethod::startInteractiveSignIn() {
    state_ = generateOAuthState();
    pkce_ = corvanta::generatePkceCodes();
}

std::optional<QString> AuthMethod::codeFromRedirect(const QUrl& redirect) const {
    return codeOfRedirect(redirect, state_);
}

// Returns the code only when the redirect belongs to the sign-in that drew the state. With state
// "s1", "code=abc&state=s1" gives "abc", while "code=abc" or "code=abc&state=s2" gives nothing.
std::optional<QString> codeOfRedirect(const QUrl& redirect, const std::optional<QString>& state) {
    // Without this check an empty state would match a redirect that says "state=".
    if (!state || state->isEmpty()) return std::nullopt;
    const QUrlQuery query(redirect);
    if (!query.hasQueryItem(QStringLiteral("state")) ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != *state)
        return std::nullopt;
    // A refusal such as "error=access_denied" can carry the right state but has no code.
    if (!query.hasQueryItem(QStringLiteral("code"))) return std::nullopt;
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // No identity service hands out codes this long: such an answer is not a real one.
    if (code.isEmpty() || code.size() > kMaxAuthorizationCodeLength) return std::nullopt;
    return code;
}

// Escapes a whole address while keeping its delimiters: "a b/c" becomes "a%20b/c". The percent
// sign is not among the kept characters, so text that is already escaped is escaped again, "%20"
// becoming "%2520".
QString encodeWholeAddress(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!#$&'()*+,/:;=?@[]~-._"));
}

// This and the similar defaults below contain no co_await or co_return, so they are plain
// functions: the exception leaves the call itself, not the later co_await.
QCoro::Task<QString> AuthMethod::authUrl(std::optional<TenantInfo>,
                                         std::optional<SharePointTenant>) {
    unsupported("authUrl");
}
QCoro::Task<json> AuthMethod::codeLogin(QString, std::optional<SharePointTenant>) {
    unsupported("codeLogin");
}
QCoro::Task<AuthInfo> AuthMethod::saveTokenModel(json) {
    unsupported("saveTokenModel");
}
QCoro::Task<RefreshInfo> AuthMethod::refreshToken(HttpClient*, QString) {
    unsupported("refreshToken");
}
QCoro::Task<json> AuthMethod::runWebFlow(std::optional<QString>, QString) {
    unsupported("runWebFlow");
}

namespace {

using BrowserFlowFields = QList<QPair<QString, QString>>;

// Built outside the coroutine: GCC 12 mishandles braced lists of literals inside coroutines.
BrowserFlowFields browserFlowQuery(const BaseAuthConfig& config, const QString& listener,
                                   const BrowserFlowFields& extra, const QString& scopes,
                                   const std::optional<QString>& loginHint, const QString& state,
                                   const QString& challenge) {
    BrowserFlowFields f;
    f.append({QStringLiteral("response_type"), QStringLiteral("code")});
    f.append({QStringLiteral("client_id"), config.clientId});
    f.append({QStringLiteral("redirect_uri"), listener});
    f.append(extra);
    f.append({QStringLiteral("scope"), scopes});
    // Left out entirely when unset, rather than sent as an empty hint.
    if (loginHint) f.append({QStringLiteral("login_hint"), *loginHint});
    f.append({QStringLiteral("response_mode"), QStringLiteral("query")});
    // Asks the service for a fresh login even if the browser still has a session.
    f.append({QStringLiteral("prompt"), QStringLiteral("login")});
    f.append({QStringLiteral("state"), state});
    // Only the challenge passes through the browser; the verifier stays here until the code is
    // exchanged.
    f.append({QStringLiteral("code_challenge"), challenge});
    f.append({QStringLiteral("code_challenge_method"), QStringLiteral("S256")});
    return f;
}

// The redirect address must be the one sent in the authorization request, since the service
// compares the two. The verifier shows that the exchange comes from whoever started the sign-in.
BrowserFlowFields browserFlowExchange(const BaseAuthConfig& config, const QString& listener,
                                      const QString& code, const QString& verifier,
                                      const QString& scopes) {
    BrowserFlowFields f;
    f.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    f.append({QStringLiteral("client_id"), config.clientId});
    f.append({QStringLiteral("code"), code});
    f.append({QStringLiteral("redirect_uri"), listener});
    f.append({QStringLiteral("code_verifier"), verifier});
    f.append({QStringLiteral("scope"), scopes});
    // clientSecret takes precedence over secret. With neither set, the field is omitted and the
    // exchange relies on PKCE.
    if (const auto& secret = config.clientSecret ? config.clientSecret : config.secret)
        f.append({QStringLiteral("client_secret"), *secret});
    return f;
}

}  // namespace

// Parameters are taken by value because the coroutine suspends and references could dangle when it
// resumes. It also uses members after suspending, so the method object must outlive the task.
QCoro::Task<json> AuthMethod::runPkceBrowserFlow(QString authorizationEndpoint,
                                                 QString tokenEndpoint,
                                                 QList<QPair<QString, QString>> extraQuery,
                                                 std::optional<QString> loginHint) {
    SystemBrowserSignIn browser(context_.openBrowser);
    // Listening comes first, because the address it returns goes into both the authorization
    // request and the exchange.
    const QString listener = co_await browser.listen(QStringLiteral("/auth.html"));
    // Sets state_ and pkce_, which are dereferenced below.
    startInteractiveSignIn();
    QUrl address(authorizationEndpoint);
    // The form body is already percent-encoded, so it is handed over in strict mode instead of
    // being corrected by QUrl's tolerant parsing.
    address.setQuery(
        QString::fromLatin1(HttpClient::formBody(browserFlowQuery(
            config_, listener, extraQuery, scopes(), loginHint, *state_, pkce_->codeChallenge))),
        QUrl::StrictMode);
    const QUrl callback = co_await browser.authenticate(address);
    const auto code = codeFromRedirect(callback);
    // Covers a foreign state, a refusal and an unusable code alike; nothing is sent to the token
    // endpoint in these cases.
    if (!code) throw AuthAnswerError("The sign-in redirect carries no code for this sign-in");
    HttpClient client;
    const HttpResponse response = co_await client.postForm(
        QUrl(tokenEndpoint),
        browserFlowExchange(config_, listener, *code, pkce_->codeVerifier, scopes()));
    if (response.status != 200) throw AuthAnswerError("Failed to exchange code for token");
    auto answer = parseJson(response.body.toStdString());
    // Valid JSON that is not an object, such as a list, counts as a failed exchange too, so
    // callers receive an object or an exception.
    if (!answer || !answer->is_object()) throw AuthAnswerError("Failed to exchange code for token");
    co_return std::move(*answer);
}
QCoro::Task<QHash<QString, QString>> AuthMethod::exchangeCodeForToken(QString, QString) {
    unsupported("exchangeCodeForToken");
}
QCoro::Task<bool> AuthMethod::basicLogin(QString, QString) {
    unsupported("basicLogin");
}
QCoro::Task<bool> AuthMethod::resetBasicPassword(QString) {
    unsupported("resetBasicPassword");
}
QCoro::Task<TenantInfo> AuthMethod::saveBasicModel(QString) {
    unsupported("saveBasicModel");
}
DocumentLibraryInfo AuthMethod::getSingleTenantLibrary(const TenantInfo&) const {
    unsupported("getSingleTenantLibrary");
}

int tokenLifetimeSeconds(const json& answer) {
    // Clamps in 64 bits before narrowing to int, so the conversion cannot overflow.
    const auto bounded = [](qint64 seconds) {
        return int(std::clamp<qint64>(seconds, 0, kMaxTokenLifetimeSeconds));
    };
    auto it = answer.find("expires_in");
    // A missing or null lifetime counts as one hour.
    if (it == answer.end() || it->is_null()) return 3600;
    // Read wide: a number beyond int must not wrap into a short or negative lifetime.
    if (it->is_number_unsigned())
        return bounded(qint64(std::min<quint64>(it->get<quint64>(), kMaxTokenLifetimeSeconds)));
    // nlohmann::json also reports unsigned numbers as integers, so the unsigned test has to come
    // first; otherwise a value above the signed 64-bit range would turn negative and end up as 0.
    if (it->is_number_integer()) return bounded(it->get<qint64>());
    // Some answers carry the number as text: "3599" gives 3599 and "-1" gives 0.
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        bool ok = false;
        const qint64 value = text.toLongLong(&ok, 10);
        if (ok) return bounded(value);
        // Digits beyond the widest integer: a lifetime longer than any bound.
        static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
        // The conversion above also fails on overflow, so a long run of digits is told apart from
        // text like "soon" here. An overflowing negative number does not match and is refused
        // below.
        if (digits.match(text).hasMatch()) return kMaxTokenLifetimeSeconds;
    }
    throw AuthAnswerError("The token answer's \"expires_in\" is no integer");
}

// Missing, null and non-text fields all throw, but an empty string passes; a caller that needs
// content has to check for it.
QString requiredText(const json& object, const char* field) {
    if (!object.is_object()) throw AuthAnswerError("The answer is no JSON object");
    auto it = object.find(field);
    if (it == object.end() || !it->is_string())
        throw AuthAnswerError(std::string("The answer has no text \"") + field + "\"");
    return QString::fromStdString(it->get<std::string>());
}

// Missing and null both mean "not given", whereas a value of another type is an error. An empty
// string is returned as a value.
std::optional<QString> optionalText(const json& object, const char* field) {
    auto it = object.find(field);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw AuthAnswerError(std::string("The answer's \"") + field + "\" is no text");
    return QString::fromStdString(it->get<std::string>());
}

// Unlike optionalText(), this accepts other types and returns their JSON text: the number 42
// becomes "42" and true becomes "true".
std::optional<QString> claimText(const json& claims, const QString& name) {
    auto it = claims.find(name.toStdString());
    if (it == claims.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Chooses the class by exact, case-sensitive key. The context is moved in one branch only, since
// each branch returns.
std::unique_ptr<AuthMethod> getAuthMethodInstance(const BaseAuthConfig& stored,
                                                  SignInContext context) {
    // The secrets are added to a copy before a class is chosen, so each method receives them and
    // the caller's stored configuration stays without them.
    const BaseAuthConfig config = AuthConfigs::withInstalledSecrets(stored);
    const QString& key = config.key;
    if (key == QLatin1String("OneDriveB") || key == QLatin1String("SP"))
        return std::make_unique<SharePointAuthMethod>(config, std::move(context));
    if (key == QLatin1String("OneDriveP"))
        return std::make_unique<OneDrivePersonalAuthMethod>(config, std::move(context));
    if (key == QLatin1String("confluence"))
        return std::make_unique<ConfluenceAuthMethod>(config, std::move(context));
    if (key == QLatin1String("zoho"))
        return std::make_unique<ZohoAuthMethod>(config, std::move(context));
    if (key == QLatin1String("budibase"))
        return std::make_unique<BudibaseAuthMethod>(config, std::move(context));
    if (key == QLatin1String("DRACOON"))
        return std::make_unique<DracoonAuthMethod>(config, std::move(context));
    if (key == QLatin1String("dorvik"))
        return std::make_unique<DorvikAuthMethod>(config, std::move(context));
    if (key == QLatin1String("GDRIVE"))
        return std::make_unique<GooleAuthMethod>(config, std::move(context));
    // An unknown key is an error instead of a default method, so a new connection kind needs its
    // own branch above.
    throw std::invalid_argument("The auth key " + key.toStdString() + " is not recognised");
}

}  // namespace corvanta
