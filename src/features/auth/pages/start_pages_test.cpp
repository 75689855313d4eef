// The pages around signing in: welcome and sign-in pages, the back button, the sign-in area's
// reaction to first-connection links, the refresh page and the network overlay.
#include "features/auth/pages/start_pages.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "corvanta_ui/button.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/scaffold.h"
#include "features/auth/cubit/auth_state.h"
#include "features/auth/cubit/quick_setup_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/cubit.h"
#include "utils/localization.h"
#include "widgets/window_buttons.h"

using namespace corvanta;

namespace {

void saveScreen(QWidget& widget, const char* name) {
    widget.grab().save(test::screensDir(QStringLiteral("sign_in")) + QLatin1Char('/') +
                       QString::fromLatin1(name) + QStringLiteral(".png"));
}

TEST(StartPagesTest, WelcomeAndSignInPagesShowTheirControls) {
    int starts = 0;
    WelcomePage welcome([&] { ++starts; });
    welcome.resize(900, 650);
    welcome.show();
    saveScreen(welcome, "welcome_page");
    EXPECT_EQ(welcome.startButton()->text(), corvanta::tr("welcome.start_now").toUpper());
    EXPECT_EQ(welcome.findChild<QLabel*>(QStringLiteral("welcomeTitle"))->text(),
              corvanta::tr("welcome.title"));
    welcome.startButton()->click();
    EXPECT_EQ(starts, 1);

    for (const bool back : {true, false}) {
        SCOPED_TRACE(back);
        int backs = 0;
        auto* list = new QLabel(QStringLiteral("connections"));
        SignInPage page(back, list, [&] { ++backs; });
        page.resize(900, 650);
        page.show();
        if (back) saveScreen(page, "sign_in_page");
        auto* button = page.findChild<CVButton*>(QStringLiteral("backButton"));
        EXPECT_EQ(button != nullptr, back);
        EXPECT_TRUE(list->isVisible());
        if (button) {
            EXPECT_FALSE(button->accessibleName().isEmpty());
            button->click();
            EXPECT_EQ(backs, 1);
        }
    }
}

TEST(AuthPageTest, OpensOneAddConnectionDialogAtATimeAndGoesHomeAfterAnAddition) {
    test::FakeClock clock;
    QuickSetupCubit::Services links;
    links.initialLink = []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("corvanta://quicksetup_firstconnection?host=start");
    };
    QuickSetupCubit quickSetup(links);
    QStringList opened;
    int clears = 0;
    int homes = 0;
    // The dialog stays open until the test answers it (by naming the gate).
    QObject gate;
    AuthAreaServices services;
    services.clearStore = [&] { ++clears; };
    services.quickSetup = &quickSetup;
    services.goHome = [&] { ++homes; };
    services.showAddConnectionDialog = [&](QWidget*, QString code) -> QCoro::Task<bool> {
        opened << code;
        co_await qCoro(&gate, &QObject::objectNameChanged);
        co_return gate.objectName() == QLatin1String("added");
    };
    AuthPage page(new QLabel(QStringLiteral("nested")), services, &clock);
    EXPECT_EQ(clears, 1);
    // The start link arrives after the first frame.
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("start")});
    EXPECT_TRUE(page.dialogOpen());
    // A second link while the dialog is open opens nothing.
    quickSetup.onLinkReceived(QStringLiteral("corvanta://quicksetup_firstconnection?host=other"));
    EXPECT_EQ(opened.size(), 1);
    gate.setObjectName(QStringLiteral("cancelled"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.dialogOpen(); }));
    EXPECT_EQ(homes, 0);
    // The start link is read once; a later link opens the dialog again.
    test::runTask(quickSetup.readInitalDeepLink());
    EXPECT_EQ(opened.size(), 1);
    quickSetup.onLinkReceived(QStringLiteral("corvanta://quicksetup_firstconnection?host=next"));
    EXPECT_EQ(opened.last(), QStringLiteral("next"));
    gate.setObjectName(QStringLiteral("added"));
    ASSERT_TRUE(test::waitUntil([&] { return homes == 1; }));
}

TEST(AuthPageTest, TheTitleBarOffersTheWindowButtonsAndLeavesThePageBelowReachable) {
    test::FakeClock clock;
    int backs = 0;
    auto* signIn =
        new SignInPage(true, new QLabel(QStringLiteral("connections")), [&] { ++backs; });
    AuthPage page(signIn, AuthAreaServices{}, &clock);
    for (const QSize size : {QSize(900, 650), QSize(500, 400)}) {
        SCOPED_TRACE(size.width());
        page.resize(size);
        page.show();
        // The sign-in area and its sign-in page stand on page frames.
        ASSERT_TRUE(page.scaffold());
        EXPECT_TRUE(page.scaffold()->isAncestorOf(signIn));
        EXPECT_TRUE(signIn->findChild<CVScaffold*>());
        if (size.width() == 900) saveScreen(page, "sign_in_area");
        QWidget* bar = page.titleBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->geometry(), QRect(0, 0, size.width(), 31));
        EXPECT_FALSE(bar->accessibleName().isEmpty());
        auto* buttons = bar->findChild<WindowButtons*>();
        ASSERT_TRUE(buttons);
        // The window buttons sit at the right end, on top of the nested page.
        QToolButton* close = buttons->closeButton();
        const QPoint closeCentre = close->mapTo(&page, close->rect().center());
        EXPECT_GT(closeCentre.x(), size.width() - 120);
        QWidget* onClose = page.childAt(closeCentre);
        EXPECT_EQ(onClose, close) << (onClose ? onClose->metaObject()->className() : "none");
        EXPECT_FALSE(close->accessibleName().isEmpty());
        // The sign-in page's back button under the bar's free width still takes the click.
        auto* back = signIn->findChild<CVButton*>(QStringLiteral("backButton"));
        ASSERT_TRUE(back);
        const QPoint backTop = back->mapTo(&page, QPoint(back->width() / 2, 4));
        ASSERT_LT(backTop.y(), 31);
        QWidget* hit = page.childAt(backTop);
        EXPECT_TRUE(hit == back || back->isAncestorOf(hit));
    }
    saveScreen(page, "auth_page_title_bar");
}

TEST(RefreshPageTest, RefreshesTheConnectionOfTheHostingPage) {
    struct Case {
        const char* address;
        std::optional<bool> refreshAnswer;  // none: the refresh throws
        QStringList refreshed;
        bool signOut;
    };
    const Case cases[] = {
        {"https://app.example.test/#/refresh?tenantId=t1", true, {"t1"}, false},
        {"https://app.example.test/#/refresh?tenantId=t1", false, {"t1"}, true},
        {"https://app.example.test/#/refresh?tenantId=t1", std::nullopt, {"t1"}, true},
        {"https://app.example.test/refresh?tenantId=a%20b", true, {"a b"}, false},
        {"https://app.example.test/#/refresh", true, {}, false},
        {"", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QStringList refreshed;
        QList<QVariantMap> messages;
        RefreshPage page(
            QUrl(QString::fromLatin1(c.address)),
            [&](QString tenant) -> QCoro::Task<bool> {
                refreshed << tenant;
                if (!c.refreshAnswer) throw std::runtime_error("offline");
                co_return *c.refreshAnswer;
            },
            [&](QVariantMap message) { messages << message; });
        test::waitUntil([&] { return refreshed.size() == c.refreshed.size(); });
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshed, c.refreshed);
        EXPECT_EQ(messages.size(), c.signOut ? 1 : 0);
        if (!messages.isEmpty()) {
            EXPECT_EQ(messages.first().value(QStringLiteral("type")).toString(),
                      QStringLiteral("signOut"));
        }
    }
}

TEST(AuthOverlayTest, ANewThemeColourBlendsIntoTheNetworkNotice) {
    motion::setEnabled(true);
    Cubit<AuthState> auth(AuthState{});
    AuthOverlayServices services;
    services.auth = &auth;
    services.networkError = [&] { return auth.state().netWorkError; };
    services.checkAuth = []() -> QCoro::Task<void> { co_return; };
    test::FakeClock clock;
    services.clock = &clock;
    QWidget window;
    window.resize(400, 300);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Highlight, Qt::red);
    window.setPalette(palette);
    auto* overlay = new AuthOverlay(new QLabel(QStringLiteral("main view")), services, &window);
    overlay->resize(400, 300);
    window.show();
    AuthState error;
    error.netWorkError = true;
    auth.emit(error);
    ASSERT_TRUE(overlay->covering());
    const auto corner = [&] { return overlay->grab().toImage().pixelColor(2, 2); };
    QCoreApplication::processEvents();
    const QColor start = corner();
    palette.setColor(QPalette::Highlight, Qt::blue);
    window.setPalette(palette);
    // Red at first, blue by the end, through a blend of both.
    EXPECT_GT(corner().red(), corner().blue());
    bool blended = false;
    ASSERT_TRUE(test::waitUntil([&] {
        const QColor now = corner();
        blended = blended || (now.red() > 20 && now.blue() > 20);
        return now.blue() > 150 && now.red() < 60;
    }));
    EXPECT_TRUE(blended);
    EXPECT_GT(start.red(), 150);
    motion::setEnabled(std::nullopt);
}

TEST(AuthOverlayTest, CoversWhileTheNetworkIsGoneAndRetriesEveryFiveSeconds) {
    test::FakeClock clock;
    Cubit<AuthState> auth(AuthState{});
    int checks = 0;
    bool failNextCheck = true;
    AuthOverlayServices services;
    services.auth = &auth;
    services.networkError = [&] { return auth.state().netWorkError; };
    services.checkAuth = [&]() -> QCoro::Task<void> {
        ++checks;
        AuthState next = auth.state();
        next.netWorkError = failNextCheck;
        auth.emit(next);
        co_return;
    };
    services.clock = &clock;
    // The retry wakes up through the event loop once its time has come.
    const auto advance = [&](int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    auto* child = new QLabel(QStringLiteral("main view"));
    AuthOverlay overlay(child, services);
    overlay.resize(800, 600);
    overlay.show();
    EXPECT_FALSE(overlay.covering());
    EXPECT_TRUE(child->isEnabled());

    AuthState error;
    error.netWorkError = true;
    auth.emit(error);
    EXPECT_TRUE(overlay.covering());
    EXPECT_FALSE(child->isEnabled());
    EXPECT_TRUE(overlay.retrying());
    saveScreen(overlay, "network_overlay");
    EXPECT_EQ(checks, 0);
    advance(4999);
    EXPECT_EQ(checks, 0);
    advance(1);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(overlay.covering());
    // The failing check keeps the loop going: one check per 5 seconds, never two at once.
    failNextCheck = false;
    advance(5000);
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(overlay.covering());
    EXPECT_TRUE(child->isEnabled());
    advance(20000);
    EXPECT_EQ(checks, 2);

    // A later network error shows the overlay again and restarts the retries.
    auth.emit(error);
    EXPECT_TRUE(overlay.covering());
    advance(5000);
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(overlay.covering());
}

}  // namespace
