#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/share_point_tenant.h"
#include "models/tenant_info.h"

class QStackedLayout;

namespace corvanta {

class AuthCubit;
class Clock;
class CorvantaDialog;
class DocLibListTile;
class SignInBrowser;

// What the guest-tenant and administrator-consent dialog asks of the rest of the program.
struct GuestSignInActions {
    // The window's sign-in address: with a connection the Azure management sign-in of its user,
    // without one the administrator consent of the SharePoint sign-in.
    std::function<QCoro::Task<QString>(std::optional<TenantInfo> connection)> authUrl;
    // The code of a redirect, only when it belongs to the last address of that kind.
    std::function<std::optional<QString>(const QUrl& redirect, bool withConnection)>
        codeFromRedirect;
    // The code for an access token, stored nowhere.
    std::function<QCoro::Task<QString>(QString code, std::optional<TenantInfo> connection)>
        exchange;
    // The tenants in which the connection's user is a guest.
    std::function<QCoro::Task<std::vector<SharePointTenant>>(TenantInfo connection, QString token)>
        guestAccounts;
    // The SharePoint sign-in of a guest tenant; true when it added the tenant as a connection.
    std::function<QCoro::Task<bool>(TenantInfo connection, SharePointTenant tenant)> signInGuest;
    // Recomputes the user's administrator rights; not waited for.
    std::function<void()> checkPermissions;
    Clock* clock = nullptr;

    // The address, redirect and exchange operations of the sign-in state.
    static GuestSignInActions fromAuthCubit(AuthCubit& auth);
};

// The embedded Microsoft sign-in of the dialog: loads the address, catches the redirect (never
// loading it) and hands the code of this window's address to the exchange, once. A failed
// exchange leaves the page as it is; the dialog's close action leaves.
class SharePointGuestAuthWindows : public QWidget {
    Q_OBJECT
public:
    SharePointGuestAuthWindows(std::optional<TenantInfo> connection, GuestSignInActions actions,
                               QWidget* parent = nullptr);
    SignInBrowser* browser() const { return browser_; }
    bool exchanging() const { return exchanging_; }

Q_SIGNALS:
    void tokenReceived(QString accessToken);

private:
    QCoro::Task<void> start();
    QCoro::Task<void> onRedirect(QUrl address);

    std::optional<TenantInfo> connection_;
    GuestSignInActions actions_;
    SignInBrowser* browser_ = nullptr;
    bool exchanging_ = false;
};

// The content of the dialog: the sign-in window until a token is held, then the tenants the
// connection's user is a guest in; a tap signs in to one of them. Without a connection the
// token ends the dialog (the administrator consent is given).
class SharePointGuestAuthDialog : public QWidget {
    Q_OBJECT
public:
    SharePointGuestAuthDialog(std::optional<TenantInfo> connection, GuestSignInActions actions,
                              QWidget* parent = nullptr);

    // Null once the tenant list has replaced it.
    SharePointGuestAuthWindows* windows() const { return windows_; }
    bool holdsToken() const { return token_.has_value(); }
    const std::vector<SharePointTenant>& tenants() const { return tenants_; }
    // The list's entries in display order.
    QList<DocLibListTile*> tenantTiles() const;
    bool signingIn() const { return signingIn_; }

    // A tap on the entry of a listed tenant.
    QCoro::Task<void> chooseTenant(SharePointTenant tenant);

Q_SIGNALS:
    // The dialog's work is done: close it.
    void finished();
    // A guest sign-in runs on its own page (true) or has ended without success (false).
    void guestSignInRunning(bool running);

private:
    QCoro::Task<void> onToken(QString token);
    void showTenants();

    std::optional<TenantInfo> connection_;
    GuestSignInActions actions_;
    QStackedLayout* stack_ = nullptr;
    SharePointGuestAuthWindows* windows_ = nullptr;
    QWidget* list_ = nullptr;
    std::optional<QString> token_;
    std::vector<SharePointTenant> tenants_;
    bool signingIn_ = false;
};

// The dialog frame, built but not shown (for tests).
CorvantaDialog* buildSharePointGuestAuthDialog(QWidget* context,
                                               std::optional<TenantInfo> connection,
                                               GuestSignInActions actions);
// Shows the dialog modally over `context`'s window; completes when it closes. With a connection
// it adds guest tenants of that connection's user, without one it asks for the administrator
// consent of the SharePoint sign-in.
QCoro::Task<void> showSharePointGuestOrAdminConsentAuthDialog(QWidget* context,
                                                              std::optional<TenantInfo> connection,
                                                              GuestSignInActions actions);

}  // namespace corvanta
