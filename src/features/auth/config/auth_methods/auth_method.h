#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/document_library_info.h"
#include "models/share_point_tenant.h"
#include "models/tenant_info.h"
#include "utils/auth/base_auth_config.h"
#include "utils/auth/pkce.h"
#include "utils/json.h"

namespace corvanta {

class Clock;
class HttpClient;

// What a sign-in method reads of the rest of the program.
struct SignInContext {
    // The time token expiries count from.
    Clock& clock;
    // True while the connection registry holds no cloud connection (a new one becomes primary);
    // none: always true.
    std::function<bool()> noCloudConnection;
    // Opens an address in the user's browser; none: the system browser.
    std::function<void(const QUrl&)> openBrowser;
    // The client secret a connection's server registered for this program, by connection id,
    // for a stored configuration that carries none; none: not known.
    std::function<QCoro::Task<std::optional<QString>>(QString tenantId)> registrationSecret{};
};

// An operation a connection kind does not offer.
class UnsupportedAuthOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A token answer or profile that lacks a field the sign-in needs.
class AuthAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class AuthLoginStatus { ok, signOut };
QString authLoginStatusText(AuthLoginStatus status);

// What a sign-in or refresh produced.
struct AuthInfo {
    TenantInfo tenant;
    QDateTime expiry;
    QString accessToken;
    std::optional<QString> refreshToken;
};

struct RefreshInfo {
    std::optional<json> data;
    AuthLoginStatus status = AuthLoginStatus::ok;
};

// The sign-in method of one connection kind. One object serves one sign-in: `authUrl` draws a
// fresh `state` and PKCE pair, and the redirect and code exchange of the same object use them.
class AuthMethod {
public:
    AuthMethod(BaseAuthConfig config, SignInContext context);
    virtual ~AuthMethod();

    const BaseAuthConfig& config() const { return config_; }
    const SignInContext& context() const { return context_; }
    // True while the connection registry holds no cloud connection.
    bool isPrimary() const;

    virtual QCoro::Task<QString> authUrl(std::optional<TenantInfo> connection,
                                         std::optional<SharePointTenant> guestTenant);
    virtual QCoro::Task<json> codeLogin(QString code, std::optional<SharePointTenant> guestTenant);
    virtual QCoro::Task<AuthInfo> saveTokenModel(json answer);
    virtual QCoro::Task<RefreshInfo> refreshToken(HttpClient* client, QString refreshToken);
    virtual QCoro::Task<json> runWebFlow(std::optional<QString> loginHint, QString prompt);
    virtual QCoro::Task<QHash<QString, QString>> exchangeCodeForToken(QString code,
                                                                      QString codeVerifier);
    virtual QCoro::Task<bool> basicLogin(QString user, QString password);
    virtual QCoro::Task<bool> resetBasicPassword(QString email);
    virtual QCoro::Task<TenantInfo> saveBasicModel(QString user);
    virtual DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) const;

    PkcePair generatePkceCodes() const { return corvanta::generatePkceCodes(); }

    // The code of a redirect to the loopback address, when it carries the `state` that the
    // last `authUrl` of this object sent; otherwise nothing (a forged or stale redirect).
    std::optional<QString> codeFromRedirect(const QUrl& redirect) const;
    const std::optional<QString>& oauthState() const { return state_; }
    // The PKCE verifier of the last `authUrl`, for an exchange made outside this object.
    std::optional<QString> codeVerifier() const {
        return pkce_ ? std::optional<QString>(pkce_->codeVerifier) : std::nullopt;
    }

    QString scopes() const;

    // The screen that started this sign-in was closed: what it produced is not to be stored.
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }

protected:
    [[noreturn]] void unsupported(const char* operation) const;
    // The authorisation-code flow with PKCE in the user's browser: a loopback listener takes the
    // redirect (with this sign-in's `state` only), and the code goes to `tokenEndpoint` as a
    // form with the verifier and the client secret when the configuration has one. `extraQuery`
    // follows "redirect_uri" in the address. Throws "Failed to exchange code for token" when
    // the token request does not answer 200.
    QCoro::Task<json> runPkceBrowserFlow(QString authorizationEndpoint, QString tokenEndpoint,
                                         QList<QPair<QString, QString>> extraQuery,
                                         std::optional<QString> loginHint);
    // Draws the `state` and PKCE pair of a new interactive sign-in.
    void startInteractiveSignIn();

    BaseAuthConfig config_;
    SignInContext context_;
    std::optional<QString> state_;
    std::optional<PkcePair> pkce_;
    bool abandoned_ = false;
};

// A sign-in whose screen was closed before it was stored.
class SignInAbandoned : public std::runtime_error {
public:
    SignInAbandoned() : std::runtime_error("The sign-in was closed before it was stored") {}
};

// The longest token lifetime taken from an answer: a year.
inline constexpr int kMaxTokenLifetimeSeconds = 365 * 24 * 3600;
// The token lifetime of an answer: "expires_in" as integer or decimal text, 3600 when absent,
// bounded to 0 up to kMaxTokenLifetimeSeconds.
int tokenLifetimeSeconds(const json& answer);
// A required text field of a JSON object; AuthAnswerError when missing or not text.
QString requiredText(const json& object, const char* field);
std::optional<QString> optionalText(const json& object, const char* field);
// The claim as text: strings unchanged, other values as their JSON text.
std::optional<QString> claimText(const json& claims, const QString& name);

// Percent-encodes a whole address: RFC 3986's reserved and unreserved characters stay, a blank
// becomes "%20", everything else its UTF-8 escapes.
QString encodeWholeAddress(const QString& text);
inline constexpr qsizetype kMaxAuthorizationCodeLength = 4096;
// The "code" of a redirect whose "state" equals `state`; nothing without a `state`, with another
// one, without a code or with one longer than kMaxAuthorizationCodeLength (a forged or stale
// redirect, or an error answer).
std::optional<QString> codeOfRedirect(const QUrl& redirect, const std::optional<QString>& state);

// `getAuthMethodInstance`: a new method object for the configuration's key (exact match).
std::unique_ptr<AuthMethod> getAuthMethodInstance(const BaseAuthConfig& config,
                                                  SignInContext context);

}  // namespace corvanta
