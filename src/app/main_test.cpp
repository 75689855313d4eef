/*
 * Tests start-up and shutdown by running the real main() against a fake clock, temporary folders,
 * a plain widget as the window and an updater that only records its calls. The first tests check
 * the argument parsing, the update check and the version comparison on their own, without the
 * fixture. The fixture tests then run main() through test::runTask and look into the registry it
 * filled. What main() leaves to the event loop, such as showing the window, is awaited with
 * test::waitUntil. The last test also links a second messenger to the program's, to read what the
 * pages send over the window effects channel.
 */
#include "app/main.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/auto_updater.h"
#include "corvanta_branding/cv_theme.h"
#include "corvanta_engine/app_host.h"
#include "corvanta_engine/engine_messenger.h"
#include "corvanta_engine/window_effects_messages.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/theme/theme_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"

using namespace corvanta;

namespace {

// Writes each call down as text in one list, so that a test can compare the calls, their values
// and their order at once.
class RecordingUpdater : public AutoUpdater {
public:
    std::vector<std::string> calls;
    void setFeedURL(const QUrl& feed) override {
        calls.push_back("feed " + feed.toString().toStdString());
    }
    void checkForUpdates(bool background) override {
        calls.push_back(background ? "check background" : "check");
    }
    void setScheduledCheckInterval(int seconds) override {
        calls.push_back("interval " + std::to_string(seconds));
    }
};

std::vector<QString> args(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (auto* a : list) out.push_back(QString::fromUtf8(a));
    return out;
}

// Members are destroyed in reverse order after TearDown, so the registry goes while the clock, the
// updater and the folders its services may use still exist.
class StartupTest : public testing::Test {
protected:
    test::FakeClock clock;
    QTemporaryDir storeDir;
    QTemporaryDir tempDir;
    RecordingUpdater updater;
    ServiceRegistry registry;
    // Last: the app root in it goes before the services it uses.
    QWidget window;
    void SetUp() override {
        // Cleared before and after each test, as this state belongs to the process and not to the
        // fixture: a store from one test must not reach the next.
        CorvantaHydratedStorage::forgetSingleStore();
        // Without a feed base the update check makes no calls, so the tests that count them need
        // this one.
        ServiceSettings::instance().setOverride(ServiceSettings::kUpdateFeedBase,
                                                "https://updates.test/feed/");
    }
    void TearDown() override {
        CorvantaHydratedStorage::forgetSingleStore();
        ServiceSettings::instance().clearOverrides();
    }
    // Points every path at the temporary folders and fills `registry` in place of the global one,
    // so a test leaves the user's own store and preferences alone. The default executable path is
    // one for which the update check runs.
    StartupOptions options(const QString& exe = "/opt/Corvanta/corvanta") {
        StartupOptions o;
        o.executablePath = exe;
        o.storeFolder = storeDir.path();
        // Stands in for the system's temporary folder, where main() would otherwise look for an
        // older store to migrate.
        o.legacyStoreFolders = {tempDir.path()};
        o.updater = &updater;
        o.view = &window;
        o.registry = &registry;
        o.clock = &clock;
        o.preferencesFile = storeDir.filePath("prefs.ini");
        return o;
    }
};

}  // namespace

TEST(WebViewTitleBarArguments, DecidesFromTheFirstArguments) {
    struct Case {
        std::vector<QString> arguments;
        std::optional<std::pair<int, int>> expected;
    };
    // The id is required and must be a number, so "seven" gives no result. The padding is
    // optional: "24" is taken over, while "abc" leaves it at 0 and keeps the id 7.
    const Case cases[] = {
        {args({}), std::nullopt},
        {args({"web_view_title_bar"}), std::nullopt},
        {args({"web_view_title_bar", "seven"}), std::nullopt},
        {args({"corvanta://smartupload?x", "7"}), std::nullopt},
        {args({"web_view_title_bar", "7"}), std::pair{7, 0}},
        {args({"web_view_title_bar", "7", "24"}), std::pair{7, 24}},
        {args({"web_view_title_bar", "7", "abc"}), std::pair{7, 0}},
    };
    for (const auto& c : cases) {
        auto parsed = parseWebViewTitleBarArguments(c.arguments);
        // Stops the test on a mismatch, so that `expected` is only read below when it holds a
        // value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->webViewId, c.expected->first);
            EXPECT_EQ(parsed->topPadding, c.expected->second);
        }
    }
}

TEST(UpdateCheck, PathRuleIgnoresCaseAndOrderOfCallsIsFixed) {
    struct Case {
        const char* path;
        bool checks;
    };
    // A path with a WindowsApps folder, in whatever case, or with corvanta-2.0 gets no check;
    // corvanta-2.1 does, so a version folder alone does not prevent it.
    const Case cases[] = {
        {"C:/Program Files/Corvanta/corvanta.exe", true},
        {"C:/Program Files/WindowsApps/Corvanta/corvanta.exe", false},
        {"C:/PROGRAM FILES/WINDOWSAPPS/corvanta.exe", false},
        {"/opt/corvanta-2.0/corvanta", false},
        {"/opt/corvanta-2.1/corvanta", true},
    };
    for (const auto& c : cases) {
        RecordingUpdater updater;
        startUpdateCheck(c.path, "https://updates.test/", updater);
        if (c.checks) {
            // The whole list is compared, so the order counts too: the feed is set before the
            // check that needs it, and the interval of 3600 seconds comes last.
            EXPECT_EQ(updater.calls,
                      (std::vector<std::string>{"feed https://updates.test/appcast.xml",
                                                "check background", "interval 3600"}))
                << c.path;
        } else {
            EXPECT_TRUE(updater.calls.empty()) << c.path;
        }
    }
    // An empty feed base turns the check off even for a path that would otherwise be checked.
    RecordingUpdater noFeed;
    startUpdateCheck("/opt/corvanta", "", noFeed);
    EXPECT_TRUE(noFeed.calls.empty());
}

TEST(Appcast, FindsTheNewestVersionAndComparesNumerically) {
    // The newest version stands in the middle and in an element of its own, while the other two
    // are attributes of the enclosure. This covers both spellings and shows that the position in
    // the feed does not decide.
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><enclosure url="https://x/1.9.2.exe" sparkle:version="1.9.2"/></item>
<item><sparkle:version>1.10.0</sparkle:version></item>
<item><enclosure url="https://x/1.2.exe" sparkle:version="1.2"/></item>
</channel></rss>)";
    EXPECT_EQ(AppcastUpdater::newestVersion(feed), "1.10.0");
    EXPECT_EQ(AppcastUpdater::newestVersion("not xml"), "");
    // As text "1.10.0" would sort before "1.9.2"; by number 10 is greater than 9. In the same way
    // build 3 comes before build 12 below, and a missing third part counts as 0.
    EXPECT_GT(AppcastUpdater::compareVersions("1.10.0", "1.9.2"), 0);
    EXPECT_EQ(AppcastUpdater::compareVersions("1.0", "1.0.0"), 0);
    EXPECT_LT(AppcastUpdater::compareVersions("1.0.0+3", "1.0.0+12"), 0);
}

// main() returns right after placing the title bar, before the update check and before the store
// is built, so neither leaves a trace.
TEST_F(StartupTest, TitleBarArgumentsRunNothingElse) {
    test::runTask(corvanta::main(args({"web_view_title_bar", "7"}), options()));
    EXPECT_TRUE(updater.calls.empty());
    EXPECT_FALSE(registry.isRegistered<CorvantaHydratedStorage>());
    EXPECT_FALSE(registry.isRegistered<PreferencesStore>());
}

TEST_F(StartupTest, RunsTheStepsAndShowsTheWindowWhenReady) {
    // The old store lies in the legacy folder only, so reading the theme back further down proves
    // that it was migrated. Its value is JSON text inside JSON, which the store returns as an
    // object.
    test::writeFile(tempDir.filePath(CorvantaHydratedStorage::kLegacyFileName),
                    R"({"ThemeCubit":"{\"currentMode\":\"dark\"}"})");
    // "x" is not a number, so the arguments do not ask for a title bar and the full start-up runs.
    test::runTask(corvanta::main(args({"web_view_title_bar", "x"}), options()));
    // The three calls are the feed, the check and the interval.
    EXPECT_EQ(updater.calls.size(), 3u);
    ASSERT_TRUE(registry.isRegistered<CorvantaHydratedStorage>());
    auto& store = registry.get<CorvantaHydratedStorage>();
    EXPECT_EQ(store.folder(), storeDir.path());
    EXPECT_EQ(store.read("ThemeCubit"), (json{{"currentMode", "dark"}}));
    EXPECT_TRUE(registry.isRegistered<PreferencesStore>());
    ASSERT_TRUE(registry.isRegistered<DocumentLibrariesCubit>());
    // main() sets the mode after the services are registered, and the cubit has already written it
    // to the store by now.
    EXPECT_EQ(store.read(DocumentLibrariesCubit::kStorageKey)->at("appMode"), "normal");
    // The long-lived services of this build are registered, and hold the one store and clock of
    // the process.
    EXPECT_TRUE(registry.isRegistered<TokenStorage>());
    EXPECT_TRUE(registry.isRegistered<AuthCubit>());
    EXPECT_TRUE(registry.isRegistered<FileManagerSingleton>());
    EXPECT_TRUE(registry.isRegistered<TabsManagerSingleton>());
    EXPECT_TRUE(registry.isRegistered<BackendClient>());
    EXPECT_TRUE(registry.isRegistered<AppRouter>());
    // Compares addresses, since a second clock or store of the same type would also count as
    // registered.
    EXPECT_EQ(&registry.get<Clock>(), &clock);
    EXPECT_EQ(registry.get<FileManagerSingleton>().environment().store, &store);
    // main() only queues the window set-up with a zero timer as its last step; it runs once
    // waitUntil lets the event loop turn.
    EXPECT_FALSE(window.isVisible()) << "shown only when the window is ready";
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), "dorvik");
    EXPECT_EQ(window.minimumSize(), QSize(950, 768));
}

namespace {

// A service that notes, as it goes, whether any screen of the window was still there.
struct ScreensWatch {
    QWidget* window = nullptr;
    bool* screensLeft = nullptr;
    // Released with deleteLater, as the GraphQL clients release their network access.
    QObject* released = nullptr;
    // The registry destroys its services during shutdown(), so this runs at the moment the test
    // asks about. Any child widget still in the window then counts as a screen left over.
    ~ScreensWatch() {
        if (window && screensLeft) *screensLeft = !window->findChildren<QWidget*>().isEmpty();
        if (released) released->deleteLater();
    }
};

}  // namespace

// The screens write their last state into the store as they go, so the end of the program removes
// them before the services; the other way round they wrote into a store that was gone and the
// program crashed on its way out.
TEST_F(StartupTest, ShutdownRemovesTheScreensBeforeTheServices) {
    test::runTask(corvanta::main(args({"web_view_title_bar", "x"}), options()));
    // Without screens at this point the check after the shutdown would prove nothing.
    ASSERT_FALSE(window.findChildren<QWidget*>().isEmpty());
    // Starts as true, so the test passes only if a watch was destroyed when the window had no
    // child widgets left.
    bool screensLeft = true;
    // The object has no parent, so only its deferred deletion can destroy it; the QPointer turns
    // null when that happens.
    QPointer<QObject> released = new QObject;
    registry.registerSingleton(
        std::make_unique<ScreensWatch>(ScreensWatch{&window, &screensLeft, released}));
    corvanta::shutdown(registry);
    EXPECT_FALSE(screensLeft);
    EXPECT_FALSE(registry.isRegistered<CorvantaHydratedStorage>());
    // No event loop runs after the shutdown: what the services released goes with it (a network
    // access left behind closed its TLS connections once Qt's TLS plug-in was gone).
    EXPECT_FALSE(released) << "released with deleteLater but still there";
}

namespace {

// The engine's side for the application: its own end of the message link and the view.
class LinkedHost : public engine::AppHost {
public:
    // Both messengers are members and thus already constructed when the body links them. The
    // program is given `app`, and the test listens on `platform`.
    explicit LinkedHost(QWidget* view) : view_(view) {
        engine::LinkedMessenger::link(app, platform);
    }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    engine::BinaryMessenger* messenger() override { return &app; }
    QWidget* view() override { return view_; }
    engine::EngineMessenger app{QCoreApplication::instance()};
    engine::EngineMessenger platform{QCoreApplication::instance()};

private:
    std::vector<std::string> arguments_;
    QWidget* view_;
};

// The tints asked for, as hexadecimal ARGB ("-" for a disable).
std::string tintsOf(const std::vector<engine::WindowEffectRequest>& asked) {
    std::string out;
    for (const auto& request : asked) {
        // Enough for the space, eight hexadecimal digits and the closing zero, 10 characters in
        // all. A tint of 0x22CC2222 becomes " 22cc2222".
        char text[16];
        std::snprintf(text, sizeof text, " %08x", unsigned(request.argbTint));
        out += request.kind == engine::WindowEffectRequest::Kind::disable ? " -" : text;
    }
    return out;
}

}  // namespace

// The page frames ask the program for the window's backdrop on its channel, in the bytes the
// Windows program reads: the default tint when the first page shows, then the theme's page
// background, and the new one when the theme changes. The Linux program answers nothing, and the
// window stays plain.
TEST_F(StartupTest, ThePagesAskTheProgramForTheBackdropOnItsChannel) {
    LinkedHost host(&window);
    std::vector<engine::WindowEffectRequest> asked;
    bool wellFormed = true;
    // Set before main() runs, so that the very first request is recorded as well.
    host.platform.setMessageHandler(engine::kWindowEffectsChannel, [&](const uint8_t* message,
                                                                       size_t size,
                                                                       engine::BinaryReply reply) {
        const std::vector<uint8_t> bytes(message, message + size);
        const auto request = engine::windowEffectRequestOf(
            engine::StandardMethodCodec::decodeMethodCall(message, size));
        // Encoding the decoded request again must give the same bytes, which catches a difference
        // in layout that decoding alone would accept. One bad message keeps the flag false for the
        // rest of the test.
        wellFormed = wellFormed && request && engine::encodeWindowEffectRequest(*request) == bytes;
        if (request) asked.push_back(*request);
        reply(nullptr, 0);
    });
    StartupOptions o = options();
    o.host = &host;
    test::runTask(corvanta::main(args({}), o));
    // QColor::rgba() packs the value as alpha, red, green, blue, the order that argbTint is
    // compared in.
    const auto acrylic = [](const QColor& tint) {
        return engine::WindowEffectRequest{engine::WindowEffectRequest::Kind::acrylic,
                                           uint32_t(tint.rgba())};
    };
    const auto askedFor = [&](const QColor& tint) {
        return std::find(asked.begin(), asked.end(), acrylic(tint)) != asked.end();
    };
    // Two requests are needed for the checks below: the default tint and at least one that follows
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible() && asked.size() >= 2; }));
    EXPECT_TRUE(wellFormed);
    // QColor takes red, green, blue and then alpha, so this tint is 0x22CC2222 in the request.
    EXPECT_EQ(asked.front(), acrylic(QColor(0xCC, 0x22, 0x22, 0x22)))
        << "the default tint first; asked: " << tintsOf(asked);
    // The test chooses no theme before this point, so either background is accepted.
    EXPECT_TRUE(askedFor(cvThemeLight().scaffoldBackground) ||
                askedFor(cvThemeDark().scaffoldBackground))
        << "then the theme's page background";

    App* app = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (auto* root = dynamic_cast<App*>(child)) app = root;
    ASSERT_TRUE(app);
    // Going to dark and then to light makes at least one step a real change, whichever theme was
    // active at the start.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        app->theme().changeTheme(mode);
        const QColor background = mode == ThemeMode::dark ? cvThemeDark().scaffoldBackground
                                                          : cvThemeLight().scaffoldBackground;
        // Only the latest request counts, as earlier ones may carry the same tint. The list cannot
        // be empty here, since at least two requests were awaited above.
        EXPECT_TRUE(test::waitUntil([&] { return asked.back() == acrylic(background); }))
            << "re-tinted for the new theme; asked: " << tintsOf(asked);
    }
    // `host` and the variables its handler writes to are local, while the registry belongs to the
    // fixture and outlives them. Shutting down here ends the screens and services while the
    // messenger they use still exists.
    corvanta::shutdown(registry);
}
