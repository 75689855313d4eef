/*
 * Runs sign-in for the connections in the registry: checks stored credentials, renews tokens,
 * stores new sign-ins and signs out. A check goes through checkConnection, which lets one run per
 * connection, to runCheck or checkAuthBasic, and its result reaches listeners through
 * updateCredentials and emitWith. A new sign-in goes through saveLogin, which writes the token
 * store first and then the registry, the emitted state and the HTTP clients. Most methods are
 * coroutines on one shared object that can be destroyed while they wait, so they hold a QPointer
 * to it and test that before touching members again.
 */
#include "features/auth/cubit/auth_cubit.h"

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QPointer>
#include <coroutine>

#include "features/auth/config/connection_tokens.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_token_provider.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// Waits on the given clock, so tests can move time by hand. The clock lives as long as the
// program.
QCoro::Task<void> clockDelay(Clock* clock, std::chrono::milliseconds interval) {
    co_await delayOn(*clock, interval);
}

// Reads a refresh token into the token store's memory, then what the saves of the renewed
// tokens need. A failure is left to the check that reads it again.
QCoro::Task<void> readRefreshTokenAhead(TokenStorage& tokens, QString key) {
    // Both calls share one try, so a failed token read also skips prepareSaves. The caller doesn't
    // await this task, so nobody would handle an exception that left it.
    try {
        co_await tokens.getRefreshToken(std::move(key));
        co_await tokens.prepareSaves();
    } catch (...) {
    }
}

}  // namespace

// The user "ann" with the password "x" gives "ann:x" and so "YW5uOng="; with both absent the input
// is ":" and the result "Og==". The scheme word of the HTTP header is not part of the result.
QString AuthCubit::basicCredentials(const std::optional<QString>& user,
                                    const std::optional<QString>& password) {
    return QString::fromLatin1(
        (user.value_or(QString()) + QLatin1Char(':') + password.value_or(QString()))
            .toUtf8()
            .toBase64());
}

// Members are initialised in the order the class declares them, so redirectUri is ready when
// azure_ is built from it. Moving redirectUri below azure_ in the class would hand over an unbuilt
// string.
AuthCubit::AuthCubit(SignInServices services, QObject* parent)
    : Cubit<AuthState>(AuthState{}, parent),
      redirectUri(authSetting(AuthSetting::redirectUri)),
      services_(std::move(services)),
      azure_(redirectUri) {}

AuthCubit::~AuthCubit() = default;

namespace {

// The registered client secret of a connection from the secure store, else asked again from the
// backend by host and kept in the store.
QCoro::Task<std::optional<QString>> storedRegistrationSecret(
    TokenStorage* tokens, std::function<QCoro::Task<std::optional<QString>>(QString host)> ask,
    QString tenantId) {
    // The secret lies under the same "auth_" key as the connection's tokens, while the backend is
    // asked with the bare id, which serves as the host.
    const QString key = AuthCubit::connectionKey(tenantId);
    std::optional<QString> secret = co_await tokens->getClientSecret(key);
    // An empty stored secret counts as missing, so it leads to a new question instead of being
    // used.
    if (secret && !secret->isEmpty()) co_return secret;
    if (!ask) co_return std::nullopt;
    secret = co_await ask(tenantId);
    // Only a non-empty answer is kept. An empty or absent one goes back to the caller unsaved, and
    // the next call asks again.
    if (secret && !secret->isEmpty()) co_await tokens->saveClientSecret(key, *secret);
    co_return secret;
}

}  // namespace

// The callbacks capture the registry and the token store by address and not this cubit, so a
// sign-in method may call them after the cubit is gone, as long as those two services still exist.
SignInContext AuthCubit::signInContext() const {
    const DocumentLibrariesCubit* libraries = &services_.registry;
    SignInContext context{services_.clock,
                          [libraries] { return libraries->state().cloudConnections().empty(); },
                          services_.openBrowser};
    // The function that asks the backend is copied into the callback and again into the
    // coroutine's parameters, so it stays valid while the coroutine waits.
    context.registrationSecret = [tokens = &services_.tokens,
                                  ask = services_.askRegistrationSecret](QString tenantId) {
        return storedRegistrationSecret(tokens, ask, std::move(tenantId));
    };
    return context;
}

void AuthCubit::announceSignInChanged(const QString& tenantId) {
    // The backend client drops the GraphQL clients built with the connection's old headers.
    if (services_.backendTokens) Q_EMIT services_.backendTokens->signInChanged(tenantId);
}

// Changes only the fields it is given. For signedIn the outer optional says whether to write and
// the inner one is the value: std::optional<bool>(false) sets it to false, while std::nullopt
// leaves it as it is.
void AuthCubit::emitWith(std::optional<std::optional<bool>> signedIn,
                         std::optional<bool> netWorkError) {
    AuthState next = state();
    if (signedIn) next.signedIn = *signedIn;
    if (netWorkError) next.netWorkError = *netWorkError;
    emit(std::move(next));
}

QCoro::Task<std::optional<TenantInfo>> AuthCubit::primaryAfterDelay() {
    // A QPointer turns null when its object is destroyed. Testing it after each wait keeps a
    // resumed coroutine from using a dead `this`.
    QPointer<AuthCubit> self(this);
    co_await clockDelay(&services_.clock, std::chrono::seconds(1));
    if (!self) co_return std::nullopt;
    // The registry is read after the wait, so a primary connection that arrives during that second
    // is still found.
    auto primary = registry().getPrimaryTenant();
    if (!primary) emitWith(std::optional<bool>(false), std::nullopt);
    co_return primary;
}

QCoro::Task<void> AuthCubit::checkAuth(bool includePrimary) {
    QPointer<AuthCubit> self(this);
    const auto primary = co_await primaryAfterDelay();
    // Without a primary connection the other connections aren't checked either, even when
    // includePrimary is false.
    if (!self || !primary) co_return;
    if (includePrimary) co_await checkConnection(*primary, true);
    if (!self) co_return;
    // The others are checked one after another, each finishing before the next starts.
    for (const TenantInfo& other : registry().getOtherTenants()) {
        co_await checkConnection(other, false);
        if (!self) co_return;
    }
}

QCoro::Task<void> AuthCubit::checkAuthOnlyPrimary() {
    QPointer<AuthCubit> self(this);
    // The check after the wait starts with the primary's refresh token: the keyring (a first
    // session on the bus and two look-ups) answers during the wait, and the check finds the
    // token in memory. The list of stored names, which the first save of the renewed tokens
    // reads, comes during the wait too.
    if (const auto primary = registry().getPrimaryTenant();
        primary && !ConnectionTokens::isBasic(*primary))
        readRefreshTokenAhead(tokenStorage(), connectionKey(primary->tenantId));
    // A QCoro task starts running when it is called, so the unawaited read above overlaps with
    // this delay. The primary is looked up afresh afterwards, because the registry may have
    // changed meanwhile.
    const auto primary = co_await primaryAfterDelay();
    if (self && primary) co_await checkConnection(*primary, true);
}

// The connection is checked as a non-primary one whatever its role, so missing or refused basic
// credentials mark it for a new sign-in and don't sign out everything.
QCoro::Task<void> AuthCubit::checkAuthByTenantId(QString tenantId) {
    co_await checkConnection(registry().getTenantById(tenantId), false);
}

// The first caller for an id puts it in checking_ and runs the check; later callers wait for
// checkFinished and take over its result. A waiting caller's own isPrimary has no effect, since
// the running check keeps the value it started with.
QCoro::Task<bool> AuthCubit::checkConnection(TenantInfo connection, bool isPrimary) {
    QPointer<AuthCubit> self(this);
    const QString id = connection.tenantId;
    if (checking_.contains(id)) {
        // The signal is shared by all connections, so a waiter goes on until its own id comes.
        // Waiting for "a", it ignores ("b", true) and returns false on ("a", false).
        while (true) {
            const auto [finished, ok] = co_await qCoro(this, &AuthCubit::checkFinished);
            if (finished == id) co_return ok;
        }
    }
    checking_.insert(id);
    bool ok = false;
    try {
        ok = co_await runCheck(connection, isPrimary);
    } catch (...) {
        // runCheck handles its failures; this keeps the connection from staying marked busy.
    }
    if (!self) co_return ok;
    // The id is taken out before the signal goes out. A waiter that then asks for another check
    // would otherwise find the id still marked and wait for a signal that no running check will
    // send.
    checking_.remove(id);
    Q_EMIT checkFinished(id, ok);
    co_return ok;
}

// Static and given a QPointer because runCheck starts it without awaiting it, so the cubit may be
// gone before the five seconds are over. It goes back through checkConnection, so the retry also
// counts as the one running check, and a repeated name service error plans the next retry.
QCoro::Task<void> AuthCubit::retryCheckLater(QPointer<AuthCubit> self, TenantInfo connection,
                                             bool isPrimary) {
    if (!self) co_return;
    co_await clockDelay(&self->services_.clock, std::chrono::seconds(5));
    if (self) co_await self->checkConnection(connection, isPrimary);
}

// Renews the tokens of one connection, or hands a basic one to checkAuthBasic. True means new
// tokens were stored or the basic login was accepted. A missing or refused refresh token marks the
// connection for a new sign-in, while other failures are reported as network errors or tried again
// later.
QCoro::Task<bool> AuthCubit::runCheck(TenantInfo connection, bool isPrimary) {
    QPointer<AuthCubit> self(this);
    if (ConnectionTokens::isBasic(connection))
        co_return co_await checkAuthBasic(connection, isPrimary);
    try {
        const QString key = connectionKey(connection.tenantId);
        const auto refresh = co_await tokenStorage().getRefreshToken(key);
        if (!self) co_return false;
        // With no refresh token there is nothing to send, so the connection is marked without a
        // request. For the primary, signedIn still becomes true: the need to sign in again is held
        // per connection in signInRequired.
        if (!refresh) {
            co_await updateCredentials(connection, true);
            if (self && isPrimary) emitWith(std::optional<bool>(true), std::nullopt);
            co_return false;
        }
        auto method = getAuthMethodInstance(AuthConfigs::ofConnection(connection), signInContext());
        logger().d(QStringLiteral("Refreshing token"));
        // The client is held in a local because the method gets only its raw pointer and uses it
        // across the wait.
        const TokenClient client = services_.httpClients.getDioAuthClient();
        const RefreshInfo result = co_await method->refreshToken(client.get(), *refresh);
        if (!self) co_return false;
        if (result.status == AuthLoginStatus::signOut) {
            co_await updateCredentials(connection, true);
            if (self && isPrimary) emitWith(std::optional<bool>(true), std::nullopt);
            co_return false;
        }
        // This update clears signInRequired but still carries the tokens from before the refresh.
        // saveTokenModel publishes the new ones after storing them.
        co_await updateCredentials(connection, false);
        if (!self) co_return false;
        [[maybe_unused]] const TenantInfo saved =
            co_await saveTokenModel(*result.data, method.get());
        if (!self) co_return false;
        emitWith(std::optional<bool>(true), false);
        co_return true;
    } catch (const HttpTransportError& error) {
        if (error.osErrorCode == 8) {
            // The name service is not ready yet (typical right after wake-up): try again soon.
            retryCheckLater(self, connection, isPrimary);
            // netWorkError is left unchanged here, since the retry will bring its own result.
            // Callers waiting on this check get false now and aren't held for the retry.
            co_return false;
        }
        logger().d(QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        logger().d(QString::fromUtf8(error.what()));
    }
    // Reached only from the two handlers above, because each path through the try block returns.
    // signedIn keeps its value, so a lost network doesn't look like a sign-out.
    if (self) emitWith(std::nullopt, true);
    co_return false;
}

// Checks a stored user name and password by logging in with them. Missing or refused credentials
// sign out everything when the connection is the primary, and otherwise only mark that connection.
QCoro::Task<bool> AuthCubit::checkAuthBasic(TenantInfo connection, bool isPrimary) {
    QPointer<AuthCubit> self(this);
    const QString key = connectionKey(connection.tenantId);
    const auto user = co_await tokenStorage().getUsername(key);
    const auto password = co_await tokenStorage().getPassword(key);
    if (!self) co_return false;
    if (!user || !password) {
        if (!isPrimary) {
            co_await updateCredentials(connection, true);
        } else {
            logger().d(QStringLiteral("sign out primary - ") + key);
            co_await signOutPrimary();
        }
        co_return false;
    }
    bool ok = false;
    try {
        auto method = getAuthMethodInstance(AuthConfigs::ofConnection(connection), signInContext());
        ok = co_await method->basicLogin(*user, *password);
    } catch (const std::exception& error) {
        logger().d(QString::fromUtf8(error.what()));
        // A login that could not be carried out is not a refusal, so the connection isn't marked
        // and nobody is signed out.
        if (self) emitWith(std::nullopt, true);
        co_return false;
    }
    if (!self) co_return false;
    if (ok) {
        co_await updateCredentials(connection, false);
        if (!self) co_return false;
        // The clients send the credentials again, also after a refusal had taken them away.
        try {
            services_.httpClients.setFreshToken(connection.tenantId,
                                                basicCredentials(user, password));
        } catch (const std::exception& error) {
            // A failure to hand the credentials to the clients is only logged; the check still
            // counts as passed.
            logger().d(QString::fromUtf8(error.what()));
        }
    } else if (isPrimary) {
        logger().d(QStringLiteral("sign out primary - ") + key);
        co_await signOutPrimary();
    } else {
        co_await updateCredentials(connection, true);
    }
    if (self) emitWith(std::optional<bool>(true), false);
    co_return ok;
}

// Publishes one connection's credentials as the token store holds them, so callers must save new
// tokens before calling it. For a basic connection the password takes the place of the access
// token and there is no refresh token.
QCoro::Task<void> AuthCubit::updateCredentials(TenantInfo connection, bool signInRequired) {
    QPointer<AuthCubit> self(this);
    const QString key = connectionKey(connection.tenantId);
    CredentialInfo info;
    info.tenantId = connection.tenantId;
    info.signInRequired = signInRequired;
    if (ConnectionTokens::isBasic(connection)) {
        const auto password = co_await tokenStorage().getPassword(key);
        info.accessToken = password;
    } else {
        const auto refresh = co_await tokenStorage().getRefreshToken(key);
        const auto access = co_await tokenStorage().getToken(key);
        info.refreshToken = refresh;
        info.accessToken = access;
    }
    if (!self) co_return;
    // The state is copied after the reads and not before them. An older copy would undo what
    // another connection's update emitted during the wait.
    AuthState next = state();
    next.credentials[connection.tenantId] = info;
    emit(std::move(next));
    // The permission check starts only once no cloud connection is left without usable
    // credentials, so it can run again on each later update that finds this so.
    if (allTenantsAuthenticated()) {
        emitWith(std::optional<bool>(true), std::nullopt);
        if (auto* permissions = services_.permissions) permissions->check();
    }
}

bool AuthCubit::allTenantsAuthenticated() const {
    const auto clouds = registry().state().cloudConnections();
    // Without this line an empty list would pass the loop and count as authenticated.
    if (clouds.empty()) return false;
    for (const TenantInfo& c : clouds) {
        auto it = state().credentials.find(c.tenantId);
        // A connection that has no record yet counts as not authenticated. With A and B registered
        // and only A updated, the answer stays false until B has a record too.
        if (it == state().credentials.end() || it->second.signInRequired) return false;
    }
    return true;
}

bool AuthCubit::isTenantsAuthenticated(const QString& tenantId) const {
    auto it = state().credentials.find(tenantId);
    return it != state().credentials.end() && !it->second.signInRequired;
}

// Answers from memory alone, without reading the token store. Basic connections have no expiry and
// so don't expire.
bool AuthCubit::tokenExpiredSync(const QString& tenantId) const {
    if (ConnectionTokens::isBasic(registry().getTenantById(tenantId))) return false;
    auto it = tokenExpiries.constFind(tenantId);
    // An unknown expiry counts as expired. That is the case after a program start or reset() until
    // a token is saved.
    if (it == tokenExpiries.cend()) return true;
    // The comparison is strict: a token that expires at exactly the current time is not yet
    // expired, one millisecond later it is.
    return *it < services_.clock.now();
}

// Gives what the connection sends to prove itself: the stored access token, or the encoded user
// name and password. It doesn't renew an expired token. For a basic connection the result always
// has a value, even with nothing stored.
QCoro::Task<std::optional<QString>> AuthCubit::getToken(QString tenantId) {
    const TenantInfo connection = registry().getTenantById(tenantId);
    const QString key = connectionKey(tenantId);
    if (!ConnectionTokens::isBasic(connection)) co_return co_await tokenStorage().getToken(key);
    const auto user = co_await tokenStorage().getUsername(key);
    const auto password = co_await tokenStorage().getPassword(key);
    co_return basicCredentials(user, password);
}

// Returns the same value that updateCredentials puts into accessToken: the plain password for a
// basic connection, the access token for others.
QCoro::Task<std::optional<QString>> AuthCubit::getPassword(QString tenantId) {
    const TenantInfo connection = registry().getTenantById(tenantId);
    const QString key = connectionKey(tenantId);
    if (ConnectionTokens::isBasic(connection)) co_return co_await tokenStorage().getPassword(key);
    co_return co_await tokenStorage().getToken(key);
}

QCoro::Task<bool> AuthCubit::refreshToken(QString tenantId) {
    const TenantInfo connection = registry().getTenantById(tenantId);
    if (ConnectionTokens::isBasic(connection))
        co_return co_await checkConnection(connection, connection.primary());
    logger().d(QStringLiteral("Refresh for ") + tenantId + QStringLiteral(" -> Doing Refresh"));
    // The connection is looked for in the registry's own list, so an id that is not listed gives
    // false without a request.
    std::optional<TenantInfo> exact;
    for (const TenantInfo& c : registry().state().connectionList())
        if (c.tenantId == tenantId) exact = c;
    if (!exact) co_return false;
    // The real outcome: true only when a new token was stored.
    co_return co_await checkConnection(*exact, exact->primary());
}

QCoro::Task<void> AuthCubit::codeLogin(QString code, std::shared_ptr<AuthMethod> method,
                                       std::optional<SharePointTenant> guestTenant) {
    QPointer<AuthCubit> self(this);
    std::optional<json> data;
    const json answer = co_await method->codeLogin(code, guestTenant);
    // Tested before the answer is saved, so closing the screen during the exchange leaves the
    // stored connections as they were. The shared pointer keeps the method alive until then.
    if (!self || method->abandoned()) throw SignInAbandoned();
    data.emplace(answer);
    [[maybe_unused]] const TenantInfo saved = co_await saveLogin(method.get(), std::move(data));
}

QCoro::Task<bool> AuthCubit::passwordLogin(QString username, QString password,
                                           std::shared_ptr<AuthMethod> method) {
    QPointer<AuthCubit> self(this);
    const bool accepted = co_await method->basicLogin(username, password);
    // The abandoned test comes before the refusal, so a closed screen ends with the exception even
    // when the password was wrong, and false always means refused.
    if (!self || method->abandoned()) throw SignInAbandoned();
    if (!accepted) co_return false;
    [[maybe_unused]] const TenantInfo saved =
        co_await saveLogin(method.get(), std::nullopt, username, password);
    co_return true;
}

QCoro::Task<bool> AuthCubit::passwordReset(QString username, std::shared_ptr<AuthMethod> method) {
    co_return co_await method->resetBasicPassword(username);
}

QCoro::Task<void> AuthCubit::runWebFlow(std::optional<QString> loginHint) {
    // The method lives in this coroutine until saveLogin is done, because saveLogin works with a
    // raw pointer to it.
    auto method = getAuthMethodInstance(authConfigController.getAuthConfig(), signInContext());
    std::optional<json> data;
    const json answer = co_await method->runWebFlow(loginHint, QStringLiteral("login"));
    data.emplace(answer);
    [[maybe_unused]] const TenantInfo saved = co_await saveLogin(method.get(), std::move(data));
}

// Stores the tokens of a sign-in or a refresh, then updates memory, registry, state and clients in
// that order. The method must stay alive for the whole call. Both new sign-ins and runCheck end
// here.
QCoro::Task<TenantInfo> AuthCubit::saveTokenModel(json data, AuthMethod* method) {
    QPointer<AuthCubit> self(this);
    const AuthInfo info = co_await method->saveTokenModel(data);
    // Nothing is stored for a sign-in whose screen was closed meanwhile.
    if (!self || method->abandoned()) throw SignInAbandoned();
    const QString id = info.tenant.tenantId;
    const QString key = connectionKey(id);
    logger().d(QStringLiteral("Expiry of token for %1 on %2")
                   .arg(id, info.expiry.toString(Qt::ISODateWithMs)));
    // An answer without a refresh token leaves the stored one in place. It is written before the
    // others, so a failure in a later save doesn't lose a renewed token whose predecessor is
    // already used up.
    if (info.refreshToken) co_await tokenStorage().saveRefreshToken(key, info.refreshToken);
    // The DRACOON server's client secret stays beside the tokens, out of the record.
    if (method->config().key == QLatin1String("DRACOON") && method->config().secret)
        co_await tokenStorage().saveClientSecret(key, *method->config().secret);
    co_await tokenStorage().saveToken(key, info.accessToken);
    co_await tokenStorage().saveExpiryDateTime(info.expiry, key);
    // The tokens are stored by now. With the cubit gone, only the steps that need its members are
    // left out.
    if (!self) co_return info.tenant;
    tokenExpiries.insert(id, info.expiry);
    registry().addNewConnection(info.tenant);
    Q_EMIT connectionSaved(info.tenant);
    co_await updateCredentials(info.tenant, false);
    services_.httpClients.setFreshToken(id, info.accessToken);
    co_return info.tenant;
}

// The basic counterpart of saveTokenModel: it stores the user name and password and records no
// expiry. The clients get the encoded pair, while the store keeps the two parts in plain form.
QCoro::Task<TenantInfo> AuthCubit::saveBasicModelModel(QString username, QString password,
                                                       AuthMethod* method) {
    QPointer<AuthCubit> self(this);
    const TenantInfo connection = co_await method->saveBasicModel(username);
    if (!self || method->abandoned()) throw SignInAbandoned();
    const QString key = connectionKey(connection.tenantId);
    co_await tokenStorage().saveUsername(key, username);
    co_await tokenStorage().savePassword(key, password);
    if (!self) co_return connection;
    registry().addNewConnection(connection);
    Q_EMIT connectionSaved(connection);
    co_await updateCredentials(connection, false);
    services_.httpClients.setFreshToken(connection.tenantId, basicCredentials(username, password));
    co_return connection;
}

QCoro::Task<TenantInfo> AuthCubit::saveLogin(AuthMethod* method, std::optional<json> data,
                                             std::optional<QString> username,
                                             std::optional<QString> password) {
    QPointer<AuthCubit> self(this);
    // The method's type decides which arguments are required: oauth2 needs data, basic needs user
    // name and password. A missing one throws before anything is stored.
    const bool oauth = method->config().authType == AuthType::oauth2;
    if (oauth && !data)
        throw std::invalid_argument("When using oauth the param data must not be null");
    if (!oauth && (!username || !password))
        throw std::invalid_argument(
            "When using basic the params username and password must not be null");
    std::optional<TenantInfo> saved;
    if (oauth) {
        const TenantInfo tenant = co_await saveTokenModel(*data, method);
        saved = tenant;
    } else {
        const TenantInfo tenant = co_await saveBasicModelModel(*username, *password, method);
        saved = tenant;
    }
    const TenantInfo connection = *saved;
    co_await clockDelay(&services_.clock, std::chrono::seconds(1));
    if (!self) co_return connection;
    logger().d(QStringLiteral("----------Save Token----------"));
    // The connection was added to the registry by the save above, so a size of 1 means it is the
    // only cloud connection.
    if (registry().state().cloudConnections().size() == 1) {
        logger().d(QStringLiteral("---------- First Connection -> Loading Worksapce ----------"));
        // Loading the workspace rebuilds the registry, which may drop the connection just added.
        // That is why it is registered again below and made primary only after that.
        if (auto* loader = services_.workspace) co_await loader->loadWorkspace();
        if (!self) co_return connection;
        QStringList listed;
        for (const TenantInfo& c : registry().state().cloudConnections())
            listed << c.tenantId + QStringLiteral(" - ") + c.displayName;
        logger().d(QStringLiteral("---------- Connections after loading workspace: [%1] ----------")
                       .arg(listed.join(QStringLiteral(", "))));
        logger().d(QStringLiteral("---------- Saving new Connection: %1 - %2 ----------")
                       .arg(connection.displayName, connection.tenantId));
        co_await checkAuth(true);
        if (!self) co_return connection;
        // The same connection again, into the freshly loaded registry. Its tokens are not
        // written again: the check may just have rotated the refresh token, and writing back the
        // used one would make the next refresh fail.
        co_await registerAgain(connection);
        if (!self) co_return connection;
        logger().d(QStringLiteral("---------- Set up new primary connection: %1 - %2 ----------")
                       .arg(connection.displayName, connection.tenantId));
        registry().setPrimary(connection.tenantId);
    }
    announceSignInChanged(connection.tenantId);
    co_return connection;
}

// Puts a connection whose tokens are already stored back into the registry, the state and the
// clients, without writing to the token store.
QCoro::Task<void> AuthCubit::registerAgain(TenantInfo connection) {
    QPointer<AuthCubit> self(this);
    registry().addNewConnection(connection);
    co_await updateCredentials(connection, false);
    if (!self) co_return;
    // The token is read from the store and not taken from the sign-in, so the clients get the one
    // a check may have renewed in between.
    const auto token = co_await getToken(connection.tenantId);
    if (self && token) services_.httpClients.setFreshToken(connection.tenantId, *token);
}

QCoro::Task<void> AuthCubit::signOutPrimary() {
    logger().d(QStringLiteral("Signing out primary"));
    QPointer<AuthCubit> self(this);
    co_await signOut();
    // signOut has already set signedIn to false; this also clears a network error left from
    // earlier.
    if (self) emitWith(std::optional<bool>(false), false);
}

// Signs out every connection and empties what is kept for them. The order matters: listeners see
// the cleared state first, then the stores are emptied, and the backend is told once the tokens
// are gone.
QCoro::Task<void> AuthCubit::signOut() {
    QPointer<AuthCubit> self(this);
    AuthState cleared = state();
    cleared.signedIn = false;
    cleared.credentials.clear();
    emit(std::move(cleared));
    // The list is copied before the registry is cleared, because the announcements below still
    // need the ids.
    const auto connections = registry().state().connectionList();
    registry().clear();
    // Every tab and listing holder is stopped before their stored states go: a pending write or
    // a late listing answer must not bring the previous account's listing back.
    if (auto* tabs = services_.tabs) co_await tabs->clearTabs();
    if (!self) co_return;
    co_await tokenStorage().clearAll();
    if (!self) co_return;
    tokenExpiries.clear();
    // No client keeps a token of the signed-out connections in memory.
    services_.httpClients.forgetAll();
    for (const TenantInfo& c : connections) announceSignInChanged(c.tenantId);
    // The same registry starts afresh, so whoever holds it keeps a live one.
    registry().restart();
    services_.store.clear();
}

// Stored tokens and the registry are untouched. checking_ is kept too, so a check that is running
// still finishes and answers its waiters.
void AuthCubit::reset() {
    tokenExpiries.clear();
    emit(AuthState{});
}

QString AuthCubit::impersonationAuthUrl(const TenantInfo& connection) {
    return azure_.impersonationAuthUrl(connection);
}

// Only the token endpoint is taken from config; client id and scope are those of Azure management.
// The result goes to the caller and is not stored here.
QCoro::Task<QString> AuthCubit::codeOnlyLogin(QString code, BaseAuthConfig config) {
    co_return co_await azure_.exchange(code, config.tokenEndpoint,
                                       authSetting(AuthSetting::azureManagementClientId),
                                       AzureManagementSignIn::impersonationScope());
}

QCoro::Task<QString> AuthCubit::adminConsentAuthUrl() {
    // A method of its own per address: its state and verifier belong to this flow alone.
    adminConsent_ = getAuthMethodInstance(AuthConfigs::sharePointAdmin(), signInContext());
    // Kept with the method because OAuth expects the code exchange to repeat the redirect address
    // the code was requested with.
    adminConsentRedirect_ = authSetting(AuthSetting::redirectUri);
    AuthMethod* method = adminConsent_.get();
    co_return co_await method->authUrl(std::nullopt, std::nullopt);
}

std::optional<QString> AuthCubit::adminConsentCode(const QUrl& redirect) const {
    // There is no method before the first consent address is drawn, nor after codeOnlyLoginAdmin
    // has used it up, so a redirect then gives no code.
    if (!adminConsent_) return std::nullopt;
    return adminConsent_->codeFromRedirect(redirect);
}

QCoro::Task<QString> AuthCubit::codeOnlyLoginAdmin(QString code) {
    const BaseAuthConfig config = authConfigController.getAuthConfig();
    std::optional<QString> verifier;
    std::optional<QString> redirect;
    // Verifier and redirect are copied out before the method is released below. If no address was
    // drawn, both stay empty and the exchange goes out without them.
    if (adminConsent_) {
        verifier = adminConsent_->codeVerifier();
        redirect = adminConsentRedirect_;
    }
    // A verifier serves one exchange; a later redirect of the same address gives no code.
    adminConsent_.reset();
    // OAuth takes the scopes as one string separated by spaces, so the list "a", "b" is sent as "a
    // b".
    co_return co_await azure_.exchangeWith(std::move(code), config.tokenEndpoint, config.clientId,
                                           config.scope.join(QLatin1Char(' ')), std::move(verifier),
                                           std::move(redirect));
}

}  // namespace corvanta
