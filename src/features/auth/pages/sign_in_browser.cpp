#include "features/auth/pages/sign_in_browser.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "corvanta_ui/dialog.h"
#include "utils/widgets/web_engine_start.h"
#include "widgets/file_viewer/upload_preview.h"

namespace corvanta {

// Decides every navigation of the sign-in page, server redirects included.
class SignInWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    SignInWebPage(SignInNavigationPolicy policy, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), policy_(std::move(policy)) {}

Q_SIGNALS:
    void redirectReached(QUrl address);
    void navigationBlocked(QUrl address);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        switch (policy_.decide(url)) {
            case SignInNavigation::allow:
                return true;
            case SignInNavigation::redirect:
                Q_EMIT redirectReached(url);
                return false;
            case SignInNavigation::block:
                break;
        }
        Q_EMIT navigationBlocked(url);
        return false;
    }
    // Pop-ups and new tabs stay closed.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    SignInNavigationPolicy policy_;
};

namespace {

// Blocks every request to the redirect's origin (pictures, frames and scripts of a page as well
// as navigations) and to loopback services the sign-in does not use. Runs on the browser's IO
// thread: it reads only its own copy of the policy, and reports through a queued signal.
class SignInRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    SignInRequestGuard(SignInNavigationPolicy policy, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), policy_(std::move(policy)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (policy_.targetsRedirectOrigin(url)) {
            info.block(true);
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                isRedirectAddress(url, policy_.redirect()))
                Q_EMIT redirectSeen(url);
            return;
        }
        const QString scheme = url.scheme().toLower();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            policy_.decide(url) == SignInNavigation::block)
            info.block(true);
    }

Q_SIGNALS:
    void redirectSeen(QUrl address);

private:
    const SignInNavigationPolicy policy_;
};

}  // namespace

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
    asker->setTextFormat(Qt::PlainText);
    asker->setAccessibleName(QStringLiteral("Origin"));
    column->addWidget(question);
    column->addWidget(asker);
    auto* title = new QLabel(QStringLiteral("WebView permission requested"));
    title->setAccessibleName(title->text());
    auto answer = std::make_shared<bool>(false);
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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    *holder = dialog;
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *answer;
}

SignInBrowser::SignInBrowser(SignInNavigationPolicy policy, QWidget* parent)
    : QWidget(parent), policy_(std::move(policy)) {
    setAccessibleName(QStringLiteral("Sign-in page"));
    prepareWebEngine();
    // No storage name: a private profile, nothing of the sign-in stays on disk.
    profile_ = new QWebEngineProfile(this);
    auto* guard = new SignInRequestGuard(policy_, profile_);
    profile_->setUrlRequestInterceptor(guard);
    connect(guard, &SignInRequestGuard::redirectSeen, this, &SignInBrowser::onRedirect,
            Qt::QueuedConnection);
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    page_ = new SignInWebPage(policy_, profile_, this);
    page_->setBackgroundColor(Qt::transparent);
    // Links of other schemes (this program's own among them) are never handed to the system.
    page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(page_, &SignInWebPage::redirectReached, this, &SignInBrowser::onRedirect);
    connect(page_, &SignInWebPage::navigationBlocked, this, &SignInBrowser::navigationBlocked);
    connect(page_, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                askPermission(origin, static_cast<int>(feature));
            });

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
    view_ = new QWebEngineView;
    view_->setPage(page_);
    view_->setAccessibleName(QStringLiteral("Sign-in web page"));
    column->addWidget(progress_);
    column->addWidget(view_, 1);
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        loading_ = true;
        progress_->setVisible(true);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this] {
        loading_ = false;
        progress_->setVisible(false);
    });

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

    stack_ = new QStackedLayout(this);
    stack_->addWidget(pageArea);
    stack_->addWidget(busy_);
    stack_->addWidget(error_);
}

SignInBrowser::~SignInBrowser() {
    // The page must go before its profile.
    delete view_;
    view_ = nullptr;
    delete page_;
    page_ = nullptr;
}

QWebEnginePage* SignInBrowser::page() const {
    return page_;
}

void SignInBrowser::load(const QUrl& address) {
    showPage();
    page_->load(address);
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

QString SignInBrowser::errorText() const {
    return stack_->currentWidget() == error_ ? error_->text() : QString();
}

void SignInBrowser::onRedirect(const QUrl& address) {
    if (redirected_) return;
    redirected_ = true;
    page_->triggerAction(QWebEnginePage::Stop);
    Q_EMIT redirectReached(address);
}

QCoro::Task<void> SignInBrowser::askPermission(QUrl origin, int feature) {
    QPointer<SignInBrowser> self(this);
    const QString asker = origin.toString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                          QUrl::RemoveQuery | QUrl::RemoveFragment);
    const bool allowed = co_await askWebPermission(this, asker, permissionName(feature));
    if (!self || !page_) co_return;
    page_->setFeaturePermission(
        origin, static_cast<QWebEnginePage::Feature>(feature),
        allowed ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

}  // namespace corvanta

#include "sign_in_browser.moc"
