/*
 * Shows the sign-in for one connection, as a browser view or as a user and password form, and
 * reports whether it succeeded. The page creates one sign-in method, asks it for an address to see
 * that it can start, then builds the view that shares this method. The view runs the login through
 * the supplied actions and signals success, which the page turns into a single finished signal;
 * the dialog function waits for that and returns it. Pages can vanish during any wait, so the
 * coroutines check a guarded pointer before touching their widget again.
 */
#include "features/auth/pages/auth_request_page.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/pages/sign_in_browser.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"

namespace corvanta {
namespace {

// The identity service's own addresses, which the sign-in browser may open over plain http or
// on a loopback host (a local or test installation).
QList<QUrl> identityAddresses(const BaseAuthConfig& config) {
    QList<QUrl> out;
    // A configuration may lack an endpoint, and an empty text would add an empty address to the
    // list.
    for (const QString& text : {config.authorizationEndpoint, config.tokenEndpoint})
        if (!text.isEmpty()) out.append(QUrl(text));
    // A DRACOON server signs its users in itself.
    if (config.key == QLatin1String("DRACOON") && config.host && !config.host->isEmpty())
        out.append(
            QUrl(QStringLiteral("https://") + *config.host + QStringLiteral("/oauth/authorize"),
                 QUrl::StrictMode));
    return out;
}

// The provider's reason for a redirect without code ("access_denied" and its description).
QString refusalOf(const QUrl& redirect) {
    const QUrlQuery query(redirect);
    // The readable description is preferred and the short error code is the fallback:
    // "?error=access_denied" alone gives "access_denied", and a redirect with neither gives an
    // empty text.
    QString reason = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    if (reason.isEmpty())
        reason = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    // The text comes from outside the program, so its length is limited before it is shown.
    return reason.left(500);
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what()).left(500);
}

}  // namespace

// Combines the redirect address, at which the browser stops and hands over, with the service
// addresses of this configuration.
SignInNavigationPolicy signInPolicyFor(const BaseAuthConfig& config) {
    return SignInNavigationPolicy(QUrl(authSetting(AuthSetting::redirectUri)),
                                  identityAddresses(config));
}

// The cubit and the clock are held by reference, so both must outlive the returned actions and the
// views that copy them.
SignInActions SignInActions::fromAuthCubit(AuthCubit& auth, Clock& clock) {
    SignInActions a;
    // The lambda only passes the task on and is no coroutine itself, so its capture need not live
    // until the task ends.
    a.codeLogin = [&auth](QString code, std::shared_ptr<AuthMethod> method,
                          std::optional<SharePointTenant> guest) {
        return auth.codeLogin(std::move(code), std::move(method), std::move(guest));
    };
    a.passwordLogin = [&auth](QString user, QString password, std::shared_ptr<AuthMethod> method) {
        return auth.passwordLogin(std::move(user), std::move(password), std::move(method));
    };
    a.passwordReset = [&auth](QString user, std::shared_ptr<AuthMethod> method) {
        return auth.passwordReset(std::move(user), std::move(method));
    };
    a.context = [&auth] { return auth.signInContext(); };
    a.clock = &clock;
    return a;
}

// ---- WindowsWebView ----

WindowsWebView::WindowsWebView(std::optional<TenantInfo> tenantInfo, bool isPopUp,
                               std::shared_ptr<AuthMethod> method,
                               std::optional<SharePointTenant> guestTenant, SignInActions actions,
                               QWidget* parent)
    : QWidget(parent),
      tenantInfo_(std::move(tenantInfo)),
      isPopUp_(isPopUp),
      method_(std::move(method)),
      guestTenant_(std::move(guestTenant)),
      actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Reads the member, because the `method` parameter has already been moved from.
    browser_ = new SignInBrowser(signInPolicyFor(method_->config()), this);
    column->addWidget(browser_);
    // Connected before the start below, so that no redirect can come before its receiver.
    connect(browser_, &SignInBrowser::redirectReached, this,
            [this](const QUrl& address) { onRedirect(address); });
    start();
}

QCoro::Task<void> WindowsWebView::start() {
    // Becomes null when the view is destroyed. After each wait it has to be checked before any
    // member is used, in the error path too.
    QPointer<WindowsWebView> self(this);
    try {
        // Asked again here: a method that draws its state and PKCE pair per address keeps the
        // pair of the address that is loaded.
        // The method outlives this view while it answers.
        const std::shared_ptr<AuthMethod> method = method_;
        const QString address = co_await method->authUrl(tenantInfo_, guestTenant_);
        if (!self) co_return;
        // The address is already percent-encoded, so it is parsed as such and not escaped a second
        // time.
        browser_->load(QUrl::fromEncoded(address.toUtf8()));
    } catch (const std::exception& error) {
        if (!self) co_return;
        browser_->showError(corvanta::tr("sign_in.address_failed", {errorText(error)}));
    }
}

// The address is taken by value, since the signal's reference would not last through the wait.
QCoro::Task<void> WindowsWebView::onRedirect(QUrl address) {
    QPointer<WindowsWebView> self(this);
    // The flag is never cleared, so a view starts at most one exchange, and a redirect reached
    // while one is running is ignored.
    if (exchanging_) co_return;
    const auto code = method_->codeFromRedirect(address);
    // No code means a refusal or a redirect that does not belong to this sign-in. The flag stays
    // unset, so a later redirect can still succeed.
    if (!code) {
        const QString reason = refusalOf(address);
        browser_->showError(reason.isEmpty() ? corvanta::tr("sign_in.no_code")
                                             : corvanta::tr("sign_in.refused", {reason}));
        co_return;
    }
    exchanging_ = true;
    browser_->showBusy();
    try {
        co_await actions_.codeLogin(*code, method_, guestTenant_);
    } catch (const std::exception& error) {
        // The log gets a fixed sentence only; the error's own text goes to the view.
        qDebug().noquote() << QStringLiteral("The sign-in's code exchange failed");
        if (!self) co_return;
        browser_->showError(corvanta::tr("sign_in.exchange_failed", {errorText(error)}));
        co_return;
    }
    if (!self) co_return;
    // The last step, because a receiver may close the page and this view with it.
    Q_EMIT signedIn();
}

// ---- UserPasswordView ----

UserPasswordView::UserPasswordView(std::optional<TenantInfo>, std::shared_ptr<AuthMethod> method,
                                   SignInActions actions, QWidget* parent)
    : QWidget(parent), method_(std::move(method)), actions_(std::move(actions)) {
    auto* outer = new QHBoxLayout(this);
    auto* form = new QWidget;
    // The stretches on both sides keep the narrow form centred however wide the page becomes.
    form->setMaximumWidth(300);
    outer->addStretch();
    outer->addWidget(form);
    outer->addStretch();
    auto* column = new QVBoxLayout(form);
    column->addStretch();
    auto* logo = new CorvantaLogo;
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    logo->setFixedHeight(80);
    column->addWidget(logo);

    user_ = new QLineEdit;
    user_->setObjectName(QStringLiteral("user"));
    user_->setPlaceholderText(corvanta::tr("common.user"));
    user_->setAccessibleName(corvanta::tr("common.user"));
    column->addWidget(user_);
    userError_ = new QLabel;
    userError_->setObjectName(QStringLiteral("userError"));
    userError_->setAccessibleName(QStringLiteral("User error"));
    userError_->setVisible(false);
    column->addWidget(userError_);

    auto* passwordBox = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordBox);
    passwordColumn->setContentsMargins(0, 16, 0, 0);
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(corvanta::tr("common.password"));
    password_->setAccessibleName(corvanta::tr("common.password"));
    passwordColumn->addWidget(password_);
    // The password field sits in a section of its own, so that reset mode can fold it away and
    // leave the user field in place.
    passwordSection_ = new ExpandedSection(passwordBox, true, {}, nullptr, actions_.clock);
    column->addWidget(passwordSection_);

    toggle_ = new CVButton(CVButtonVariant::text, corvanta::tr("common.reset_password"));
    toggle_->setObjectName(QStringLiteral("toggleReset"));
    toggle_->setAccessibleName(corvanta::tr("common.reset_password"));
    column->addWidget(toggle_, 0, Qt::AlignHCenter);
    submit_ = new CVButton(CVButtonVariant::soft, corvanta::tr("common.signIn"));
    submit_->setObjectName(QStringLiteral("submit"));
    submit_->setAccessibleName(corvanta::tr("common.signIn"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(submit_);
    column->addStretch();

    connect(toggle_, &QAbstractButton::clicked, this, [this] { setResetMode(!resetMode_); });
    connect(submit_, &QAbstractButton::clicked, this, [this] { submit(); });
    // Enter in either field does the same as the button; submit() itself guards against a second
    // run.
    connect(user_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QString UserPasswordView::fieldError() const {
    // isVisible() is also false while a parent is hidden, so an error is reported only when the
    // form is really on screen.
    return userError_->isVisible() ? userError_->text() : QString();
}

// Switches between signing in and asking for a password reset; submit() reads the mode when it
// runs.
void UserPasswordView::setResetMode(bool on) {
    resetMode_ = on;
    passwordSection_->setExpand(!on);
    const QString toggle =
        on ? corvanta::tr("common.back_to_login") : corvanta::tr("common.reset_password");
    // The toggle names the mode it leads to, while the submit button names the current action. The
    // accessible names were set explicitly and do not follow the text, so they are updated along
    // with it.
    toggle_->setText(toggle);
    toggle_->setAccessibleName(toggle);
    const QString submit =
        on ? corvanta::tr("common.reset_password") : corvanta::tr("common.signIn");
    submit_->setText(submit);
    submit_->setAccessibleName(submit);
}

// Blocks a second submit through the flag and input through the disabled widgets, so each path
// that leaves the form open has to call it again with false.
void UserPasswordView::setBusy(bool busy) {
    busy_ = busy;
    // The casts give the list one element type, as the four pointers have different classes.
    for (QWidget* w : {static_cast<QWidget*>(user_), static_cast<QWidget*>(password_),
                       static_cast<QWidget*>(toggle_), static_cast<QWidget*>(submit_)})
        w->setEnabled(!busy);
}

void UserPasswordView::toast(const QString& message, bool error) {
    // Messages need the clock; without one they are dropped and the form works on silently.
    if (!actions_.clock) return;
    Flushbar* bar = error ? CorvantaFlushbarHelper::createError(message)
                          : CorvantaFlushbarHelper::createSuccess(message);
    bar->show(this, *actions_.clock);
}

QCoro::Task<void> UserPasswordView::submit() {
    // Signals can arrive while a login is still waiting for its answer.
    if (busy_) co_return;
    QPointer<UserPasswordView> self(this);
    const QString user = user_->text().trimmed();
    if (user.isEmpty()) {
        userError_->setText(corvanta::tr("alerts.required"));
        userError_->setVisible(true);
        co_return;
    }
    userError_->setVisible(false);
    // Unlike the user name the password is not trimmed, since spaces can belong to it.
    const QString password = password_->text();
    setBusy(true);
    // Reset comes before the empty-password check, because it needs the user name only.
    if (resetMode_) {
        try {
            co_await actions_.passwordReset(user, method_);
        } catch (const std::exception&) {
            // The message is the same either way: it does not tell which accounts exist.
        }
        if (!self) co_return;
        toast(corvanta::tr("alerts.password_reset"), false);
        // Back to the sign-in form, as the next thing the user does is sign in with the new
        // password.
        setResetMode(false);
        setBusy(false);
        co_return;
    }
    // An empty password is not sent; the form just becomes usable again.
    if (password.isEmpty()) {
        setBusy(false);
        co_return;
    }
    bool ok = false;
    try {
        // False means that the server refused the pair, while an exception means that it could not
        // be asked; the two get different messages.
        ok = co_await actions_.passwordLogin(user, password, method_);
    } catch (const std::exception& error) {
        // The check could not be made (server down): say so and leave the form usable.
        if (!self) co_return;
        toast(corvanta::tr("sign_in.check_failed", {errorText(error)}), true);
        setBusy(false);
        co_return;
    }
    if (!self) co_return;
    if (ok) {
        // The form stays busy on success, so nothing can be submitted while the page closes.
        Q_EMIT signedIn();
        co_return;
    }
    toast(corvanta::tr("alerts.username_or_password"), true);
    setBusy(false);
}

// ---- AuthRequestPage ----

AuthRequestPage::AuthRequestPage(AuthRequestPageArgs args, SignInActions actions, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("authRequestPage"));
    // Without a configuration the SharePoint one is used, and start() then shows the browser view.
    const BaseAuthConfig config = args_.authConfig.value_or(AuthConfigs::sharePoint());
    // This one method object is shared with the view, so the state kept for an address is found
    // again when its redirect arrives.
    method_ = getAuthMethodInstance(config, actions_.context());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedHeight(32);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->addStretch();
    close_ = new CVButton(CVButtonVariant::text);
    close_->setObjectName(QStringLiteral("closeSignIn"));
    close_->setChildGlyph(icons::close);
    close_->setAccessibleName(corvanta::tr("common.close"));
    barRow->addWidget(close_);
    column->addWidget(bar);
    body_ = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    connect(close_, &QAbstractButton::clicked, this, [this] {
        // Closing and signing in can both end the page; whichever comes first sets the flag, so
        // finished is sent at most once.
        if (done_) return;
        done_ = true;
        Q_EMIT finished(false);
    });
    // Installed on the application because a key press goes to the focused child, which could
    // consume Escape before the page sees it.
    qApp->installEventFilter(this);
    // Comes after the body exists, since start() may add a widget to it without ever suspending.
    start();
}

// Receives the events of the whole program, so everything but a key press on a widget while the
// page is visible is passed on at once.
bool AuthRequestPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isVisible())
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // Escape counts only on the page itself or a widget inside it; other windows keep their own
    // handling.
    if (key->key() != Qt::Key_Escape || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    // After the key's own handling has returned: the page may go with the close.
    QTimer::singleShot(0, close_, [close = QPointer<CVButton>(close_)] {
        // Clicking the button takes the same path as the mouse, including the check that the page
        // has not already finished. The guarded pointer covers a page deleted before the timer
        // fires.
        if (close) close->click();
    });
    // Consumes the key, so that it does not also reach a surrounding QDialog, which closes itself
    // on Escape.
    return true;
}

AuthRequestPage::~AuthRequestPage() {
    // The filter goes first, so no key event is handled by a page that is being taken apart.
    qApp->removeEventFilter(this);
    // A sign-in still running for this page finishes without storing anything.
    method_->abandon();
    // Deleted here and not left to the base class, which would destroy the children only after
    // this page's members are gone.
    delete body_;
}

// Null until the address has arrived, and also when the page shows the password form or an error.
WindowsWebView* AuthRequestPage::webView() const {
    return body_->findChild<WindowsWebView*>();
}

UserPasswordView* AuthRequestPage::passwordView() const {
    return body_->findChild<UserPasswordView*>();
}

QCoro::Task<void> AuthRequestPage::start() {
    QPointer<AuthRequestPage> self(this);
    try {
        // Only its arrival matters: the web view asks for its own address.
        const std::shared_ptr<AuthMethod> method = method_;
        // A failure here replaces the view with a message, so the user sees the reason instead of
        // an empty browser.
        co_await method->authUrl(args_.tenantInfo, args_.guestTenant);
    } catch (const std::exception& error) {
        if (!self) co_return;
        auto* message = new QLabel(corvanta::tr("sign_in.address_failed", {errorText(error)}));
        // Plain text keeps markup inside an error message from being rendered.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setAccessibleName(QStringLiteral("Sign-in error"));
        body_->layout()->addWidget(message);
        co_return;
    }
    if (!self) co_return;
    QWidget* view = nullptr;
    // Both kinds of view use the same ending. If the page was closed in the meantime, a late
    // success is ignored.
    const auto onSignedIn = [this] {
        if (done_) return;
        done_ = true;
        Q_EMIT finished(true);
    };
    // Only an explicit basic configuration leads to the password form; everything else signs in
    // through the browser.
    if (args_.authConfig && args_.authConfig->authType == AuthType::basic) {
        auto* form = new UserPasswordView(args_.tenantInfo, method_, actions_);
        connect(form, &UserPasswordView::signedIn, this, onSignedIn);
        view = form;
    } else {
        auto* web = new WindowsWebView(args_.tenantInfo, args_.isPopUp, method_, args_.guestTenant,
                                       actions_);
        connect(web, &WindowsWebView::signedIn, this, onSignedIn);
        view = web;
    }
    // The layout makes the body the parent of the view, which is how webView() and passwordView()
    // find it and how the destructor deletes it in time.
    body_->layout()->addWidget(view);
}

// Opens the page in a dialog of its own and gives true only when the sign-in succeeded.
QCoro::Task<bool> showAuthRequestDialog(QWidget* context, TenantInfo connection,
                                        SignInActions actions) {
    AuthRequestPageArgs args;
    // Has to come before the connection is moved away in the next step.
    args.authConfig = AuthConfigs::ofConnection(connection);
    args.tenantInfo = std::move(connection);
    args.isPopUp = true;
    auto* dialog = new QDialog(context);
    // The dialog deletes itself and the page once closed, so neither may be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAccessibleName(corvanta::tr("common.signIn"));
    dialog->resize(720, 640);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new AuthRequestPage(std::move(args), std::move(actions));
    column->addWidget(page);
    // Shared between the handler and this coroutine, because the dialog that owns the handler may
    // be gone when the value is read. It stays false if the dialog closes without a finished
    // signal.
    auto result = std::make_shared<bool>(false);
    QObject::connect(page, &AuthRequestPage::finished, dialog, [dialog, result](bool ok) {
        *result = ok;
        // Ends the dialog, which in turn lets the wait below continue.
        dialog->done(ok ? QDialog::Accepted : QDialog::Rejected);
    });
    // open() returns at once, so the wait suspends this coroutine and needs no nested event loop.
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *result;
}

}  // namespace corvanta
