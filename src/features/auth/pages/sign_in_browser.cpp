/*
 * Embeds a web page for signing in and turns the address that ends the sign-in into a single
 * signal. Navigations go through the policy and requests through a second filter with its own copy
 * of it; both can find the redirect, and both lead to onRedirect, which lets only the first
 * through. A stacked layout shows the page, a busy indicator or an error text, and its current
 * entry is the state that isBusy and errorText read. When the web view module is missing, web_
 * stays null and load shows the module's error instead. Permission requests wait in a coroutine
 * for the user's answer, which then goes back to the engine.
 */
#include "features/auth/pages/sign_in_browser.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_ui/dialog.h"
#include "utils/widgets/web_view_module.h"

namespace corvanta {

// The answer starts as false and only the Allow button changes it, so every other way of ending
// the dialog reads as a denial.
QCoro::Task<bool> askWebPermission(QWidget* context, QString origin, QString permission) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* question = new QLabel(QStringLiteral("WebView has requested permission '") + permission +
                                QLatin1Char('\''));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setAccessibleName(question->text());
    // Who asks: the page of the sign-in could be any site the provider links to.
    auto* asker = new QLabel(origin);
    asker->setObjectName(QStringLiteral("permissionOrigin"));
    // The origin comes from outside the program. A QLabel left to itself guesses the format and
    // would render markup found in the string.
    asker->setTextFormat(Qt::PlainText);
    asker->setAccessibleName(QStringLiteral("Origin"));
    column->addWidget(question);
    column->addWidget(asker);
    auto* title = new QLabel(QStringLiteral("WebView permission requested"));
    title->setAccessibleName(title->text());
    auto answer = std::make_shared<bool>(false);
    // The button handlers are made before the dialog exists, so they reach it through this shared
    // holder, which is filled in after construction. The QPointer turns null when the dialog is
    // deleted, which the handlers check.
    auto holder = std::make_shared<QPointer<CorvantaDialog>>();
    std::vector<CorvantaDialogAction> actions;
    CorvantaDialogAction deny;
    deny.title = QStringLiteral("Deny");
    deny.type = ButtonType::outlined;
    deny.key = QStringLiteral("permissionDeny");
    deny.onPressed = [holder] {
        if (*holder) (*holder)->reject();
    };
    CorvantaDialogAction allow;
    allow.title = QStringLiteral("Allow");
    allow.type = ButtonType::elevated;
    allow.key = QStringLiteral("permissionAllow");
    allow.onPressed = [holder, answer] {
        *answer = true;
        if (*holder) (*holder)->accept();
    };
    actions.push_back(std::move(deny));
    actions.push_back(std::move(allow));
    CorvantaDialogOptions options;
    options.spacing = 14;
    auto* dialog = new CorvantaDialog(title, content, std::move(actions), options, context);
    dialog->setObjectName(QStringLiteral("webPermissionDialog"));
    // The dialog deletes itself on closing. The answer is therefore kept in shared memory and is
    // read after the wait without touching the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    *holder = dialog;
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *answer;
}

SignInBrowser::SignInBrowser(SignInNavigationPolicy policy, QWidget* parent)
    : QWidget(parent), policy_(std::move(policy)) {
    setAccessibleName(QStringLiteral("Sign-in page"));
    auto* pageArea = new QWidget;
    auto* column = new QVBoxLayout(pageArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    progress_ = new QProgressBar;
    progress_->setAccessibleName(QStringLiteral("Loading"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->setVisible(false);
    column->addWidget(progress_);

    if (const web::Module* engine = web::module()) {
        web::WebViewOptions options;
        options.accessibleName = QStringLiteral("Sign-in web page");
        options.refuseUnknownSchemes = true;
        // Every navigation of the page is decided, server redirects included.
        options.navigation = [this](const QUrl& url, bool) {
            // The return value tells the engine whether to go on. A redirect is handed over and
            // then refused, so its address is used without being opened; a blocked address is
            // announced by a signal and refused.
            switch (policy_.decide(url)) {
                case SignInNavigation::allow:
                    return true;
                case SignInNavigation::redirect:
                    onRedirect(url);
                    return false;
                case SignInNavigation::block:
                    break;
            }
            Q_EMIT navigationBlocked(url);
            return false;
        };
        // Every request to the redirect's origin (pictures, frames and scripts of a page as well
        // as navigations) and to loopback services the sign-in does not use is blocked. Runs on
        // the engine's IO thread: it reads only its own copy of the policy.
        options.requests = [policy = policy_](const QUrl& url, bool mainFrame) {
            // Only a main-frame request for the redirect address itself is reported, and the
            // report arrives in onRedirect. A picture or frame with that same address is blocked
            // silently, so it does not end the sign-in.
            if (policy.targetsRedirectOrigin(url))
                return mainFrame && isRedirectAddress(url, policy.redirect())
                           ? web::RequestVerdict::blockAndReport
                           : web::RequestVerdict::block;
            // The policy is asked here only about http and https. Requests with other schemes pass
            // this filter.
            const QString scheme = url.scheme().toLower();
            if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                policy.decide(url) == SignInNavigation::block)
                return web::RequestVerdict::block;
            return web::RequestVerdict::pass;
        };
        options.reported = [this](const QUrl& url) { onRedirect(url); };
        options.certificate = web::trustedByProgram;
        // The loading bar tells a screen reader whether the page has loaded, also once hidden.
        options.loadStarted = [this] {
            loading_ = true;
            progress_->setVisible(true);
            progress_->setAccessibleDescription(QStringLiteral("loading"));
        };
        // The success flag is ignored: the bar is hidden after a failed load too.
        options.loadFinished = [this](bool) {
            loading_ = false;
            progress_->setVisible(false);
            progress_->setAccessibleDescription(QStringLiteral("loaded"));
        };
        options.permissionRequested = [this](const QUrl& origin, int feature) {
            askPermission(origin, feature);
        };
        web_ = engine->create(options, pageArea);
        column->addWidget(web_->widget(), 1);
    } else {
        column->addStretch(1);
    }

    busy_ = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy_);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinner->setAccessibleName(QStringLiteral("Signing in"));
    busyColumn->addStretch();
    busyColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    busyColumn->addStretch();

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("signInError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setAccessibleName(QStringLiteral("Sign-in error"));

    // The page area has to be added first, because showPage selects it by index 0.
    stack_ = new QStackedLayout(this);
    stack_->addWidget(pageArea);
    stack_->addWidget(busy_);
    stack_->addWidget(error_);
}

// The web view's callbacks capture this object and use policy_ and progress_. Left to Qt's parent
// ownership, the view would be deleted only in the QWidget base destructor, when policy_ is
// already destroyed.
SignInBrowser::~SignInBrowser() {
    // The page goes first: none of its events reaches a browser half gone.
    if (web_) delete web_->widget();
    web_ = nullptr;
}

QWebEnginePage* SignInBrowser::page() const {
    return web_ ? web_->page() : nullptr;
}

void SignInBrowser::load(const QUrl& address) {
    if (!web_) {
        showError(QStringLiteral("The web view could not be loaded: ") + web::moduleError());
        return;
    }
    showPage();
    web_->load(address);
}

void SignInBrowser::showBusy() {
    stack_->setCurrentWidget(busy_);
}

void SignInBrowser::showError(const QString& message) {
    error_->setText(message);
    error_->setAccessibleDescription(message);
    stack_->setCurrentWidget(error_);
}

void SignInBrowser::showPage() {
    stack_->setCurrentIndex(0);
}

bool SignInBrowser::isBusy() const {
    return stack_->currentWidget() == busy_;
}

// The label keeps its last message after another entry is shown, so the text counts only while the
// label is the current entry.
QString SignInBrowser::errorText() const {
    return stack_->currentWidget() == error_ ? error_->text() : QString();
}

// The flag is not reset anywhere, not even by load, so one browser reports one redirect in its
// lifetime. It is set before the signal goes out, so a second report arriving while receivers run
// is dropped.
void SignInBrowser::onRedirect(const QUrl& address) {
    if (redirected_) return;
    redirected_ = true;
    if (web_) web_->stop();
    Q_EMIT redirectReached(address);
}

QCoro::Task<void> SignInBrowser::askPermission(QUrl origin, int feature) {
    QPointer<SignInBrowser> self(this);
    // Scheme, host and port remain, the part of the address that tells the user which site is
    // asking.
    const QString asker = origin.toString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                          QUrl::RemoveQuery | QUrl::RemoveFragment);
    const bool allowed =
        co_await askWebPermission(this, asker, web::module()->permissionName(feature));
    // The sign-in can be closed while the question is open. `self` must be tested first, because
    // web_ is a member of the object that may be gone.
    if (!self || !web_) co_return;
    // A denial is passed on as well as a grant, for the same origin and feature as in the request.
    web_->setPermission(origin, feature,
                        allowed ? web::PermissionPolicy::granted : web::PermissionPolicy::denied);
}

}  // namespace corvanta
