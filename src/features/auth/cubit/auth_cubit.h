#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_state.h"
#include "features/auth/cubit/azure_management_sign_in.h"
#include "utils/cubit.h"

namespace corvanta {

class TokenStorage;
class DocumentLibrariesCubit;

// `CorvantaHydratedStorage.loadWorkspace`: loads the user's workspace from the backend into the
// persisted-state store and rebuilds the connection registry from it.
class IWorkspaceLoader {
public:
    virtual ~IWorkspaceLoader() = default;
    virtual QCoro::Task<void> loadWorkspace() = 0;
};

// The sign-in state of every connection: the start-up check, refreshes, stored sign-ins,
// token answers for the HTTP clients, and signing out of everything.
class AuthCubit : public Cubit<AuthState> {
    Q_OBJECT
public:
    explicit AuthCubit(QObject* parent = nullptr);
    ~AuthCubit() override;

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

    QCoro::Task<void> codeLogin(QString code, AuthMethod* method,
                                std::optional<SharePointTenant> guestTenant);
    QCoro::Task<bool> passwordLogin(QString username, QString password, AuthMethod* method);
    QCoro::Task<bool> passwordReset(QString username, AuthMethod* method);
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

    // The guest-access window's sign-in: a fresh `state` and PKCE pair per address; the window
    // takes the code only from a redirect with that `state`.
    QString impersonationAuthUrl(const TenantInfo& connection);
    std::optional<QString> impersonationCode(const QUrl& redirect) const {
        return azure_.codeFromRedirect(redirect);
    }
    QCoro::Task<QString> codeOnlyLogin(QString code, BaseAuthConfig config);
    QCoro::Task<QString> codeOnlyLoginAdmin(QString code);

    static QString connectionKey(const QString& tenantId) {
        return QStringLiteral("auth_") + tenantId;
    }
    // Base64 of the UTF-8 bytes of user name, ":" and password; absent parts count as empty.
    static QString basicCredentials(const std::optional<QString>& user,
                                    const std::optional<QString>& password);

Q_SIGNALS:
    void checkFinished(QString tenantId, bool ok);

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

    DocumentLibrariesCubit& registry() const;
    TokenStorage& tokenStorage() const;

    QSet<QString> checking_;
    AzureManagementSignIn azure_;
};

}  // namespace corvanta
