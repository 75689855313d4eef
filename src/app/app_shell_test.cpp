/*
 * Tests the application frame from the route table up to the complete home page. The first tests
 * use a bare router, a splash controller with fake services, and small window helpers; the later
 * ones build the real root widget in a window and look for its parts in the widget tree. Time
 * comes from a fake clock where a delay is tested and from the system clock where animations run.
 * Localization and the motion switch are shared by the whole process, so tests that change them
 * set them back at their end. Results that arrive through the event loop are awaited with
 * test::waitUntil.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/router_view.h"
#include "app/window_events.h"
#include "corvanta_branding/logos.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui/user_menu.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/pages/file_manager_page.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/file_manager/widget/tabs/tabs_manager_view.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/widget/home_page.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/notifications/widget/notifications_dialog.h"
#include "features/splash_screen/pages/splash_screen_page.h"
#include "features/splash_screen/splash_controller.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/widget/file_upload/actions_view_listener_view.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
#include "features/transfers/widget/overlay/in_app_file_downloading_overlay.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "widgets/window_buttons.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// The router takes ownership of both guards; these two let everything through, so only an unknown
// location can fail.
std::unique_ptr<AppRouter> makeRouter() {
    return std::make_unique<AppRouter>(std::make_unique<AuthGuard>(),
                                       std::make_unique<SmartUploadOnlyGuard>());
}

// Lists the matched routes from the top level down, so a comparison covers the whole chain and not
// just the leaf.
QStringList routeNames(const StackEntry& entry) {
    QStringList names;
    for (const RouteMatch& match : entry.matches) names << match.route->name;
    return names;
}

// Each location is paired with its full chain of route names. "/home" gives HomeRoute alone, since
// a parent whose own path is named needs no child, while "/home/file-manager" goes on to the tab
// route below it.
TEST(AppRouter, ResolvesEveryRouteOfTheTable) {
    const struct {
        const char* location;
        QStringList expected;
    } cases[] = {
        {"/", {"SplashScreenRoute"}},
        {"/smart-search?themeMode=dark", {"SmartSearchRoute"}},
        {"/smart-upload", {"SmartUploadRoute"}},
        {"/file-manager", {"FileManagerRoute"}},
        {"/refresh", {"RefreshRoute"}},
        {"/home", {"HomeRoute"}},
        {"/home/dashboard-page", {"HomeRoute", "DashboardRoute"}},
        {"/home/smart-chat", {"HomeRoute", "SmartChatRoute"}},
        {"/home/task-board", {"HomeRoute", "TaskBoardRoute"}},
        {"/home/smart-search", {"HomeRoute", "SmartSearchTabRoute"}},
        {"/home/file-manager", {"HomeRoute", "FileManagerRouter", "FileManagerTabRoute"}},
        {"/home/file-manager/any/thing", {"HomeRoute", "FileManagerRouter", "FileManagerTabRoute"}},
        {"/auth-page", {"AuthRoute"}},
        {"/auth-page/sign-in-page", {"AuthRoute", "SignInRoute"}},
        {"/auth-page/welcome-page", {"AuthRoute", "WelcomeRoute"}},
        {"/auth-page/setup-page", {"AuthRoute", "SetupRoute"}},
        {"/auth-request-page", {"AuthRequestRoute"}},
    };
    for (const auto& c : cases) {
        const auto entry = AppRouter::resolve(QString::fromLatin1(c.location));
        ASSERT_TRUE(entry) << c.location;
        EXPECT_EQ(routeNames(*entry), c.expected) << c.location;
    }
    // These fail at three depths: no top-level row, no child of that name, and a segment left over
    // after a route without children. The file manager path above accepts surplus segments because
    // it has a redirect child.
    for (const char* unknown : {"/nowhere", "/home/nowhere", "/auth-page/welcome-page/x"}) {
        EXPECT_FALSE(AppRouter::resolve(QString::fromLatin1(unknown))) << unknown;
    }
    // The query takes no part in matching and is kept apart in the entry.
    EXPECT_EQ(AppRouter::resolve("/smart-search?themeMode=dark")->query.queryItemValue("themeMode"),
              "dark");
    EXPECT_TRUE(AppRouter::resolve("/auth-request-page")->leaf().fullscreenDialog);
    // pathOf runs the other way, from a name to a path. The tab route adds no segment of its own,
    // so its path equals that of its parent.
    EXPECT_EQ(AppRouter::pathOf("WelcomeRoute"), "/auth-page/welcome-page");
    EXPECT_EQ(AppRouter::pathOf("FileManagerTabRoute"), "/home/file-manager");
    EXPECT_EQ(AppRouter::pathOf("SplashScreenRoute"), "/");
}

// Counts how often the auth guard is asked and then behaves like the real one. The counter belongs
// to the test, because the guard itself disappears into the router; it must outlive that router.
class CountingGuard : public AuthGuard {
public:
    int* calls;
    explicit CountingGuard(int* c) : calls(c) {}
    void onNavigation(NavigationResolver& resolver, AppRouter& router) override {
        ++*calls;
        AuthGuard::onNavigation(resolver, router);
    }
};

// Refuses every route that carries the smartUploadOnly kind.
class RejectingGuard : public SmartUploadOnlyGuard {
public:
    void onNavigation(NavigationResolver& resolver, AppRouter&) override { resolver.next(false); }
};

TEST(AppRouter, GuardsLetNavigationContinueAndFailuresKeepTheStack) {
    int authCalls = 0;
    AppRouter router(std::make_unique<CountingGuard>(&authCalls),
                     std::make_unique<SmartUploadOnlyGuard>());
    QSignalSpy changed(&router, &AppRouter::stackChanged);
    EXPECT_TRUE(router.replaceAll("/"));
    EXPECT_TRUE(router.replaceAll("/home"));
    // "/" carries only the smartUploadOnly kind and "/home" carries auth too, so two navigations
    // make one call.
    EXPECT_EQ(authCalls, 1);
    EXPECT_EQ(router.stack().size(), 1u);
    EXPECT_TRUE(router.push("/auth-request-page",
                            AuthRequestRouteArgs{"k", {}, false, "sharepoint", {}, {}, {}}));
    // The arguments are found on the last match, the leaf, where enter puts them; any_cast without
    // a pointer throws if another type was stored.
    EXPECT_EQ(std::any_cast<AuthRequestRouteArgs>(router.current()->matches.back().arguments)
                  .connectorKey,
              "sharepoint");
    EXPECT_TRUE(router.pop());
    EXPECT_FALSE(router.push("/missing"));
    EXPECT_EQ(router.current()->leaf().name, "HomeRoute");
    // After the pop the home entry is alone on the stack, so this takes the in-place branch.
    EXPECT_TRUE(router.navigateToHomeChild("TaskBoardRoute"));
    EXPECT_EQ(router.current()->leaf().name, "TaskBoardRoute");
    // WelcomeRoute lies at "/auth-page/welcome-page", outside "/home", and is refused before any
    // guard runs.
    EXPECT_FALSE(router.navigateToHomeChild("WelcomeRoute"));
    // Five changes: two replaceAll, one push, one pop and the move to the task board. The push of
    // "/missing" and the welcome route as a home child emit nothing.
    EXPECT_EQ(changed.count(), 5);

    // The sign-in page and its parent have no guards, so even a rejecting guard cannot stop them.
    // The welcome page has one, and its refusal leaves the sign-in entry in place.
    AppRouter strict(std::make_unique<AuthGuard>(), std::make_unique<RejectingGuard>());
    EXPECT_TRUE(strict.replaceAll("/auth-page/sign-in-page"));
    EXPECT_FALSE(strict.replaceAll("/auth-page/welcome-page"));
    EXPECT_EQ(strict.current()->leaf().name, "SignInRoute");
}

// Sign-in, workspace and permissions as the splash page sees them.
class FakeSplashServices : public SplashServices {
public:
    // The counters run on for the life of the fixture, also across a second controller.
    int primaryChecks = 0, workspaceLoads = 0, otherChecks = 0, permissionChecks = 0;
    bool failLoad = false;
    bool holdLoad = false;
    bool released = false;  // lets a held load finish
    void checkAuthOnlyPrimary() override { ++primaryChecks; }
    // With holdLoad set, the task sleeps in steps of one millisecond until `released` is true,
    // which keeps the load open while a test acts. failLoad is read only after that, so a held
    // load can still fail.
    QCoro::Task<void> loadWorkspace() override {
        ++workspaceLoads;
        if (holdLoad) {
            while (!released) co_await QCoro::sleepFor(1ms);
        }
        if (failLoad) throw std::runtime_error("offline");
    }
    // The co_return makes this a coroutine that ends without waiting.
    QCoro::Task<void> checkAuthOthers() override {
        ++otherChecks;
        co_return;
    }
    void checkPermissions() override { ++permissionChecks; }
    // Plays the part of the sign-in service: a test calls it to announce a signed-in or signed-out
    // state.
    void state(bool signedIn) { Q_EMIT signInStateChanged(signedIn); }
};

// A started splash controller on a router that stands at "/". The controller refers to the clock,
// the services and the router, so it is declared last and destroyed first.
class SplashTest : public testing::Test {
protected:
    test::FakeClock clock;
    FakeSplashServices services;
    std::unique_ptr<AppRouter> router = makeRouter();
    int enlarged = 0;
    std::unique_ptr<SplashController> controller;
    void SetUp() override {
        // The splash entry must exist before the controller starts: top() reads the current entry,
        // and the tests compare against this starting point.
        router->replaceAll("/");
        controller =
            std::make_unique<SplashController>(services, *router, clock, [this] { ++enlarged; });
        controller->start();
    }
    QString top() const { return router->current()->leaf().name; }
};

TEST_F(SplashTest, SignedOutGoesToWelcomeWithoutLoadingTheWorkspace) {
    EXPECT_EQ(services.primaryChecks, 1);
    EXPECT_FALSE(controller->showLoading());
    // No real waiting: the fake clock jumps the two seconds after which the loading indicator is
    // due.
    clock.advance(2s);
    EXPECT_TRUE(controller->showLoading());
    services.state(false);
    EXPECT_EQ(top(), "WelcomeRoute");
    EXPECT_EQ(router->current()->path, "/auth-page/welcome-page");
    EXPECT_EQ(services.workspaceLoads, 0);
    EXPECT_EQ(enlarged, 1);
}

TEST_F(SplashTest, SignedInLoadsTheWorkspaceOnceThenGoesHome) {
    // Holding the load gives the second signal a load to collide with; otherwise the first could
    // already have finished.
    services.holdLoad = true;
    services.state(true);
    services.state(true);  // arrives while the load still runs: only enlarges
    EXPECT_EQ(enlarged, 1);
    EXPECT_EQ(top(), "SplashScreenRoute");
    services.released = true;
    ASSERT_TRUE(test::waitUntil([&] { return top() == "HomeRoute"; }));
    // One load for two signals shows that the running load is not started again. The enlarge count
    // is one before the load ends and two once home is shown.
    EXPECT_EQ(services.workspaceLoads, 1);
    EXPECT_EQ(enlarged, 2);
    // Awaited on its own, since the permission check may follow the navigation by some turns of
    // the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return services.permissionChecks == 1; }));
    EXPECT_EQ(services.otherChecks, 1);
}

TEST_F(SplashTest, FailedLoadCarriesOnAndAGonePageNavigatesNowhere) {
    // The load throws, yet the home page is still reached: a workspace that cannot be loaded does
    // not lock the user out.
    services.failLoad = true;
    services.state(true);
    ASSERT_TRUE(test::waitUntil([&] { return top() == "HomeRoute"; }));

    router->replaceAll("/");
    // The old controller is destroyed by this assignment, before the next signal, so only the new
    // one answers it.
    controller =
        std::make_unique<SplashController>(services, *router, clock, [this] { ++enlarged; });
    services.failLoad = false;
    services.holdLoad = true;
    services.released = false;
    services.state(true);
    controller.reset();  // the page is gone before the load completes
    services.released = true;
    // The first run already counted one check, so two means that the second run went through to
    // its end although its controller is gone. Only then does the unchanged route prove that no
    // navigation took place.
    EXPECT_TRUE(test::waitUntil([&] { return services.permissionChecks == 2; }));
    EXPECT_EQ(top(), "SplashScreenRoute");
}

// The page: the logo on the page frame, and only two seconds in the loading indicator, made
// then and shimmering while it shows.
TEST_F(SplashTest, PageShowsTheLogoThenTheLoadingIndicatorOnItsFrame) {
    // The fixture's controller goes first, so that the page under test is the only one that reacts
    // to the services and moves the router.
    controller.reset();
    router->replaceAll("/");
    QWidget window;
    window.resize(900, 600);
    auto* page = new SplashScreenPage(services, *router, clock, &window);
    // The window has no layout, so the page must be given its size by hand.
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(page->scaffold());
    EXPECT_TRUE(page->scaffold()->isAncestorOf(page->logo()));
    EXPECT_TRUE(page->logo()->isVisible());
    EXPECT_EQ(page->logo()->height(), 150);
    EXPECT_FALSE(page->loading()) << "nothing of the indicator is made for a quick start";
    const QString folder = test::screensDir(QStringLiteral("splash"));
    window.grab().save(folder + QStringLiteral("/logo.png"));
    clock.advance(2s);
    ASSERT_TRUE(page->loading());
    EXPECT_TRUE(page->scaffold()->isAncestorOf(page->loading()));
    EXPECT_TRUE(page->loading()->isVisible());
    EXPECT_TRUE(page->loading()->shimmering());
    EXPECT_FALSE(page->logo()->isVisible());
    EXPECT_EQ(page->loading()->height(), 100);
    window.grab().save(folder + QStringLiteral("/loading.png"));
    // Hiding has to stop the shimmer, or its animation would keep running unseen.
    page->loading()->hide();
    EXPECT_FALSE(page->loading()->shimmering());
}

// The columns are the event, the opaque flag before it, whether the window is maximised, and the
// flag expected after it. Blur gives the opposite of maximised: opaque for a normal window, not
// opaque for a maximised one. Close leaves the flag as it was.
TEST(WindowEvents, OpaqueBackgroundFollowsTheWindowState) {
    const struct {
        WindowEvent event;
        bool before;
        bool maximized;
        bool after;
    } cases[] = {
        {WindowEvent::maximize, false, true, true},
        {WindowEvent::unmaximize, true, false, false},
        {WindowEvent::enterFullScreen, false, false, true},
        {WindowEvent::leaveFullScreen, true, false, false},
        {WindowEvent::focus, true, true, true},  // maximised: focus keeps it opaque
        {WindowEvent::focus, true, false, false},
        {WindowEvent::blur, false, false, true},
        {WindowEvent::blur, false, true, false},
        {WindowEvent::close, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opaqueBackgroundAfter(c.event, c.before, c.maximized), c.after)
            << static_cast<int>(c.event) << c.before << c.maximized;
    }
}

// Writes the effect calls down in order, with the tint in the text, so one comparison checks
// number, order and colour.
class RecordingEffects : public WindowEffectSink {
public:
    std::vector<QString> calls;
    void disableEffect() override { calls.push_back("disabled"); }
    void setAcrylic(const QColor& tint) override { calls.push_back("acrylic " + tint.name()); }
};

TEST(WindowsAcrylicFix, OneDisableWhileMovingAndOneAcrylicAfter) {
    test::FakeClock clock;
    RecordingEffects effects;
    QWidget window;
    WindowsAcrylicFix fix(
        &window, effects, [] { return QColor(0xF0F0F0); }, clock);
    window.move(10, 10);
    // Three moves, the last one 100 ms after the others, must switch the effect off just once.
    fix.onMove();
    fix.onMove();
    clock.advance(100ms);
    fix.onMove();
    EXPECT_EQ(effects.calls, std::vector<QString>{"disabled"});
    // By now 300 ms have passed since the last move, long enough to count as standing still, and
    // the acrylic returns once with the colour from the callback.
    clock.advance(300ms);
    EXPECT_EQ(effects.calls, (std::vector<QString>{"disabled", "acrylic #f0f0f0"}));
    EXPECT_FALSE(fix.effectOff());
}

TEST(WindowSize, StoredOnCloseAndReadBack) {
    QTemporaryDir dir;
    PreferencesStore preferences(dir.filePath("prefs.ini"));
    // Nothing stored gives no size at all, which a caller can tell apart from a stored one.
    EXPECT_EQ(storedWindowSize(preferences), std::nullopt);
    storeWindowSize(preferences, QSize(1200, 900));
    // Width and height are stored as two separate doubles; reading the keys directly pins their
    // names, which a pure round trip would not.
    EXPECT_EQ(preferences.getDouble("windowheight"), 900.0);
    EXPECT_EQ(preferences.getDouble("windowwidth"), 1200.0);
    EXPECT_EQ(storedWindowSize(preferences), QSize(1200, 900));
}

// What the app root's page builders take from the registry.
class AppRootTest : public testing::Test {
protected:
    // The real clock, since these tests let animations run in real time.
    SystemClock clock;
    test::TempHydratedStore temp;
    QTemporaryDir& dir = temp.dir;
    ServiceRegistry registry;
    void SetUp() override {
        // The language is shared by the whole process; loading it here frees each test from what
        // an earlier one left behind.
        Localization::instance().load("en");
        registry.registerExternal<Clock>(clock);
        registry.registerShared(temp.store);
        registry.registerSingleton(std::make_unique<PreferencesStore>(dir.filePath("prefs.ini")));
        // The router is registered apart from the root widget, so it survives when AppRestart
        // builds a new root.
        registry.registerSingleton(makeRouter());
    }
    // The application root in an 800 by 600 window, on the welcome page.
    App* showWelcome(QWidget& window) {
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        auto* restart = new AppRestart(registry, &window);
        layout->addWidget(restart);
        window.show();
        App* app = restart->app();
        app->router().replaceAll("/auth-page/welcome-page");
        return app;
    }
};

TEST_F(AppRootTest, StartsAtTheSplashAndRestartBuildsEverythingAnew) {
    QWidget window;
    window.resize(1000, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* restart = new AppRestart(registry, &window);
    layout->addWidget(restart);
    window.show();
    App* first = restart->app();
    EXPECT_EQ(first->router().current()->leaf().name, "SplashScreenRoute");
    EXPECT_NE(dynamic_cast<SplashScreenPage*>(first->routerView()->currentPage()), nullptr);
    first->theme().changeTheme(ThemeMode::dark);
    // themeOf finds the root's theme from a widget inside it, as AppRestart::of further down finds
    // the restart widget.
    EXPECT_EQ(App::themeOf(first->routerView()), &first->theme());

    // A workspace reset keeps the registered router; the restarted root starts it again at the
    // splash page.
    AppRouter& second = registry.get<AppRouter>();
    second.replaceAll("/auth-page/welcome-page");
    const int key = restart->key();
    AppRestart::of(first->routerView())->restartApp();
    EXPECT_NE(restart->key(), key);
    // Only the addresses are compared; `first` must not be used any more after the restart.
    EXPECT_NE(restart->app(), first);
    // The same router object serves the new root, yet it has left the welcome page for the splash
    // page.
    EXPECT_EQ(&restart->app()->router(), &second);
    EXPECT_EQ(second.current()->leaf().name, "SplashScreenRoute");
    EXPECT_EQ(restart->app()->theme().state().currentMode, ThemeMode::dark);  // from the store
}

TEST_F(AppRootTest, ClosingTheWindowStoresItsSizeAndLocaleChangeKeepsTheRoute) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* restart = new AppRestart(registry, &window);
    layout->addWidget(restart);
    window.resize(1111, 777);
    window.show();
    App* app = restart->app();
    app->router().replaceAll("/auth-page/welcome-page");
    // Looks the label up anew on each call, because a language change may replace the page.
    // Without a label it gives an empty text, so the comparison fails instead of crashing.
    auto title = [&] {
        auto* label = app->routerView()->currentPage()->findChild<QLabel*>("placeholderTitle");
        return label ? label->text() : QString();
    };
    EXPECT_EQ(title(), "Welcome to dorvik");
    Localization::instance().changeLocale("de", &registry.get<PreferencesStore>());
    EXPECT_EQ(title(), "Willkommen bei dorvik");
    EXPECT_EQ(app->router().current()->leaf().name, "WelcomeRoute");
    // Back to English for whatever runs next in this process.
    Localization::instance().load("en");

    app->handleWindowEvent(WindowEvent::blur);
    EXPECT_TRUE(app->opaqueBackground());
    // Closing the outer window is enough: the root inside notices it and stores the outer size,
    // 1111 by 777.
    window.close();
    EXPECT_EQ(registry.get<PreferencesStore>().getDouble("windowwidth"), 1111.0);
    EXPECT_EQ(registry.get<PreferencesStore>().getDouble("windowheight"), 777.0);
}

TEST_F(AppRootTest, ANewThemeBlendsInAndGoingBackFadesThePageIn) {
    // Forces animations on, whatever the surroundings say; nullopt at the end takes the override
    // back.
    motion::setEnabled(true);
    QWidget window;
    App* app = showWelcome(window);
    QCoreApplication::processEvents();
    app->theme().changeTheme(ThemeMode::dark);
    EXPECT_NE(app->findChild<QLabel*>("crossFade"), nullptr) << "the old look fades out";
    // The cover with the old look must also go away again, or it would lie over the new theme.
    EXPECT_TRUE(test::waitUntil([&] { return !app->findChild<QLabel*>("crossFade"); }));

    QWidget* welcome = app->routerView()->currentPage();
    ASSERT_TRUE(app->router().push("/auth-page/sign-in-page"));
    QCoreApplication::processEvents();
    ASSERT_NE(app->routerView()->currentPage(), welcome);
    // Only direct children are searched, so a fade of some widget deeper in the page is not
    // mistaken for the page's own.
    const auto fadeCover = [&] {
        return welcome->findChild<QWidget*>("pageFade", Qt::FindDirectChildrenOnly);
    };
    // The fade from the page's first showing has to be over, or the cover found after the pop
    // could be that old one.
    ASSERT_TRUE(test::waitUntil([&] { return !fadeCover(); }));
    // A widget of the page's own, first among its children.
    QPointer<QWidget> own = new QWidget(welcome);
    // The widget goes to the front of the child list. If restarting the fade removed a child by
    // position and not the cover itself, this one would vanish, and the QPointer would show it.
    own->stackUnder(welcome->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0, own));
    ASSERT_TRUE(app->router().pop());
    // The earlier entry stayed on the stack during the push, so its widget is shown again and not
    // built anew.
    EXPECT_EQ(app->routerView()->currentPage(), welcome);
    QWidget* cover = fadeCover();
    ASSERT_NE(cover, nullptr) << "the page shown again fades in";
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Going back and forth again restarts the fade with one cover, and the page's own widgets
    // stay; the cover follows the page's size.
    ASSERT_TRUE(app->router().push("/auth-page/sign-in-page"));
    ASSERT_TRUE(app->router().pop());
    EXPECT_TRUE(own);
    EXPECT_EQ(welcome->findChildren<QWidget*>("pageFade", Qt::FindDirectChildrenOnly).size(), 1);
    // The resize comes while the fade is running; a cover with a fixed size would leave a strip of
    // the page uncovered.
    window.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(fadeCover()->geometry(), welcome->rect());
    EXPECT_TRUE(test::waitUntil([&] { return !fadeCover(); }));
    motion::setEnabled(std::nullopt);
}

TEST_F(AppRootTest, APageFadeRepaintsThePageAtMostThirtyTimesASecond) {
    motion::setEnabled(true);
    QWidget window;
    App* app = showWelcome(window);
    // A QPointer, because the cover is deleted when the fade ends, and its turning null is what
    // the test waits for.
    QPointer<QWidget> cover = app->routerView()->currentPage()->findChild<QWidget*>(
        "pageFade", Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(cover);
    // Every paint of the cover repaints the whole page beneath it.
    struct PaintCount : QObject {
        int paints = 0;
        // Returning false passes the event on, so the cover still paints while it is counted.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } count;
    cover->installEventFilter(&count);
    QElapsedTimer fading;
    fading.start();
    ASSERT_TRUE(test::waitUntil([&] { return !cover; }));
    EXPECT_GE(count.paints, 2) << "the page is seen to fade in";
    // The animation steps about every 16 ms; the page is repainted for one step in two.
    EXPECT_LE(count.paints, fading.elapsed() / 33 + 3);
    motion::setEnabled(std::nullopt);
}

TEST(WindowButtons, MaximiseTogglesAndCloseClosesTheWindow) {
    QWidget window;
    auto* buttons = new WindowButtons(&window);
    window.show();
    // The same button is used both ways; its second click must restore the window.
    buttons->maximizeButton()->click();
    EXPECT_TRUE(window.isMaximized());
    buttons->maximizeButton()->click();
    EXPECT_FALSE(window.isMaximized());
    buttons->closeButton()->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowDrag, OnlyTheTopStripOutsideControlsMovesTheWindow) {
    QWidget window;
    auto* button = new QPushButton(&window);
    EXPECT_TRUE(isWindowDragPoint(&window, QPoint(100, 10)));
    EXPECT_FALSE(isWindowDragPoint(&window, QPoint(100, 45)));
    // The button sits at the window's origin, so this point lies within the top strip too; it is
    // refused because it is on a control.
    EXPECT_FALSE(isWindowDragPoint(button, QPoint(5, 5)));
}

// The program's root in `window` of that size, at the home page; null when it cannot go there.
App* showHome(QWidget& window, ServiceRegistry& services, QSize size) {
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    auto* app = new App(services, &window);
    layout->addWidget(app);
    window.show();
    // The root starts at its own first page, so the home page has to be asked for. The window owns
    // the root, also when null is returned.
    return app->router().replaceAll("/home") ? app : nullptr;
}

// The program's auto forms choose a library with the connection screens' library choice while
// the program's root lives.
TEST(AppAutoForm, TheLibraryKindIsTheConnectionScreensLibraryChoice) {
    test::FakeClock clock;
    test::TestProgram program(clock);
    // On the heap, so that the root can be destroyed in the middle of the test.
    auto window = std::make_unique<QWidget>();
    auto* app = new App(program.services, window.get());
    (void)app;
    const LibrarySelectionItem offers{"t1", "lib-1", {}, "Offers", {}};
    CVForm form;
    QList<QVariant> reports;
    AutoFormBuilderSettings s;
    s.type = AutoFormFieldType::librarySelection;
    s.name = "cf_4";
    s.label = "Library";
    s.libraryItems = {offers};
    s.onChanged = [&](const QVariant& v) { reports << v; };
    {
        // The inner scope ends the field before the root goes, so its library choice never
        // outlives the program it came from.
        AutoFormBuilderField field(&form, s);
        auto* choice = field.input()->findChild<LibrarySelectionDropdown*>();
        ASSERT_TRUE(choice);
        EXPECT_FALSE(choice->dropdown()->field()->accessibleName().isEmpty());
        ASSERT_EQ(choice->items().size(), 1u);
        // The pick is reported through the event loop, hence the wait. The callback gets the whole
        // item, whereas the form keeps just its id, "lib-1".
        choice->pick(0);
        ASSERT_TRUE(test::waitUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports.first().value<LibrarySelectionItem>(), offers);
        EXPECT_EQ(form.instantValue().value("cf_4").toString(), "lib-1");
    }
    window.reset();
    // The same settings now give a field without the library choice, so the root has withdrawn its
    // builder on destruction.
    AutoFormBuilderField plain(&form, s);
    EXPECT_FALSE(plain.input()->findChild<LibrarySelectionDropdown*>());
}

// A program whose store holds one selected SharePoint connection, "T1" of Anna Berger.
void storeOneSelectedConnection(CorvantaHydratedStorage& store) {
    TenantInfo primary;
    primary.tenantId = QStringLiteral("T1");
    primary.displayName = QStringLiteral("Anna Berger");
    primary.login = QStringLiteral("anna@example.com");
    primary.isPrimary = true;
    primary.key = "SP";
    DocumentLibrariesState stored;
    stored.connections = std::vector<TenantInfo>{primary};
    // The selection is stored as the id of the connection, so both must agree. The split view test
    // asks for its tabs by this id.
    stored.selectedWorkspaceId = primary.tenantId;
    store.write(DocumentLibrariesCubit::kStorageKey, stored.toJson());
}

// The program's home page on a wide window, with one selected connection.
class WideHomePage : public testing::Test {
protected:
    // The order counts: the window comes after the program and is destroyed before it, while its
    // widgets can still reach the services.
    test::FakeClock clock;
    test::TestProgram program{clock, nullptr, storeOneSelectedConnection};
    QWidget window;
    App* app = nullptr;
    void SetUp() override {
        // Several tests find controls by their English names, so the language must be set before
        // the page is built.
        Localization::instance().load("en");
        app = showHome(window, program.services, QSize(1300, 800));
        ASSERT_TRUE(app);
    }
};

// The program's home page gets what the program has: the app bar's actions, the transfers
// drawer on the drawer widths, the download cover; a new locale keeps the page.
TEST(AppHomePage, TheProgramHandsThePageItsServicesAndKeepsItAcrossALocaleChange) {
    Localization::instance().load("en");
    test::FakeClock clock;
    test::TestProgram program(clock);
    QWidget window;
    App* app = showHome(window, program.services, QSize(600, 700));
    ASSERT_TRUE(app);
    const auto homePage = [&]() -> HomePage* {
        // Goes through all widgets with dynamic_cast, which needs no meta-object of the page
        // class.
        for (QWidget* w : app->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<HomePage*>(w)) return page;
        return nullptr;
    };
    HomePage* page = homePage();
    ASSERT_TRUE(page);
    // At 600 pixels the page must take its narrow form; the app bar checked below belongs to that
    // form.
    ASSERT_TRUE(test::waitUntil([&] { return page->scaffold()->isMobile(); }));
    // Parts of a frame laid out anew are hidden until they go.
    const auto button = [&](const char* name) -> CVButton* {
        // During a new layout two buttons of one name can exist side by side; the visible one is
        // the current one.
        for (CVButton* b : page->findChildren<CVButton*>(QString::fromLatin1(name)))
            if (b->isVisibleTo(page)) return b;
        return nullptr;
    };
    ASSERT_TRUE(button("appBarRefresh"));
    EXPECT_TRUE(button("appBarRefresh")->isEnabled());
    EXPECT_TRUE(button("appBarNotifications")->isEnabled());
    EXPECT_TRUE(page->holders().notifications);
    EXPECT_TRUE(page->findChild<UserMenu*>());
    EXPECT_TRUE(page->downloadOverlay());
    button("appBarTransfers")->click();
    CVScaffold* scaffold = page->scaffold()->tabs()->scaffold();
    EXPECT_TRUE(scaffold->isEndDrawerOpen());
    // The cast also checks that the end drawer is the transfers drawer and not some other one.
    auto* drawer = dynamic_cast<FileUploadDrawer*>(scaffold->endDrawer());
    ASSERT_TRUE(drawer);
    EXPECT_TRUE(drawer->resizeHandle());
    EXPECT_EQ(drawer->width(), 280);

    Localization::instance().changeLocale("de", nullptr);
    // The page object must be the same one, although its parts are built anew in the new language;
    // that is why the button is looked up and awaited again.
    EXPECT_EQ(homePage(), page);
    ASSERT_TRUE(test::waitUntil([&] { return button("appBarRefresh") != nullptr; }));
    EXPECT_EQ(button("appBarRefresh")->accessibleName(), "Aktualisieren");
    Localization::instance().load("en");
}

// On a wide window the file manager's toolbar carries what the app bar carries on narrow ones:
// the bell with its count, the user menu with every settings entry, and beside the tabs the
// transfers panel; the search page has the bell and a refresh in its toolbar too, and the search
// and task-board pages end their row with the account's avatar, whole inside the window.
TEST_F(WideHomePage, AWideWindowsToolbarHasTheBellTheUserMenuAndTheTransfersPanel) {
    Toolbar* toolbar = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // A wide toolbar that is really visible is wanted; hidden ones and those in narrow form
        // are passed over.
        for (Toolbar* t : app->findChildren<Toolbar*>())
            if (t->isVisibleTo(app) && !t->isMobile()) toolbar = t;
        return toolbar != nullptr;
    }));

    ToolbarButton* bell = nullptr;
    for (ToolbarButton* b : toolbar->viewButtons())
        if (b->accessibleName() == QLatin1String("Notifications")) bell = b;
    ASSERT_TRUE(bell);
    EXPECT_TRUE(bell->isEnabled());
    bool counted = false;
    for (QWidget* w : bell->findChildren<QWidget*>())
        counted = counted || dynamic_cast<NotificationsIcon*>(w) != nullptr;
    EXPECT_TRUE(counted) << "the bell shows no count";

    auto* menu = toolbar->findChild<UserMenu*>();
    ASSERT_TRUE(menu);
    // The caller owns the menu that buildMenu returns, so it is put in a unique_ptr at once.
    std::unique_ptr<QMenu> built(menu->buildMenu());
    QAction* more = nullptr;
    // The entry may sit in a submenu, so the search is recursive; a std::function is used because
    // the lambda has to call itself.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->text() == QLatin1String("More settings")) more = a;
            if (a->menu()) walk(a->menu());
        }
    };
    walk(built.get());
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isEnabled());

    EXPECT_TRUE(app->findChild<ActionsViewListenerView*>()) << "no transfers panel";

    // The search page's toolbar in its search form: the bell with the page's count, the
    // transfers toggle and a refresh of the search.
    ASSERT_TRUE(app->router().navigateToHomeChild(QStringLiteral("SmartSearchTabRoute")));
    Toolbar* searchBar = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        searchBar = app->findChild<Toolbar*>(QStringLiteral("smartSearchToolbar"));
        return searchBar && searchBar->isVisibleTo(app);
    }));
    QStringList named;
    for (ToolbarButton* b : searchBar->viewButtons()) named << b->accessibleName();
    // The names found are printed on failure, which shows at once which button is missing.
    EXPECT_TRUE(named.contains("Notifications")) << named.join(", ").toStdString();
    EXPECT_TRUE(named.contains("Refresh")) << named.join(", ").toStdString();
    bool searchBellCounted = false;
    for (NotificationsIcon* icon : searchBar->findChildren<NotificationsIcon*>())
        searchBellCounted = searchBellCounted || icon != nullptr;
    EXPECT_TRUE(searchBellCounted) << "the search page's bell shows no count";

    for (const char* route : {"SmartSearchTabRoute", "TaskBoardRoute"}) {
        SCOPED_TRACE(route);
        // For the first route this repeats the page already shown, which the router accepts as a
        // change in place.
        ASSERT_TRUE(app->router().navigateToHomeChild(QString::fromLatin1(route)));
        UserMenu* avatar = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // Reset on each try, so that a menu found in an earlier round and deleted since is not
            // kept.
            avatar = nullptr;
            for (Toolbar* t : app->findChildren<Toolbar*>())
                if (t->isVisibleTo(app))
                    if (auto* m = t->findChild<UserMenu*>(); m && m->isVisibleTo(app)) avatar = m;
            return avatar != nullptr;
        })) << "no account menu";
        // Lets pending layout work finish before positions are read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // The menu's rectangle in window coordinates. The window is 1300 wide and reaches to x =
        // 1299, so a 32 pixel avatar at x = 1280 would end at 1311 and fail.
        const QRect shown(avatar->mapTo(&window, QPoint(0, 0)), avatar->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "the avatar is cut off: " << shown.x() << "+"
                                                   << shown.width() << " of " << window.width();
    }
}

// The one breakpoint rule, from the window: every wide window shows both panes of a split
// view, whatever the drawer and the transfers side panel beside them take; a narrow one shows
// one pane and keeps the transfers out of the row.
TEST_F(WideHomePage, SplitViewShowsBothPanesOnEveryWideWindow) {
    // The shown file manager page (it has no meta-object of its own to find it by).
    const auto shownPage = [this]() -> FileManagerTabPage* {
        for (QWidget* w : app->findChildren<QWidget*>())
            if (auto* p = dynamic_cast<FileManagerTabPage*>(w);
                p && p->isVisibleTo(app) && p->tabsView())
                return p;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return shownPage() != nullptr; }));
    TabsManagerCubit& tabs = program.services.get<TabsManagerSingleton>().getTabsManagerCubit("T1");
    // Two panes need two tab views, so a second is opened if the program starts with fewer.
    if (tabs.state().tabViews.size() < 2) tabs.openNewTabView();
    auto& views = program.services.get<ActionsViewCubit>();
    auto& widths = program.services.get<DrawerResizeCubit>();
    struct Case {
        int width;
        bool panel;
        bool wideDrawer;
        int panes;
    };
    std::vector<Case> cases;
    // Four widths, with and without the side panel and with both drawer widths, give 16 wide
    // cases; the narrow one below makes 17.
    for (int width : {950, 1000, 1100, 1300})
        for (bool panel : {false, true})
            for (bool wideDrawer : {false, true}) cases.push_back({width, panel, wideDrawer, 2});
    cases.push_back({700, true, false, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, side panel " << c.panel << ", drawer "
                                        << (c.wideDrawer ? "widest" : "default"));
        views.changeActionsViewVisibility(c.panel);
        // The drawer's default width, or dragged out to nearly its widest.
        widths.updateLeftDrawer(250 - widths.state().leftDrawer);
        if (c.wideDrawer) widths.updateLeftDrawer(80);
        window.resize(c.width, 800);
        // One layout pass can set off the next, so several rounds are run before anything is
        // measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // The page of the home screen's frame as it is now (a new layout builds it anew).
        FileManagerTabPage* page = shownPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->tabsView()->shownPanes(), c.panes);
        ASSERT_TRUE(page->transfersPanelBox());
        // The box depends on the width of the window alone: it is in the row in wide cases even
        // when c.panel is false.
        EXPECT_EQ(page->transfersPanelBox()->isVisibleTo(page), c.panes == 2);
        // Picks one of the cases for a screenshot, so a run leaves one picture of the split view.
        if (c.width == 1000 && c.panel && !c.wideDrawer) {
            EXPECT_TRUE(
                window.grab().save(test::screensDir("file_manager") + "/split_view_1000.png"));
        }
    }
}

}  // namespace
