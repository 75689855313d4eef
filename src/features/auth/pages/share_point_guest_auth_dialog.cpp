/*
 * Signs a guest in through an embedded browser page and then lets the user pick one of the guest
 * tenants, or, without a connection, only collects an admin consent. The browser widget loads an
 * address, turns the redirect into a code, exchanges it for a token and emits that token to the
 * dialog widget, which either finishes at once or swaps the browser for a tenant list. The work
 * runs in coroutines on the widgets, so a QPointer to the widget is checked after an await before
 * its members are used again. Network steps come in as callbacks, and two builder functions wrap
 * the content in a modal frame.
 */
#include "features/auth/pages/share_point_guest_auth_dialog.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/pages/auth_request_page.h"
#include "features/auth/pages/sign_in_browser.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kGuestDialogWidth = 600;
constexpr int kGuestDialogHeight = 500;

// Wraps a finished string in a task, so both branches of authUrl return the same type. The
// by-value parameter lives in the coroutine frame and does not depend on the caller's string.
QCoro::Task<QString> readyAddress(QString address) {
    co_return address;
}

}  // namespace

// Fills only the address, code and exchange callbacks; the others stay as the caller sets them.
// The lambdas hold the cubit by reference, so it must outlive the returned actions and their
// copies. All three choose their branch by the presence of a connection, and must agree: a code
// from the impersonation address goes to codeOnlyLogin, one from the consent address to
// codeOnlyLoginAdmin.
GuestSignInActions GuestSignInActions::fromAuthCubit(AuthCubit& auth) {
    GuestSignInActions a;
    a.authUrl = [&auth](std::optional<TenantInfo> connection) -> QCoro::Task<QString> {
        if (connection) return readyAddress(auth.impersonationAuthUrl(*connection));
        return auth.adminConsentAuthUrl();
    };
    a.codeFromRedirect = [&auth](const QUrl& redirect, bool withConnection) {
        return withConnection ? auth.impersonationCode(redirect) : auth.adminConsentCode(redirect);
    };
    a.exchange = [&auth](QString code,
                         std::optional<TenantInfo> connection) -> QCoro::Task<QString> {
        if (connection) return auth.codeOnlyLogin(std::move(code), AuthConfigs::sharePoint());
        return auth.codeOnlyLoginAdmin(std::move(code));
    };
    return a;
}

// ---- SharePointGuestAuthWindows ----

SharePointGuestAuthWindows::SharePointGuestAuthWindows(std::optional<TenantInfo> connection,
                                                       GuestSignInActions actions, QWidget* parent)
    : QWidget(parent), connection_(std::move(connection)), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    browser_ = new SignInBrowser(signInPolicyFor(AuthConfigs::sharePoint()), this);
    column->addWidget(browser_);
    connect(browser_, &SignInBrowser::redirectReached, this,
            [this](const QUrl& address) { onRedirect(address); });
    // Comes last because a QCoro task runs at once up to its first suspension, and may therefore
    // use browser_ before the constructor returns.
    start();
}

QCoro::Task<void> SharePointGuestAuthWindows::start() {
    QPointer<SharePointGuestAuthWindows> self(this);
    QString address;
    try {
        address = co_await actions_.authUrl(connection_);
    } catch (const std::exception& error) {
        if (!self) co_return;
        // The error text is cut to 500 characters to bound what the page has to show.
        browser_->showError(
            corvanta::tr("sign_in.address_failed", {QString::fromUtf8(error.what()).left(500)}));
        co_return;
    }
    if (!self) co_return;
    browser_->load(QUrl::fromEncoded(address.toUtf8()));
}

// Takes the address by value, since the signal's reference need not survive a suspension.
QCoro::Task<void> SharePointGuestAuthWindows::onRedirect(QUrl address) {
    if (exchanging_) co_return;
    QPointer<SharePointGuestAuthWindows> self(this);
    // Only the code of this window's address counts; any other redirect is an exchange that
    // failed before it began.
    const auto code = actions_.codeFromRedirect(address, connection_.has_value());
    if (!code) {
        qDebug().noquote() << QStringLiteral("The guest sign-in's redirect carries no code of it");
        co_return;
    }
    // Set only once a code is found, so a redirect without one leaves the window ready for the
    // next. Set before the await, so a second redirect during the exchange is dropped and does not
    // start another.
    exchanging_ = true;
    QString token;
    try {
        token = co_await actions_.exchange(*code, connection_);
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("The guest sign-in's code exchange failed");
        co_return;
    }
    if (!self) co_return;
    // The receiver may end this window; nothing of it is touched afterwards.
    const auto check = actions_.checkPermissions;
    Q_EMIT tokenReceived(token);
    // Runs after the directly connected receivers have returned. With a connection, that need not
    // mean the tenants have been listed, because onToken may still be suspended.
    if (check) check();
}

// ---- SharePointGuestAuthDialog ----

SharePointGuestAuthDialog::SharePointGuestAuthDialog(std::optional<TenantInfo> connection,
                                                     GuestSignInActions actions, QWidget* parent)
    : QWidget(parent), connection_(std::move(connection)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("sharePointGuestAuthDialog"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The window gets its own copies of the connection and actions; adding it to the stack makes
    // this widget its parent.
    windows_ = new SharePointGuestAuthWindows(connection_, actions_);
    windows_->setAccessibleName(corvanta::tr("common.signIn"));
    stack_->addWidget(windows_);
    connect(windows_, &SharePointGuestAuthWindows::tokenReceived, this,
            [this](const QString& token) { onToken(token); });
}

// Empty until showTenants has set list_. The search is recursive, so it finds tiles at any depth
// below the scroll area.
QList<DocLibListTile*> SharePointGuestAuthDialog::tenantTiles() const {
    if (!list_) return {};
    return list_->findChildren<DocLibListTile*>();
}

QCoro::Task<void> SharePointGuestAuthDialog::onToken(QString token) {
    if (!connection_) {
        // The consent is given; the token is not used.
        Q_EMIT finished();
        co_return;
    }
    QPointer<SharePointGuestAuthDialog> self(this);
    std::vector<SharePointTenant> tenants;
    try {
        // The result stays in a local until the widget is known to be alive. The token is moved
        // into the member only after this call has used it.
        tenants = co_await actions_.guestAccounts(*connection_, token);
    } catch (const std::exception&) {
        // The sign-in window stays; the close action leaves.
        qDebug().noquote() << QStringLiteral("The guest tenants could not be listed");
        co_return;
    }
    if (!self) co_return;
    token_ = std::move(token);
    tenants_ = std::move(tenants);
    showTenants();
}

// Needs connection_ to be set, as each tile takes its icon from it; onToken returns earlier when
// it is not. An empty tenant list gives an empty page.
void SharePointGuestAuthDialog::showTenants() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("guestTenants"));
    scroll->setAccessibleName(corvanta::tr("sign_in.guest_tenants"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < tenants_.size(); ++i) {
        const SharePointTenant& tenant = tenants_[i];
        DocLibListTile::Options o;
        o.title = tenant.displayName;
        o.description = tenant.defaultDomain;
        o.hideDescription = tenant.defaultDomain.isEmpty();
        o.iconPath = connection_->iconPath();
        o.tappable = true;
        auto* tile = new DocLibListTile(o);
        // Captures a copy of the tenant, not the loop's reference, so a later tap does not depend
        // on tenants_.
        connect(tile, &DocLibListTile::tapped, this, [this, tenant] { chooseTenant(tenant); });
        column->addWidget(new StaggredListItem(int(i), tile, nullptr, actions_.clock));
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch();
    scroll->setWidget(inner);
    list_ = scroll;
    stack_->addWidget(scroll);
    stack_->setCurrentWidget(scroll);
    // The sign-in window, its browser and its redirect subscription go with it.
    windows_->hide();
    // Deletion is deferred because this can run inside the window's own tokenReceived emission,
    // when guestAccounts completes without suspending.
    windows_->deleteLater();
    windows_ = nullptr;
}

// One sign-in runs at a time: signingIn_ turns further taps away until the current one ends. An
// exception leaves added false and so ends like a refusal, with the list usable again.
QCoro::Task<void> SharePointGuestAuthDialog::chooseTenant(SharePointTenant tenant) {
    if (signingIn_ || !connection_ || !actions_.signInGuest) co_return;
    QPointer<SharePointGuestAuthDialog> self(this);
    signingIn_ = true;
    Q_EMIT guestSignInRunning(true);
    bool added = false;
    try {
        added = co_await actions_.signInGuest(*connection_, std::move(tenant));
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("The guest tenant's sign-in failed");
    }
    if (!self) co_return;
    signingIn_ = false;
    if (added) {
        // The frame is not announced as visible again here, since finished closes it.
        Q_EMIT finished();
        co_return;
    }
    Q_EMIT guestSignInRunning(false);
}

// ---- The dialog frame ----

CorvantaDialog* buildSharePointGuestAuthDialog(QWidget* context,
                                               std::optional<TenantInfo> connection,
                                               GuestSignInActions actions) {
    auto* content = new SharePointGuestAuthDialog(std::move(connection), std::move(actions));
    // As wide as the window allows, at most the dialog's width.
    const QWidget* window = context ? context->window() : nullptr;
    // Supposing a margin of 16, a window 500 wide leaves 500 - 32 - 28 = 440, which becomes the
    // width. One 900 wide leaves 840 and is capped at 600; one 220 wide leaves 160 and is raised
    // to 200.
    const int room =
        window ? window->width() - 2 * dialogWindowMargin(window->width()) - 28 : kGuestDialogWidth;
    content->setFixedSize(std::max(200, std::min(kGuestDialogWidth, room)), kGuestDialogHeight);
    auto* title = new QLabel(corvanta::tr("file_manager.workspace.new"));
    // Keeps Qt from reading markup into the translated text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::mediumTitle));
    title->setAccessibleName(title->text());
    // Filled once the frame exists; the close action reaches it through this.
    auto holder = std::make_shared<QPointer<CorvantaDialog>>();
    std::vector<CorvantaDialogAction> row;
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("guestDialogClose");
    // The weak pointer inside the holder keeps the frame from being owned by its own action, and
    // makes a press do nothing once the frame is gone.
    close.onPressed = [holder] {
        if (*holder) (*holder)->done(CorvantaDialog::declined);
    };
    row.push_back(close);
    auto* frame = new CorvantaDialog(title, content, std::move(row), {},
                                     context ? context->window() : nullptr);
    *holder = frame;
    frame->setAccessibleName(corvanta::tr("file_manager.workspace.new"));
    for (QWidget* w : frame->actionWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setAccessibleName(b->text());
    QObject::connect(content, &SharePointGuestAuthDialog::finished, frame,
                     [frame] { frame->done(CorvantaDialog::confirmed); });
    // The guest sign-in's page lies under this window-modal dialog: step aside meanwhile.
    QObject::connect(content, &SharePointGuestAuthDialog::guestSignInRunning, frame,
                     [frame](bool running) { frame->setVisible(!running); });
    return frame;
}

// Resumes the caller when the dialog has finished, without telling whether it was confirmed or
// declined. The context is used only before the first suspension.
QCoro::Task<void> showSharePointGuestOrAdminConsentAuthDialog(QWidget* context,
                                                              std::optional<TenantInfo> connection,
                                                              GuestSignInActions actions) {
    QPointer<CorvantaDialog> frame =
        buildSharePointGuestAuthDialog(context, std::move(connection), std::move(actions));
    // The builder sets neither deletion nor modality, so code that calls it directly has to
    // arrange both.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    co_await dialogFinished(frame.data());
}

}  // namespace corvanta
