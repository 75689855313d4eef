#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_state.h"
#include "features/auth/cubit/azure_management_sign_in.h"
#include "utils/cubit.h"

namespace corvanta {

class BackendTokenProvider;
class Clock;
class CorvantaHydratedStorage;
class DocumentLibrariesCubit;
class HttpClientUtils;
class IPermissionCheck;
class ITabsManagerRegistry;
class TokenStorage;

// `CorvantaHydratedStorage.loadWorkspace`: loads the user's workspace from the backend into the
// persisted-state store and rebuilds the connection registry from it.
class IWorkspaceLoader {
public:
    virtual ~IWorkspaceLoader() = default;
    virtual QCoro::Task<void> loadWorkspace() = 0;
};

// What sign-in is handed. The pointers may be null: what they stand for is then skipped.
struct SignInServices {
    DocumentLibrariesCubit& registry;
    TokenStorage& tokens;
    HttpClientUtils& httpClients;
    // Emptied at sign-out.
    CorvantaHydratedStorage& store;
    Clock& clock;
    // Told that a connection was signed in or out.
    BackendTokenProvider* backendTokens = nullptr;
    ITabsManagerRegistry* tabs = nullptr;
    IPermissionCheck* permissions = nullptr;
    IWorkspaceLoader* workspace = nullptr;
    // Opens the browser of the browser sign-in; none: the system browser.
    std::function<void(const QUrl&)> openBrowser;
    // Asks the backend again for the client secret registered for a server (DRACOON) when the
    // secure store has none, e.g. for a workspace adopted from another computer.
    std::function<QCoro::Task<std::optional<QString>>(QString host)> askRegistrationSecret{};
};

// The sign-in state of every connection: the start-up check, refreshes, stored sign-ins,
// token answers for the HTTP clients, and signing out of everything.
class AuthCubit : public Cubit<AuthState> {
    Q_OBJECT
public:
    explicit AuthCubit(SignInServices services, QObject* parent = nullptr);
    ~AuthCubit() override;

    // What the sign-in methods of this holder read of the program.
    SignInContext signInContext() const;

    AuthConfigController authConfigController;
    const QStringList responseType{QStringLiteral("code")};
    const QString redirectUri;
    const QString responseMode = QStringLiteral("query");
    // Expiry of the last access token saved in this process, per connection id.
    QHash<QString, QDateTime> tokenExpiries;

    QCoro::Task<void> checkAuth(bool includePrimary = true);
    QCoro::Task<void> checkAuthOnlyPrimary();
    QCoro::Task<void> checkAuthByTenantId(QString tenantId);
    // True only when the connection is usable afterwards: the refresh or basic check succeeded.
    // Concurrent calls for one connection share one refresh.
    QCoro::Task<bool> refreshToken(QString tenantId);

    // The sign-in screens hand their method over for as long as the sign-in runs; a method
    // abandoned meanwhile (its screen closed) stores nothing and fails with SignInAbandoned.
    QCoro::Task<void> codeLogin(QString code, std::shared_ptr<AuthMethod> method,
                                std::optional<SharePointTenant> guestTenant);
    QCoro::Task<bool> passwordLogin(QString username, QString password,
                                    std::shared_ptr<AuthMethod> method);
    QCoro::Task<bool> passwordReset(QString username, std::shared_ptr<AuthMethod> method);
    QCoro::Task<void> runWebFlow(std::optional<QString> loginHint);
    QCoro::Task<TenantInfo> saveLogin(AuthMethod* method, std::optional<json> data,
                                      std::optional<QString> username = std::nullopt,
                                      std::optional<QString> password = std::nullopt);
    QCoro::Task<TenantInfo> saveTokenModel(json data, AuthMethod* method);
    QCoro::Task<TenantInfo> saveBasicModelModel(QString username, QString password,
                                                AuthMethod* method);

    bool tokenExpiredSync(const QString& tenantId) const;
    QCoro::Task<std::optional<QString>> getToken(QString tenantId);
    QCoro::Task<std::optional<QString>> getPassword(QString tenantId);
    bool allTenantsAuthenticated() const;
    bool isTenantsAuthenticated(const QString& tenantId) const;
    QCoro::Task<void> signOut();
    // Back to the first state, in place (a workspace load): no sign-in state and no known token
    // expiry; the splash page checks the connections again.
    void reset();

    // The guest-access window's sign-in: a fresh `state` and PKCE pair per address; the window
    // takes the code only from a redirect with that `state`.
    QString impersonationAuthUrl(const TenantInfo& connection);
    std::optional<QString> impersonationCode(const QUrl& redirect) const {
        return azure_.codeFromRedirect(redirect);
    }
    QCoro::Task<QString> codeOnlyLogin(QString code, BaseAuthConfig config);
    // The administrator-consent window's sign-in: the SharePoint sign-in address with the
    // directory scope, drawn by a method of its own; its redirect gives a code only with that
    // address's `state`, and `codeOnlyLoginAdmin` sends that address's verifier (once).
    QCoro::Task<QString> adminConsentAuthUrl();
    std::optional<QString> adminConsentCode(const QUrl& redirect) const;
    QCoro::Task<QString> codeOnlyLoginAdmin(QString code);

    static QString connectionKey(const QString& tenantId) {
        return QStringLiteral("auth_") + tenantId;
    }
    // Base64 of the UTF-8 bytes of user name, ":" and password; absent parts count as empty.
    static QString basicCredentials(const std::optional<QString>& user,
                                    const std::optional<QString>& password);

Q_SIGNALS:
    void checkFinished(QString tenantId, bool ok);
    // A sign-in stored this connection's tokens and added it to the registry.
    void connectionSaved(TenantInfo connection);

private:
    // One check (refresh or basic login) at a time per connection: a caller that comes while
    // one runs gets its outcome, since a second refresh would present a refresh token that the
    // first has just used up.
    QCoro::Task<bool> checkConnection(TenantInfo connection, bool isPrimary);
    QCoro::Task<bool> runCheck(TenantInfo connection, bool isPrimary);
    // Waits the check's second; without a primary connection emits `signedIn` false.
    QCoro::Task<std::optional<TenantInfo>> primaryAfterDelay();
    static QCoro::Task<void> retryCheckLater(QPointer<AuthCubit> self, TenantInfo connection,
                                             bool isPrimary);
    QCoro::Task<bool> checkAuthBasic(TenantInfo connection, bool isPrimary);
    QCoro::Task<void> updateCredentials(TenantInfo connection, bool signInRequired);
    QCoro::Task<void> signOutPrimary();
    QCoro::Task<void> registerAgain(TenantInfo connection);
    void emitWith(std::optional<std::optional<bool>> signedIn, std::optional<bool> netWorkError);

    DocumentLibrariesCubit& registry() const { return services_.registry; }
    TokenStorage& tokenStorage() const { return services_.tokens; }
    void announceSignInChanged(const QString& tenantId);

    SignInServices services_;
    QSet<QString> checking_;
    AzureManagementSignIn azure_;
    std::unique_ptr<AuthMethod> adminConsent_;
    // The redirect address the consent address was drawn with.
    QString adminConsentRedirect_;
};

}  // namespace corvanta
