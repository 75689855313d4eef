#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/utils/sign_in_navigation.h"

class QLabel;
class QLineEdit;

namespace corvanta {

class AuthCubit;
class CVButton;
class Clock;
class ExpandedSection;
class SignInBrowser;

// What the sign-in screens ask of the sign-in state; `fromAuthCubit` wires the program's.
struct SignInActions {
    // Each is handed the page's method, which it keeps for as long as it runs.
    std::function<QCoro::Task<void>(QString code, std::shared_ptr<AuthMethod> method,
                                    std::optional<SharePointTenant> guestTenant)>
        codeLogin;
    std::function<QCoro::Task<bool>(QString user, QString password,
                                    std::shared_ptr<AuthMethod> method)>
        passwordLogin;
    std::function<QCoro::Task<bool>(QString user, std::shared_ptr<AuthMethod> method)>
        passwordReset;
    std::function<SignInContext()> context;
    Clock* clock = nullptr;

    static SignInActions fromAuthCubit(AuthCubit& auth, Clock& clock);
};

// The sign-in browser's rules for a configuration: the loopback redirect setting, and the
// configuration's identity endpoints as the only plain-http or loopback pages.
SignInNavigationPolicy signInPolicyFor(const BaseAuthConfig& config);

struct AuthRequestPageArgs {
    std::optional<TenantInfo> tenantInfo;
    bool isPopUp = false;
    QString connectorKey;
    // None: the SharePoint configuration.
    std::optional<BaseAuthConfig> authConfig;
    std::optional<SharePointTenant> guestTenant;
};

// The embedded browser of a code sign-in: shows the method's sign-in address and hands the code
// of this sign-in's redirect to the exchange, once. A redirect without a valid code for this
// sign-in, or a failed exchange, shows its error instead of a lasting progress indicator.
class WindowsWebView : public QWidget {
    Q_OBJECT
public:
    WindowsWebView(std::optional<TenantInfo> tenantInfo, bool isPopUp,
                   std::shared_ptr<AuthMethod> method, std::optional<SharePointTenant> guestTenant,
                   SignInActions actions, QWidget* parent = nullptr);
    SignInBrowser* browser() const { return browser_; }
    bool exchanging() const { return exchanging_; }

Q_SIGNALS:
    void signedIn();

private:
    QCoro::Task<void> start();
    QCoro::Task<void> onRedirect(QUrl address);

    std::optional<TenantInfo> tenantInfo_;
    bool isPopUp_;
    std::shared_ptr<AuthMethod> method_;
    std::optional<SharePointTenant> guestTenant_;
    SignInActions actions_;
    SignInBrowser* browser_ = nullptr;
    bool exchanging_ = false;
};

// The user name and password form, with a password-reset mode.
class UserPasswordView : public QWidget {
    Q_OBJECT
public:
    UserPasswordView(std::optional<TenantInfo> tenantInfo, std::shared_ptr<AuthMethod> method,
                     SignInActions actions, QWidget* parent = nullptr);
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    CVButton* toggleButton() const { return toggle_; }
    CVButton* submitButton() const { return submit_; }
    bool resetMode() const { return resetMode_; }
    bool busy() const { return busy_; }
    QString fieldError() const;

    QCoro::Task<void> submit();

Q_SIGNALS:
    void signedIn();

private:
    void setBusy(bool busy);
    void setResetMode(bool on);
    void toast(const QString& message, bool error);

    std::shared_ptr<AuthMethod> method_;
    SignInActions actions_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* userError_ = nullptr;
    ExpandedSection* passwordSection_ = nullptr;
    CVButton* toggle_ = nullptr;
    CVButton* submit_ = nullptr;
    bool resetMode_ = false;
    bool busy_ = false;
};

// The one screen of signing in to a connection, new or lapsed: a close button on top, then the
// password form for password configurations, otherwise the embedded browser.
class AuthRequestPage : public QWidget {
    Q_OBJECT
public:
    AuthRequestPage(AuthRequestPageArgs args, SignInActions actions, QWidget* parent = nullptr);
    ~AuthRequestPage() override;

    AuthMethod* authMethod() const { return method_.get(); }
    WindowsWebView* webView() const;
    UserPasswordView* passwordView() const;
    CVButton* closeButton() const { return close_; }

Q_SIGNALS:
    // Signed in (true) or closed without it (false). As a route the result is this flag; in a
    // dialog the dialog closes without one.
    void finished(bool signedIn);

protected:
    // Escape leaves the page as its Close does, wherever the focus is inside it (the web form
    // takes every key it is given, so the key is caught on its way there).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> start();

    AuthRequestPageArgs args_;
    SignInActions actions_;
    // Shared with the sign-in running for it; abandoned when the page goes.
    std::shared_ptr<AuthMethod> method_;
    CVButton* close_ = nullptr;
    QWidget* body_ = nullptr;
    bool done_ = false;
};

// Shows the page in a modal dialog for a lapsed connection; true after a sign-in.
QCoro::Task<bool> showAuthRequestDialog(QWidget* context, TenantInfo connection,
                                        SignInActions actions);

}  // namespace corvanta
