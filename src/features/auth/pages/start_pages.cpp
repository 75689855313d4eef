/*
 * Builds the pages around signing in, the wave-decorated frame that hosts them, and the network
 * notice laid over the main view. Navigation and sign-in work are handed in as functions, which
 * are checked for being empty before they are called. Children that overlap are placed by hand on
 * resize, with raise and lower setting their order. AuthPage's dialog and AuthOverlay's retry loop
 * are coroutines started without being awaited; they test a QPointer to their own widget after a
 * wait, because it can be deleted meanwhile.
 */
#include "features/auth/pages/start_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRegion>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <numbers>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/paint_utils.h"
#include "corvanta_ui/scaffold.h"
#include "features/auth/cubit/quick_setup_cubit.h"
#include "features/home/widget/home_page.h"
#include "layout_utils/layout_utils.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/cubit.h"
#include "utils/localization.h"

namespace corvanta {

// ---- CVBackButton ----

CVBackButton::CVBackButton(QWidget* child, bool showButton, std::function<void()> onPressed,
                           QWidget* parent)
    : QWidget(parent), child_(child) {
    // The child must not be null: it is taken over here and sized in resizeEvent without a check.
    child_->setParent(this);
    // button_ stays null from here on when no button is wanted, which resizeEvent tests.
    if (!showButton) return;
    button_ = new CVButton(CVButtonVariant::text, this);
    button_->setObjectName(QStringLiteral("backButton"));
    button_->setChildGlyph(icons::arrowBack);
    button_->setAccessibleName(corvanta::tr("sign_in.back"));
    CVButtonStyle style;
    style.maxZoomEffect = 1.15;
    button_->setButtonStyle(style);
    connect(button_, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    button_->raise();
}

void CVBackButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The child fills the whole widget and the button floats over its top left corner. No layout
    // manages the button, so it is sized from its own hint.
    child_->setGeometry(rect());
    if (button_) {
        button_->adjustSize();
        button_->move(16, 16);
        button_->raise();
    }
}

// ---- WelcomePage ----

WelcomePage::WelcomePage(std::function<void()> onStart, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomePage"));
    auto* outer = new QHBoxLayout(this);
    auto* box = new QWidget;
    box->setMaximumSize(350, 500);
    outer->addWidget(box, 0, Qt::AlignCenter);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 0, 24, 0);
    auto* logo = new CorvantaLogo;
    logo->setFixedHeight(125);
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    column->addWidget(logo);
    column->addSpacing(32);
    auto* title = new QLabel(corvanta::tr("welcome.title"));
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont font = title->font();
    font = cv::scaledFont(font, 1.3);
    font.setWeight(QFont::Medium);
    title->setFont(font);
    title->setAccessibleName(title->text());
    column->addWidget(title);
    column->addStretch(1);
    column->addSpacing(50);
    start_ = new CVButton(CVButtonVariant::solid, corvanta::tr("welcome.start_now").toUpper());
    start_->setObjectName(QStringLiteral("startNow"));
    // Upper case is for display only; a screen reader gets the normal spelling.
    start_->setAccessibleName(corvanta::tr("welcome.start_now"));
    // Adds 24 pixels to the button's own height: a hint of 40 gives a minimum of 64. The hint is
    // read after the label is set.
    start_->setMinimumHeight(start_->sizeHint().height() + 24);
    column->addWidget(start_);
    connect(start_, &QAbstractButton::clicked, this, [onStart = std::move(onStart)] {
        if (onStart) onStart();
    });
}

// ---- SignInPage ----

SignInPage::SignInPage(bool showBackButton, QWidget* connections, std::function<void()> onBack,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("signInPage"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addSpacing(50);
    auto* logo = new CorvantaLogo;
    logo->setFixedHeight(100);
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(25);
    // Without a connection list the stretch takes its place and keeps the logo at the top.
    if (connections)
        column->addWidget(connections, 1);
    else
        column->addStretch(1);
    // A transparent page frame: the sign-in area's frame and waves show through.
    CVScaffold::Parts parts;
    parts.body = new CVBackButton(content, showBackButton, std::move(onBack));
    parts.backgroundColor = QColor(Qt::transparent);
    CVScaffold::fill(this, parts);
}

// ---- AuthPage ----

AuthPage::AuthPage(QWidget* nested, AuthAreaServices services, Clock* clock, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("authPage"));
    // Runs each time this page is constructed, ahead of the quick-setup link that is read at the
    // end.
    if (services_.clearStore) services_.clearStore();
    // The waves along the bottom edge, the nested page above them.
    struct Wave {
        double height, speed, offset;
    };
    const Wave waves[] = {
        {220, 0.4, 0}, {160, 0.35, std::numbers::pi}, {260, 0.5, std::numbers::pi / 2}};
    // On the page frame: the waves, the nested page above them, the title bar on top.
    area_ = new QWidget;
    // Waves and title bar are in no layout, and area_ gets its size from the scaffold, so its
    // resize events are watched to place them again.
    area_->installEventFilter(this);
    for (const Wave& w : waves) {
        auto* wave = new AnimatedWave(w.height, w.speed, w.offset, area_, clock);
        wave->setAttribute(Qt::WA_TransparentForMouseEvents);
        waves_.emplace_back(wave, static_cast<int>(w.height));
    }
    auto* nestedLayout = new QVBoxLayout(area_);
    nestedLayout->setContentsMargins(0, 0, 0, 0);
    if (nested) nestedLayout->addWidget(nested);
    // The bar is a child of area_ but not part of its layout, so the nested page reaches up to the
    // top edge beneath it.
    titleBar_ = new DesktopWindowAppBar(std::nullopt, area_);
    CVScaffold::Parts parts;
    parts.body = area_;
    scaffold_ = CVScaffold::fill(this, parts);
    placeWaves();
    placeTitleBar();
    if (services_.quickSetup) {
        // Connected before the read below is queued, so a host announced by that read is not
        // missed.
        connect(services_.quickSetup, &QuickSetupCubit::hostReceived, this,
                [this](const QString& host) { onHost(host); });
        QPointer<QuickSetupCubit> quickSetup(services_.quickSetup);
        // The read waits until control is back in the event loop, after construction. It is
        // dropped if this page is deleted first, and the QPointer covers the cubit being deleted.
        QMetaObject::invokeMethod(
            this,
            [quickSetup] {
                if (quickSetup) quickSetup->readInitalDeepLink();
            },
            Qt::QueuedConnection);
    }
}

bool AuthPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        placeWaves();
        placeTitleBar();
    }
    return QWidget::eventFilter(watched, event);
}

void AuthPage::placeWaves() {
    // Along the bottom edge, below the nested page.
    for (const auto& [wave, height] : waves_) {
        // In an area 600 high, the wave of height 220 starts at y = 380. In an area lower than the
        // wave, y is negative and the wave's top is cut off.
        wave->setGeometry(0, area_->height() - height, area_->width(), height);
        // Each call puts its wave below all siblings, so the last one in the list ends up at the
        // very back and the first one is the foremost wave.
        wave->lower();
    }
}

void AuthPage::placeTitleBar() {
    titleBar_->setGeometry(0, 0, area_->width(), DesktopWindowAppBar::kHeight);
    titleBar_->raise();
    // Only its buttons take the pointer: the nested page's controls below its free width (the
    // back button) stay reachable, and a press there still moves the window.
    titleBar_->layout()->invalidate();
    titleBar_->layout()->activate();
    QRegion buttons;
    for (QWidget* child : titleBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        buttons += child->geometry();
    // Qt treats an empty mask as no mask, which would make the whole bar take the pointer. A
    // single pixel is used when there are no children.
    titleBar_->setMask(buttons.isEmpty() ? QRegion(0, 0, 1, 1) : buttons);
}

QCoro::Task<void> AuthPage::onHost(QString host) {
    // One dialog at a time: a second link while one is open is dropped.
    if (dialogOpen_ || !services_.showAddConnectionDialog) co_return;
    QPointer<AuthPage> self(this);
    dialogOpen_ = true;
    const bool added = co_await services_.showAddConnectionDialog(this, host);
    // The page may have been deleted while the dialog was open, so no member is touched before
    // this test.
    if (!self) co_return;
    dialogOpen_ = false;
    // Comes last because going home replaces the whole route stack, which can delete this page.
    if (added && services_.goHome) services_.goHome();
}

// ---- RefreshPage ----

std::optional<QString> refreshTenantOf(const QUrl& baseAddress) {
    // With a route behind "/#", QUrl takes everything after the # as fragment and finds no query.
    // Removing these two characters turns "/#/refresh?tenantId=t1" into "/refresh?tenantId=t1",
    // from which "t1" is read.
    const QUrl cleaned(baseAddress.toString().remove(QStringLiteral("/#")));
    const QUrlQuery query(cleaned);
    // A missing item gives nullopt, while an item present without a value gives an empty string.
    if (!query.hasQueryItem(QStringLiteral("tenantId"))) return std::nullopt;
    return query.queryItemValue(QStringLiteral("tenantId"), QUrl::FullyDecoded);
}

RefreshPage::RefreshPage(QUrl baseAddress, std::function<QCoro::Task<bool>(QString)> refresh,
                         std::function<void(QVariantMap)> postMessage, QWidget* parent)
    : QWidget(parent), refresh_(std::move(refresh)), postMessage_(std::move(postMessage)) {
    setObjectName(QStringLiteral("refreshPage"));
    setAccessibleName(QStringLiteral("Refresh"));
    CVScaffold::fill(this, {});
    // Starts the refresh without waiting for it; the constructor returns while it may still be
    // running.
    run(std::move(baseAddress));
}

QCoro::Task<void> RefreshPage::run(QUrl baseAddress) {
    const auto tenant = refreshTenantOf(baseAddress);
    // Without a tenant in the address nothing is refreshed and no message is sent.
    if (!tenant || !refresh_) co_return;
    // Copied into the coroutine because the page can be deleted during the wait; after it only
    // local variables are used.
    auto postMessage = postMessage_;
    bool ok = false;
    try {
        ok = co_await refresh_(*tenant);
    } catch (const std::exception&) {
        ok = false;
    }
    // Only failure is reported, whether refresh_ returned false or threw a std::exception. Success
    // sends nothing.
    if (!ok && postMessage) postMessage({{QStringLiteral("type"), QStringLiteral("signOut")}});
}

// ---- AuthOverlay ----

namespace {

// A translucent sheet with a spinner and the error text. shown_ is the colour being painted at the
// moment; during a theme change it moves from the old colour to the new one.
class NetworkErrorLayer : public QWidget {
public:
    explicit NetworkErrorLayer(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("networkErrorLayer"));
        setAccessibleName(corvanta::tr("alerts.networkError"));
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        spinner->setAccessibleName(QStringLiteral("Reconnecting"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        auto* text = new QLabel(corvanta::tr("alerts.networkError"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
        text->setAccessibleName(text->text());
        column->addWidget(text);
        column->addStretch();
        // Lets the sheet accept the setFocus call made by AuthOverlay when it appears.
        setFocusPolicy(Qt::StrongFocus);
        shown_ = targetColour();
    }

    QColor shownColour() const { return shown_.isValid() ? shown_ : targetColour(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), shownColour());
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::PaletteChange) return;
        // A new theme's colour blends in.
        const QColor from = shownColour();
        const QColor to = targetColour();
        if (from == to) return;
        // Stops a fade still in progress, so that two animations do not write shown_ in turn. The
        // new one starts from the colour visible now, so there is no jump.
        if (fade_) fade_->stop();
        fade_ = corvanta::motion::animateValue(this, from, to, corvanta::motion::kOverlayColour,
                                               QEasingCurve::Linear, [this](const QVariant& v) {
                                                   shown_ = v.value<QColor>();
                                                   update();
                                               });
    }

private:
    QColor targetColour() const {
        QColor colour = palette().color(QPalette::Highlight);
        // The main view stays faintly visible, with a fifth of its colour coming through.
        colour.setAlphaF(0.8);
        return colour;
    }
    QColor shown_;
    QPointer<QVariantAnimation> fade_;
};

}  // namespace

AuthOverlay::AuthOverlay(QWidget* child, AuthOverlayServices services, QWidget* parent)
    : QWidget(parent), child_(child), services_(std::move(services)) {
    setObjectName(QStringLiteral("authOverlay"));
    child_->setParent(this);
    // The notice is made when it is first needed: most starts never show it.
    if (services_.auth) connect(services_.auth, &CubitBase::changed, this, [this] { onChange(); });
    // Called once by hand: an error already set before construction sends no further signal.
    onChange();
}

// Visibility is asked relative to this widget, so the answer is right even while the overlay's own
// window is not shown, as during construction.
bool AuthOverlay::covering() const {
    return layer_ && layer_->isVisibleTo(this);
}

void AuthOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_) child_->setGeometry(rect());
    if (layer_) layer_->setGeometry(rect());
}

void AuthOverlay::onChange() {
    const bool error = services_.networkError && services_.networkError();
    // The cubit also signals changes that have nothing to do with the network. Nothing is done
    // when the flag is unchanged and the notice is already in the matching state.
    if (error == lastError_ && (error == covering())) return;
    lastError_ = error;
    // Pointer and keys go nowhere below the notice.
    if (child_) child_->setEnabled(!error);
    if (error && !layer_) layer_ = new NetworkErrorLayer(this);
    if (layer_) layer_->setVisible(error);
    if (error) {
        // A newly made layer has missed earlier resize events, so it is sized here, then put above
        // the child and given the focus that the disabled child can no longer hold.
        layer_->setGeometry(rect());
        layer_->raise();
        layer_->setFocus();
        retryLoop();
    }
}

// Waits, checks and repeats for as long as the network flag is set. checkAuth can change the cubit
// and so lead back through onChange to a second call of this function; running_ is true then, and
// that call ends at once. If the flag is still set after the check, the first loop begins another
// round; if it was cleared, onChange hides the notice and the loop ends.
QCoro::Task<void> AuthOverlay::retryLoop() {
    QPointer<AuthOverlay> self(this);
    while (self && !running_ && services_.networkError && services_.networkError()) {
        running_ = true;
        if (services_.clock) co_await delayOn(*services_.clock, services_.retryInterval);
        if (!self) co_return;
        if (services_.checkAuth) {
            try {
                co_await services_.checkAuth();
            } catch (const std::exception&) {
                // The check sets the flag itself; the loop goes on while it stays set.
            }
        }
        // The overlay can be deleted during the check as well as during the delay, so each wait
        // has its own test.
        if (!self) co_return;
        // Cleared just before the loop condition, which requires it to be false. There is no wait
        // between the two, so no other call can slip in.
        running_ = false;
    }
}

}  // namespace corvanta
