#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/app_router.h"
#include "app/router_view.h"
#include "corvanta_engine/engine_messenger.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"
#include "features/auth/cubit/quick_setup_cubit.h"
#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/utils/home_start.h"
#include "features/home/widget/bottom_bar.h"
#include "features/home/widget/home_page.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/notifications/cubit/notifications_cubit.h"
#include "features/notifications/widget/notifications_dialog.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
#include "features/transfers/widget/overlay/in_app_file_downloading_overlay.h"
#include "platform_implementation/protocol_handler.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using test::screensDir;

// ---- drawer widths

TEST(DrawerResize, StepsOutsideTheOpenRangeAreIgnoredOneByOne) {
    // The left drawer starts at 250 and must stay strictly between 200 and 340, the right one
    // starts at 280 and stays between 250 and 400. A step that would reach a limit is dropped
    // whole and not clamped, so 250 + 90 = 340 leaves 250. Steps for the right drawer count in
    // reverse: 280 + 100 + 19 = 399.
    const struct {
        const char* name;
        bool left;
        std::vector<double> steps;
        double expected;
    } cases[] = {
        // 250 + 30 + 30 + 20 = 330; the next 20 would reach 350 and is dropped, 9 is taken.
        {"left to the right stops short of 340", true, {30, 30, 20, 20, 9}, 339},
        {"left reaching 340 exactly is refused", true, {90}, 250},
        {"left down to just over 200", true, {-49, -1}, 201},
        {"left reaching 200 exactly is refused", true, {-50}, 250},
        {"right widens when dragged to the left", false, {-100, -19}, 399},
        {"right reaching 400 is refused", false, {-120}, 280},
        {"right narrows to just over 250", false, {29, 1}, 251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cubit for each case brings both widths back to their start values.
        DrawerResizeCubit cubit;
        for (double step : c.steps) {
            if (c.left)
                cubit.updateLeftDrawer(step);
            else
                cubit.updateRightDrawer(step);
        }
        EXPECT_DOUBLE_EQ(c.left ? cubit.state().leftDrawer : cubit.state().rightDrawer, c.expected);
        // Resizing one drawer must leave the other at its start width.
        EXPECT_DOUBLE_EQ(c.left ? cubit.state().rightDrawer : cubit.state().leftDrawer,
                         c.left ? 280 : 250);
    }
}

TEST(DrawerResize, DraggingTheLeftHandle100PixelsStepwiseNeverReaches340) {
    DrawerResizeCubit cubit;
    // The 100 steps add up to 170 px, but after 52 of them the width is 250 + 88.4 = 338.4, and
    // the next would give 340.1. The remaining 48 are refused, which puts the result between 338
    // and 340.
    for (int i = 0; i < 100; ++i) cubit.updateLeftDrawer(1.7);
    EXPECT_LT(cubit.state().leftDrawer, 340);
    EXPECT_GT(cubit.state().leftDrawer, 338);
    EXPECT_EQ(DrawerResizeCubit().state().toString(),
              "DrawerResizeState(leftDrawer: 250, rightDrawer: 280, userIsResizing: false)");
}

// Sends the event straight to the widget, so no real pointer is moved. The position is given in
// local and in global coordinates, and the left button is named as the cause for moves too; the
// buttons argument tells what is still held.
void mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(DrawerResizeHandleTest, DragResizesAndEveryEndOfTheDragEndsTheResize) {
    // Each row ends the same drag in another way. A drag whose end is missed would leave
    // userIsResizing set, so losing the grab, the window's focus or the handle itself has to count
    // as a release.
    const struct {
        const char* name;
        std::function<void(DrawerResizeHandle&)> end;
    } ends[] = {
        {"release",
         [](DrawerResizeHandle& h) {
             mouse(&h, QEvent::MouseButtonRelease, {2, 10}, Qt::NoButton);
         }},
        {"grab lost",
         [](DrawerResizeHandle& h) {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(&h, &ungrab);
         }},
        {"window deactivated",
         [](DrawerResizeHandle& h) {
             QEvent off(QEvent::WindowDeactivate);
             QApplication::sendEvent(&h, &off);
         }},
        {"hidden", [](DrawerResizeHandle& h) { h.hide(); }},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.name);
        DrawerResizeCubit cubit;
        QWidget host;
        host.resize(200, 200);
        auto* handle = new DrawerResizeHandle(cubit, true, &host);
        host.show();
        mouse(handle, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
        EXPECT_TRUE(cubit.state().userIsResizing);
        mouse(handle, QEvent::MouseMove, {32, 10}, Qt::LeftButton);
        // From x = 2 to x = 32 the pointer moves 30 px, and 250 + 30 = 280.
        EXPECT_DOUBLE_EQ(cubit.state().leftDrawer, 280);
        // Leaving the bar mid-drag keeps it highlighted.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(handle, &leave);
        EXPECT_TRUE(handle->highlighted());
        c.end(*handle);
        EXPECT_FALSE(cubit.state().userIsResizing);
        // A move after the end changes nothing.
        mouse(handle, QEvent::MouseMove, {60, 10}, Qt::NoButton);
        // The width still has the value from before the end, although the pointer went on to x =
        // 60.
        EXPECT_DOUBLE_EQ(cubit.state().leftDrawer, 280);
    }
}

TEST(DrawerResizeHandleTest, TheRightHandleWidensTheTransfersDrawerToTheLeft) {
    DrawerResizeCubit cubit;
    QWidget host;
    auto* handle = new DrawerResizeHandle(cubit, false, &host);
    host.show();
    mouse(handle, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    // The pointer moves from 2 to -38, which is 40 px to the left. For the right drawer that means
    // wider: 280 + 40 = 320.
    mouse(handle, QEvent::MouseMove, {-38, 10}, Qt::LeftButton);
    mouse(handle, QEvent::MouseButtonRelease, {-38, 10}, Qt::NoButton);
    EXPECT_DOUBLE_EQ(cubit.state().rightDrawer, 320);
}

// ---- link values

TEST(LinkChecks, DocumentIdsAreOneSegmentOfIdCharacters) {
    // An id may hold letters, digits and a few marks such as ! - _ . and ~, and is 1 to 1024
    // characters long. Dots are allowed inside an id, yet the bare parent step is refused, and so
    // is an escaped slash, which is rejected for its percent sign without being decoded.
    const struct {
        QString id;
        bool safe;
    } cases[] = {
        {"01ABCDEF2GHIJ3KLMNOP", true},
        {"b!x-Y_z.1~2", true},
        {"Corvanta_42", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a?select=x", false},
        {"a#b", false},
        {"a%2Fb", false},
        {QString("a") + QChar(0x0a) + "b", false},
        {QString("a") + QChar(0x7f), false},
        {QString("a") + QChar(0x202e), false},
        {QString(1024, 'x'), true},
        {QString(1025, 'x'), false},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters, because the last two ids are over a thousand long.
        SCOPED_TRACE(c.id.left(40).toStdString());
        EXPECT_EQ(isSafeLinkDocumentId(c.id), c.safe);
    }
}

TEST(LinkChecks, SmartUploadPathsNameAnExistingRegularFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.pdf");
    test::writeFile(file, "%PDF");
    // Only an absolute path to a file that exists passes. The other rows break one rule or
    // another: a folder, a missing file, a relative name, nothing, and the good path with one more
    // character at its end.
    const struct {
        QString path;
        bool safe;
    } cases[] = {
        {file, true},     {dir.path(), false}, {dir.filePath("missing.pdf"), false},
        {"a.pdf", false}, {"", false},         {file + QChar(0x0a), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(isSafeSmartUploadPath(c.path), c.safe);
    }
}

// ---- one workspace load at a time

TEST(SerialRunTest, RequestsDuringARunScheduleExactlyOneMore) {
    // The counters record how many runs started, how many are active now and the highest number
    // active at once.
    int started = 0;
    int running = 0;
    int most = 0;
    std::vector<std::shared_ptr<QTimer>> waits;
    SerialRun run([&]() -> QCoro::Task<void> {
        ++started;
        most = std::max(most, ++running);
        // The wait keeps the first run open while the loop below sends its other requests; without
        // it each request could find the runner idle.
        co_await QCoro::sleepFor(5ms);
        --running;
    });
    // The first request starts a run at once. The other nine arrive during it and are merged into
    // a single follow-up, which gives 2 starts and not 10.
    for (int i = 0; i < 10; ++i) run.request();
    EXPECT_TRUE(run.running());
    ASSERT_TRUE(test::waitUntil([&] { return !run.running(); }));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(most, 1);
    // With the runner idle again, a request starts a new run, so nothing is left over from the
    // burst.
    run.request();
    ASSERT_TRUE(test::waitUntil([&] { return !run.running(); }));
    EXPECT_EQ(started, 3);
}

// ---- listeners

// A sign-in state that changes on command.
struct SignInDouble : Cubit<int> {
    // The fields are plain values that the fixture's hooks read when a listener asks. Setting one
    // notifies nobody until change() is called, so a test can prepare several before it sends one
    // signal.
    SignInDouble() : Cubit<int>(0) {}
    bool authenticated = true;
    int secondary = 0;
    int needing = 0;
    // Adding 1 makes every emitted state differ from the one before it.
    void change() { emit(state() + 1); }
};

// Starts with 3 connections, so that emitting 2 is a removal and emitting 4 an addition.
struct CountDouble : Cubit<int> {
    CountDouble() : Cubit<int>(3) {}
};

// Counts what the listeners of HomeStart trigger. The hooks keep pointers to this fixture, so a
// HomeStart made from them must not outlive it.
struct ListenerFixture : testing::Test {
    test::FakeClock clock;
    SignInDouble auth;
    CountDouble connections;
    // The run state lives in the fixture and not in HomeStart, so it carries over from one
    // HomeStart to the next, as between home pages in a single run of the program.
    HomeRunState run;
    int loads = 0;
    int loadsRunning = 0;
    int mostLoads = 0;
    int removed = 0;
    int permissionChecks = 0;
    int setupDialogs = 0;
    int initialLinks = 0;
    bool sharing = false;
    std::vector<SmartUploadWatcherState> linkActions;

    // Builds a full set of hooks that only count or record. Tests replace single ones before they
    // pass the set on.
    HomeStartHooks hooks(SmartUploadWatcherCubit* watcher = nullptr) {
        HomeStartHooks h;
        h.clock = &clock;
        h.run = &run;
        h.auth = &auth;
        h.allTenantsAuthenticated = [this] { return auth.authenticated; };
        h.secondaryConnectionsNeedingSignIn = [this] { return auth.secondary; };
        h.credentialsNeedingSignIn = [this] { return auth.needing; };
        h.sharingMode = [this] { return sharing; };
        h.loadWorkspaces = [this]() -> QCoro::Task<void> {
            ++loads;
            mostLoads = std::max(mostLoads, ++loadsRunning);
            // This is a real wait and doesn't follow the fake clock. It keeps the load open, so
            // overlapping loads would show up in mostLoads.
            co_await QCoro::sleepFor(5ms);
            --loadsRunning;
        };
        h.libraries = &connections;
        h.connectionCount = [this] { return connections.state(); };
        h.onConnectionRemoved = [this] { ++removed; };
        h.showSetupConnections = [this]() -> QCoro::Task<void> {
            ++setupDialogs;
            // The dialog stays open longer than a single load takes, so a burst of sign-in changes
            // meets it while it is still open.
            co_await QCoro::sleepFor(20ms);
        };
        h.checkPermissions = [this] { ++permissionChecks; };
        h.watcher = watcher;
        h.runDeepLinkAction = [this](const SmartUploadWatcherState& s) {
            linkActions.push_back(s);
        };
        h.readInitialLinks = [this]() -> QCoro::Task<void> {
            ++initialLinks;
            co_return;
        };
        return h;
    }
};

TEST_F(ListenerFixture, SignInBurstsLoadOneAtATimeAndOpenOneSetupDialog) {
    HomeStart start(hooks());
    // One secondary connection needs a sign-in, so each of the 20 changes asks for the setup
    // dialog as well as for a load.
    auth.secondary = 1;
    for (int i = 0; i < 20; ++i) auth.change();
    ASSERT_TRUE(
        test::waitUntil([&] { return loadsRunning == 0 && !start.setupConnectionsOpen(); }));
    EXPECT_EQ(mostLoads, 1);
    // The first change starts a load and the other 19 share one follow-up. The dialog opens for
    // the first change and ignores the rest while it is open.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(setupDialogs, 1);
    // After the dialog closed a new change may open it again.
    auth.change();
    // The hook runs up to its first wait inside change(), so the count can be checked without
    // waiting.
    EXPECT_EQ(setupDialogs, 2);
    ASSERT_TRUE(
        test::waitUntil([&] { return loadsRunning == 0 && !start.setupConnectionsOpen(); }));
}

TEST_F(ListenerFixture, ListenersFireOnTheirOwnConditions) {
    // The four numbers are the expected loads, removals, permission checks and setup dialogs. In
    // the row with two sign-in changes, the first starts a load and the second schedules another,
    // giving 2. The number of sign-ins needed goes from 0 to 1 only once, so permissions are
    // checked once.
    const struct {
        const char* name;
        std::function<void(ListenerFixture&)> act;
        int loads, removed, permissions, setup;
    } cases[] = {
        {"a sign-in change loads", [](ListenerFixture& f) { f.auth.change(); }, 1, 0, 0, 0},
        {"not all signed in: no load",
         [](ListenerFixture& f) {
             f.auth.authenticated = false;
             f.auth.change();
         },
         0, 0, 0, 0},
        {"sharing mode: no load",
         [](ListenerFixture& f) {
             f.sharing = true;
             f.auth.change();
         },
         0, 0, 0, 0},
        {"fewer connections reload search and chat",
         [](ListenerFixture& f) { f.connections.emit(2); }, 0, 1, 0, 0},
        {"more connections do not", [](ListenerFixture& f) { f.connections.emit(4); }, 0, 0, 0, 0},
        {"a changed count of sign-ins needed checks permissions",
         [](ListenerFixture& f) {
             f.auth.needing = 1;
             f.auth.change();
             f.auth.change();
         },
         2, 0, 1, 0},
        {"a secondary connection needing sign-in opens the setup dialog",
         [](ListenerFixture& f) {
             f.auth.secondary = 2;
             f.auth.change();
         },
         1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so counters and switches go back to their defaults before
        // each.
        loads = removed = permissionChecks = setupDialogs = 0;
        auth.authenticated = true;
        auth.secondary = auth.needing = 0;
        sharing = false;
        // The count is put back to 3 before the listeners exist. Done later, it could itself look
        // like an added or a removed connection.
        connections.emit(3);
        {
            // The inner block ends the listeners before the counts are compared and before the
            // next case resets the doubles.
            HomeStart start(hooks());
            c.act(*this);
            ASSERT_TRUE(test::waitUntil(
                [&] { return loadsRunning == 0 && !start.setupConnectionsOpen(); }));
        }
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(permissionChecks, c.permissions);
        EXPECT_EQ(setupDialogs, c.setup);
    }
}

TEST_F(ListenerFixture, TheStartLinkIsReadOnceAcrossNewHomePages) {
    // Each round stands for a new home page that uses the same run state.
    for (int page = 0; page < 3; ++page) {
        HomeStart start(hooks());
        start.start();
        // The second call must add nothing, or the load count below would be off by one.
        start.start();
        clock.advance(499ms);
        // The first load waits for 500 ms on the fake clock. At 499 ms the count is still that of
        // the pages before, and 1 ms later it is one higher.
        EXPECT_EQ(loads, page);
        clock.advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return loadsRunning == 0; }));
        EXPECT_EQ(loads, page + 1);
    }
    // Three pages loaded three times, but the start link was read by the first one alone, because
    // the shared run state remembers it.
    EXPECT_EQ(initialLinks, 1);
}

TEST_F(ListenerFixture, AQuickSetupLinkOpensTheAddConnectionDialogOnceUnlessItExists) {
    // The holder gets empty services, as the test only needs the host it publishes for a link.
    QuickSetupCubit quick(QuickSetupCubit::Services{});
    // The question is asked in all three cases. The dialog follows only if the connection is new
    // and the page is still shown when the answer comes.
    const struct {
        const char* name;
        bool exists, shown;
        QStringList opened;
    } cases[] = {
        {"a new host", false, true, {"abc"}},
        {"an existing connection", true, true, {}},
        {"the page went while asking", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked, opened;
        int answered = 0;
        HomeStartHooks h = hooks();
        h.quickSetup = &quick;
        h.quickSetupHost = [&quick] { return quick.state().host; };
        h.checkConnectionAlreadyExists = [&](QString host) -> QCoro::Task<bool> {
            asked << host;
            // The answer arrives later than the question, which leaves time for the holder's empty
            // state to come in between. That second state must neither cancel nor repeat the
            // question.
            co_await QCoro::sleepFor(5ms);
            ++answered;
            co_return c.exists;
        };
        h.pageShown = [&c] { return c.shown; };
        h.openAddConnection = [&](QString host) { opened << host; };
        HomeStart start(std::move(h));
        // The holder publishes the host and then its empty state: one question, one dialog.
        quick.fileDeepLink("abc");
        // The answer is counted just before the coroutine returns, so the pending events are
        // handled as well before the test looks at what was opened.
        ASSERT_TRUE(test::waitUntil([&] { return answered == 1; }));
        QApplication::processEvents();
        EXPECT_EQ(asked, QStringList{"abc"});
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(ListenerFixture, LinksReachThePageASecondAfterTheyArriveEachOnce) {
    QObject context;
    engine::EngineMessenger messenger{&context};
    ProtocolHandlerDefault protocol(messenger);
    SmartUploadWatcherCubit watcher(protocol);
    HomeStart start(hooks(&watcher));
    // The two links use different forms, one with escaped separators and one with a slash before
    // each separator. Both have to give the same kind of document link.
    watcher.runDeepLinkAction("corvanta://openfile?Site%3Fd1%3Ft1%3Fdoc1");
    watcher.runDeepLinkAction("corvanta://sp/?Site/?d1/?t1/?doc2");
    // The links are held back: right after both arrived, the published state is still the empty
    // one.
    EXPECT_EQ(watcher.state(), SmartUploadWatcherState{});
    clock.advance(999ms);
    EXPECT_TRUE(linkActions.empty());
    clock.advance(1ms);
    // Both arrive after the full second, in their order of arrival. A holder that kept just its
    // latest state would lose doc1.
    ASSERT_EQ(linkActions.size(), 2u);
    EXPECT_EQ(linkActions[0].deepLinkStart->documentId, "doc1");
    EXPECT_EQ(linkActions[1].deepLinkStart->documentId, "doc2");
}

// ---- the page's side of a link

struct LinkRecord {
    // Every hook writes to this one list, so a test checks the order of the calls together with
    // their arguments.
    QStringList calls;
    // The two flags fix the answers: whether the library is registered, and whether the document
    // is found by either of the two lookups. The hooks point to this record, which must live until
    // the action has run.
    HomeLinkHooks hooks(bool repository = true, bool found = true) {
        HomeLinkHooks h;
        h.openSmartUpload = [this](QStringList paths) { calls << "upload:" + paths.join(','); };
        h.hasRepository = [this, repository](const QString& d, const QString& t) {
            calls << "repository:" + d + "@" + t;
            return repository;
        };
        h.findFile = [this, found](QString, QString, QString id) -> QCoro::Task<bool> {
            calls << "getFile:" + id;
            co_return found;
        };
        h.findBackendDocument = [this, found](QString, QString, QString id) -> QCoro::Task<bool> {
            calls << "backend:" + id;
            co_return found;
        };
        h.showMissingLibrary = [this](QString site) { calls << "missing:" + site; };
        h.openProperties = [this](const DeepLinkStart& l, bool backend) {
            // The last digit tells which lookup found the document: 0 for the library and 1 for
            // the backend.
            calls << QString("properties:%1:%2").arg(l.documentId).arg(backend ? 1 : 0);
        };
        return h;
    }
};

// The library id d1 is the last field of the link but the first argument of hasRepository, which
// is why the records read d1@t1.
SmartUploadWatcherState fileLink(const QString& documentId) {
    return {std::nullopt, DeepLinkStart{"Site", "t1", documentId, "d1"}};
}

TEST(HomeLinkAction, LinksOpenWhatTheyNameAndHostileValuesReachNoService) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.pdf");
    test::writeFile(file, "%PDF");
    // A document in a library is looked up only after the library is known to be registered; if
    // either fails, the missing library is reported. Ids that begin with Corvanta_ take the
    // backend lookup instead, and an unknown one ends without a message. Rows with an empty list
    // hold values that must be refused before the first hook is called, the registration check
    // included.
    const struct {
        const char* name;
        SmartUploadWatcherState state;
        bool repository, found;
        QStringList calls;
    } cases[] = {
        {"found in the library",
         fileLink("doc1"),
         true,
         true,
         {"repository:d1@t1", "getFile:doc1", "properties:doc1:0"}},
        {"not found",
         fileLink("doc1"),
         true,
         false,
         {"repository:d1@t1", "getFile:doc1", "missing:Site"}},
        {"library not registered",
         fileLink("doc1"),
         false,
         true,
         {"repository:d1@t1", "missing:Site"}},
        {"backend ids go to the backend",
         fileLink("Corvanta_7"),
         true,
         true,
         {"repository:d1@t1", "backend:Corvanta_7", "properties:Corvanta_7:1"}},
        {"unknown backend id opens nothing",
         fileLink("Corvanta_7"),
         true,
         false,
         {"repository:d1@t1", "backend:Corvanta_7"}},
        {"parent path", fileLink("../x"), true, true, {}},
        {"query", fileLink("x?expand=all"), true, true, {}},
        {"empty", fileLink(""), true, true, {}},
        {"smart upload of a file",
         {QStringList{file}, std::nullopt},
         true,
         true,
         {"upload:" + file}},
        {"smart upload of a folder", {QStringList{dir.path()}, std::nullopt}, true, true, {}},
        {"smart upload of a relative path", {QStringList{"a.pdf"}, std::nullopt}, true, true, {}},
        {"the empty state", {}, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRecord record;
        // Runs the coroutine to its end, so the list of calls is complete when it is compared.
        test::runTask(runHomeDeepLinkAction(record.hooks(c.repository, c.found), c.state));
        EXPECT_EQ(record.calls, c.calls);
    }
}

TEST(HomeLinkAction, AClosedPageOpensNothing) {
    LinkRecord record;
    HomeLinkHooks hooks = record.hooks();
    hooks.pageShown = [] { return false; };
    test::runTask(runHomeDeepLinkAction(hooks, fileLink("doc1")));
    // The page is asked for after the lookup, so both questions are still recorded and only the
    // opening is left out.
    EXPECT_EQ(record.calls, (QStringList{"repository:d1@t1", "getFile:doc1"}));
}

// ---- the page

// The part as shown: frames left behind by a relayout are hidden until they go.
template <class T>
T* find(QWidget& root, const QString& name = {}) {
    // By type, also for parts without their own meta-object.
    for (QWidget* child : root.findChildren<QWidget*>(name))
        if (auto* part = dynamic_cast<T*>(child); part && child->isVisibleTo(&root)) return part;
    // isVisibleTo looks at the hidden flags between the part and the root, not at whether the
    // window is on screen. Parts are therefore found in windows a test has not shown, while null
    // means that the part is missing or hidden.
    return nullptr;
}

class HomePageTest : public test::RegistryTest {
public:
    AppRouter router{std::make_unique<AuthGuard>(), std::make_unique<SmartUploadOnlyGuard>()};
    DrawerResizeCubit resize;
    HomeLaunchers launchers;
    // Decides which routes have a page. The hooks tabPage and hasTabPage both read it, so a route
    // added here gets a page and an enabled entry together.
    QStringList stubRoutes{"FileManagerRouter"};
    int pagesBuilt = 0;
    int searches = 0;
    int clearedFileManagers = 0;
    int smartUploads = 0;
    bool selectedFileManager = false;
    bool favorites = false;
    // Tells the page that the favourites changed.
    CubitBase favoritesHolder;

    void SetUp() override {
        RegistryTest::SetUp();
        deviceId->id.reset();  // no local disk connection: the rows are the stored ones
        // The connections are stored before start(), so the registry begins with them.
        storeState(twoConnections());
        start();
    }
    // Despite the name it holds three connections, t1 to t3, with t1 selected. Tests that reorder
    // rows or pick the third one depend on this.
    static DocumentLibrariesState twoConnections() {
        DocumentLibrariesState state;
        state.connections =
            std::vector<TenantInfo>{test::tenant("t1", ConnectionKey::sharePoint, true),
                                    test::tenant("t2", ConnectionKey::googleDrive),
                                    test::tenant("t3", ConnectionKey::dracoon)};
        state.selectedWorkspaceId = "t1";
        return state;
    }

    HomePageServices services() {
        HomePageServices s(router, *cubit, resize, launchers, clock);
        // The page's holders are ignored here; the test of shared holders sets a hook of its own.
        s.tabPage = [this](const QString& route, HomePageHolders&) -> QWidget* {
            if (!stubRoutes.contains(route)) return nullptr;
            // Counts real builds, which lets tests prove that a page was kept and not made again.
            ++pagesBuilt;
            auto* page = new QLabel(route);
            page->setObjectName("stand-in " + route);
            return page;
        };
        s.hasTabPage = [this](const QString& route) { return stubRoutes.contains(route); };
        s.bottomBar.startEmptySearch = [this] { ++searches; };
        // Setting these hooks keeps the page from filling in its own defaults. A test of the
        // defaults has to empty them first.
        s.bottomBar.clearSelectedFileManager = [this] { ++clearedFileManagers; };
        s.hasSelectedFileManager = [this] { return selectedFileManager; };
        s.hasFavorites = [this] { return favorites; };
        s.favorites = &favoritesHolder;
        s.upload.newFolder = [] {};
        s.upload.uploadDocument = [] {};
        return s;
    }

    // A narrow window showing the page with its bottom bar; null when the bar does not come.
    HomePage* showNarrow(QWidget& window) {
        // 600 px is well below the breakpoint, so the page gets the layout with the bottom bar.
        window.resize(600, 700);
        auto* page = new HomePage(services(), &window);
        // The window has no layout, so the page doesn't follow its size and gets its rectangle by
        // hand.
        page->setGeometry(window.rect());
        window.show();
        const bool shown = test::waitUntil([&] { return find<BottomBar>(window) != nullptr; });
        return shown ? page : nullptr;
    }
};

QRect geometryIn(QWidget* w, QWidget* root) {
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

TEST_F(HomePageTest, LayoutFollowsWidthModeAndTab) {
    // The columns are the width, sharing mode and tab, then which parts must be there, then an
    // optional name for a screenshot. The rows 769 and 768 stand on both sides of the breakpoint,
    // and 768 itself is narrow. Sharing mode takes the drawer from wide windows and changes
    // nothing on narrow ones.
    const struct {
        int width;
        bool sharing;
        int tab;
        bool drawer, bottomBar, appBar;
        const char* screen;
    } cases[] = {
        {1280, false, 0, true, false, false, "wide"},
        {769, false, 0, true, false, false, nullptr},
        {768, false, 0, false, true, true, nullptr},
        {700, false, 0, false, true, true, "narrow"},
        {300, false, 0, false, true, true, nullptr},
        {1280, true, 0, false, false, false, "sharing"},
        {700, true, 0, false, true, true, nullptr},
        {1280, false, 1, true, false, false, nullptr},
        {700, false, 1, false, true, true, "narrow_search"},
        {1280, false, 2, true, false, false, nullptr},
        {1280, false, 3, true, false, false, nullptr},
        {700, false, 3, false, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 px, sharing %2, tab %3")
                         .arg(c.width)
                         .arg(c.sharing)
                         .arg(c.tab)
                         .toStdString());
        // Mode and tab are set before the page is built, so the checks see the first layout and
        // not a later change.
        cubit->setAppMode(c.sharing ? AppMode::sharing : AppMode::normal);
        router.replaceAll(AppRouter::pathOf(kHomeTabRoutes[c.tab]));
        QWidget window;
        window.resize(c.width, 700);
        auto* page = new HomePage(services(), &window);
        page->setGeometry(window.rect());
        window.show();
        // The mode and the width are both awaited, because the frame gets its final size through
        // the layout after the window is shown.
        ASSERT_TRUE(test::waitUntil([&] {
            return page->scaffold()->isMobile() == (c.width <= 768) &&
                   page->scaffold()->width() == c.width;
        }));
        QApplication::processEvents();
        ResponsiveScaffold* scaffold = page->scaffold();
        auto* drawer = find<ConnectionsNavigationDrawer>(window);
        // The drawer may be null on narrow windows, and the first half of the condition keeps it
        // from being used then.
        EXPECT_EQ(drawer && drawer->isVisible(), c.drawer);
        EXPECT_EQ(find<BottomBar>(window) != nullptr, c.bottomBar);
        // The title-bar strip always lies on top; the frame starts below it on narrow windows.
        EXPECT_EQ(geometryIn(scaffold->titleBar(), &window), QRect(0, 0, c.width, 31));
        EXPECT_EQ(scaffold->tabs()->geometry().top(), c.width <= 768 ? 31 : 0);
        auto* appBar = find<QWidget>(window, "homeAppBar");
        ASSERT_TRUE(appBar);
        // The bar exists in both layouts; the wide one has a height of 0.
        EXPECT_EQ(appBar->height() > 0, c.appBar);
        auto* body = find<QWidget>(window, "homeBody");
        ASSERT_TRUE(body);
        EXPECT_EQ(body->layout()->contentsMargins().top(), c.width <= 768 ? 0 : 25);
        EXPECT_EQ(find<DrawerResizeHandle>(window) != nullptr, c.drawer);
        if (c.drawer) {
            EXPECT_EQ(drawer->width(), 250);
            // The body starts where the drawer ends, so its left edge equals the drawer's start
            // width of 250.
            EXPECT_EQ(geometryIn(body, &window).left(), 250);
        }
        if (c.sharing && c.width > 768) {
            EXPECT_TRUE(find<QWidget>(window, "emptyDrawer"));
        }
        if (c.bottomBar) {
            auto* bar = find<BottomBar>(window);
            // QRect::bottom() is top + height - 1, so a bar that ends at the lower edge of a 700
            // px window gives 699.
            EXPECT_EQ(geometryIn(bar, &window).bottom(), 699);
        }
        if (c.screen) {
            EXPECT_TRUE(window.grab().save(screensDir("home") + "/" + c.screen + ".png"));
        }
    }
}

TEST_F(HomePageTest, CrossingTheBreakpointKeepsTabPagesAndTabChangesKeepThePage) {
    // The router builds the page without a parent, as opposed to the other tests, which put it
    // into a window themselves.
    router.setPageBuilder(
        "HomeRoute",
        [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            return new HomePage(services());
        },
        true);
    // A builder for the tab's own route exists only to fail the test, should the router view build
    // the tab instead of the home page.
    router.setPageBuilder("FileManagerTabRoute",
                          [](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                              ADD_FAILURE() << "the home page builds its tabs itself";
                              return new QWidget;
                          });
    RouterView view(router);
    view.resize(1280, 700);
    view.show();
    router.replaceAll("/home");
    auto* page = dynamic_cast<HomePage*>(view.currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil(
        [&] { return page->scaffold()->width() == 1280 && !page->scaffold()->isMobile(); }));
    // Built before it is put into the view, the page starts with the view's wide layout and is
    // not laid out a second time once it is there.
    EXPECT_EQ(page->scaffold()->relayouts(), 0);
    QWidget* files = page->scaffold()->tabs()->page(0);
    ASSERT_TRUE(files);
    const int relayoutsBefore = page->scaffold()->relayouts();
    // Starting at 1280, the steps to 700, 1280, 767 and 1024 each cross the breakpoint, and 769
    // doesn't, as it follows 1280 and is still wide. The same page pointer after each step proves
    // that tab pages survive a relayout.
    for (int width : {700, 1280, 769, 767, 1024}) {
        view.resize(width, 700);
        ASSERT_TRUE(
            test::waitUntil([&] { return page->scaffold()->isMobile() == (width <= 768); }));
        EXPECT_EQ(page->scaffold()->tabs()->page(0), files);
    }
    // Four crossings; 769 and 1024 stay on their side.
    EXPECT_EQ(page->scaffold()->relayouts() - relayoutsBefore, 4);
    // Tab changes keep the same page, in place.
    stubRoutes << "TaskBoardRoute";
    // The task board is visited twice, with the files tab in between, to show that a return
    // doesn't build a page again.
    for (const char* route : {"TaskBoardRoute", "FileManagerRouter", "TaskBoardRoute"}) {
        EXPECT_TRUE(router.navigateToHomeChild(route));
        EXPECT_EQ(view.currentPage(), page);
    }
    EXPECT_EQ(page->scaffold()->tabs()->tabsRouter().activeIndex(), 2);
    EXPECT_EQ(page->scaffold()->tabs()->page(0), files);
    // One build for the files page and one for the task board, after all the resizing and tab
    // changes.
    EXPECT_EQ(pagesBuilt, 2);
}

TEST_F(HomePageTest, LaterEntriesAreDimmedUntilTheirPageOrLauncherIsRegistered) {
    const char* entries[] = {"smartChatEntry", "globalSearchEntry", "taskBoardEntry",
                             "smartUploadEntry"};
    // The state of each entry is collected under its object name. The window needn't be shown for
    // this, since find() goes by the hidden flags.
    const auto enabled = [&](QWidget& window) {
        std::map<QString, bool> out;
        for (const char* name : entries)
            out[name] = find<NaviagtionItem>(window, name)->button()->isEnabled();
        out["createTaskBoardButton"] =
            find<QAbstractButton>(window, "createTaskBoardButton")->isEnabled();
        return out;
    };
    router.replaceAll("/home");
    {
        QWidget window;
        window.resize(1280, 700);
        new HomePage(services(), &window);
        auto shown = enabled(window);
        for (auto& [name, on] : shown) EXPECT_FALSE(on) << name.toStdString();
        auto* chat = find<NaviagtionItem>(window, "smartChatEntry");
        // A dimmed entry still tells its title in the tooltip.
        EXPECT_EQ(chat->button()->toolTip(), chat->title());
    }
    // Two routes get a page and one launcher is set, all before the second page is built.
    stubRoutes << "SmartChatRoute"
               << "TaskBoardRoute";
    launchers.set(HomeLaunchers::smartUpload, [this] { ++smartUploads; });
    QWidget window;
    window.resize(1280, 700);
    new HomePage(services(), &window);
    auto shown = enabled(window);
    EXPECT_TRUE(shown["smartChatEntry"]);
    EXPECT_TRUE(shown["taskBoardEntry"]);
    EXPECT_TRUE(shown["smartUploadEntry"]);
    EXPECT_FALSE(shown["globalSearchEntry"]);
    // The task board's page enables its entry but not the button that creates a board.
    EXPECT_FALSE(shown["createTaskBoardButton"]);
    find<NaviagtionItem>(window, "smartUploadEntry")->button()->click();
    EXPECT_EQ(smartUploads, 1);
    find<NaviagtionItem>(window, "smartChatEntry")->button()->click();
    EXPECT_EQ(router.current()->leaf().name, "SmartChatRoute");
    // No favourites: no section in the drawer.
    EXPECT_FALSE(find<QWidget>(window, "favoritesSection"));
}

TEST_F(HomePageTest, ConnectionsReorderInTheRegistryAndLongHoverOpensOne) {
    router.replaceAll("/home");
    QWidget window;
    window.resize(1280, 700);
    auto* page = new HomePage(services(), &window);
    window.show();
    auto* list = find<ConnectionsList>(window);
    ASSERT_TRUE(list);
    ConnectionsModel* model = list->connections();
    const auto order = [&] { return test::ids(cubit->state().connectionsFiltered()); };
    // Plays a drag inside the list without a pointer: the row is packed as mime data and dropped
    // before row `to`. The empty parent index means a place between rows and not on one.
    const auto drop = [&](int from, int to) {
        std::unique_ptr<QMimeData> data(model->mimeData({model->index(from)}));
        model->dropMimeData(data.get(), Qt::CopyAction, to, 0, {});
    };
    drop(0, 3);  // below the last row
    // Row 3 is the position after the last of three rows, counted with the dragged row still in
    // place, so t1 goes to the end. The drop from 2 to 0 brings it back to the front.
    EXPECT_EQ(order(), (std::vector<QString>{"t2", "t3", "t1"}));
    EXPECT_EQ(model->data(model->index(2), Qt::DisplayRole).toString(), "Name of t1");
    drop(2, 0);
    EXPECT_EQ(order(), (std::vector<QString>{"t1", "t2", "t3"}));
    // Names are shown elided with the full name as tooltip.
    EXPECT_EQ(model->data(model->index(1), Qt::ToolTipRole).toString(), "Name of t2");
    EXPECT_TRUE(list->isSelectedRow(0));
    EXPECT_FALSE(list->isSelectedRow(1));

    // Something from outside held over t2 for 750 ms selects it.
    ASSERT_TRUE(test::waitUntil([&] {
        return list->isVisible() &&
               list->indexAt(list->visualRect(model->index(1)).center()).row() == 1;
    }));
    // The position is taken after the wait above, as the rows have a place to hover over only once
    // the list is laid out.
    const QPoint over = list->visualRect(model->index(1)).center();
    list->dragHoverAt(over);
    clock.advance(749ms);
    EXPECT_EQ(cubit->state().selectedWorkspaceId, "t1");
    // Leaving in time cancels it; coming back starts the wait anew.
    list->dragHoverAt(std::nullopt);
    // By now 759 ms have passed since the first hover, more than the 750 needed. The selection
    // would have changed if leaving had not cancelled the wait.
    clock.advance(10ms);
    EXPECT_EQ(cubit->state().selectedWorkspaceId, "t1");
    list->dragHoverAt(over);
    // Counted from the second hover, this is again 1 ms short. If the earlier time were kept, t2
    // would be selected already.
    clock.advance(749ms);
    EXPECT_EQ(cubit->state().selectedWorkspaceId, "t1");
    clock.advance(1ms);
    EXPECT_EQ(cubit->state().selectedWorkspaceId, "t2");
    EXPECT_EQ(page->scaffold()->tabs()->tabsRouter().activeIndex(), 0);
}

// A connection's record that changes (its name here, a sign-in's details just after a sign-in)
// leaves its row in place, with what sits on it: a settings menu open on the selected connection
// stays open. Another connection added rebuilds the rows and the selected one gets its menu again.
TEST_F(HomePageTest, AChangedConnectionRecordLeavesTheMenuOpenOnItsRow) {
    router.replaceAll("/home");
    auto s = services();
    s.workspaceMenu = [](const TenantInfo&, QWidget* parent) -> QWidget* {
        auto* button = new QPushButton(QStringLiteral("Connection menu"), parent);
        QObject::connect(button, &QPushButton::clicked, button, [button] {
            auto* menu = new QMenu(button);
            menu->addAction(QStringLiteral("Rename"));
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        return button;
    };
    QWidget window;
    window.resize(1280, 700);
    new HomePage(std::move(s), &window);
    window.show();
    auto* list = find<ConnectionsList>(window);
    ASSERT_TRUE(list);
    // The guarded pointer becomes null when the widget is deleted, so a replaced one can't pass
    // for the old one.
    QPointer<QWidget> holder = list->trailingOf(0);
    ASSERT_TRUE(holder);
    auto* button = holder->findChild<QPushButton*>();
    ASSERT_TRUE(button);
    button->click();
    QPointer<QMenu> menu = button->findChild<QMenu*>();
    ASSERT_TRUE(menu && menu->isVisible());

    cubit->setCustomConnectionName(cubit->state().connectionsFiltered().front(),
                                   QStringLiteral("Renamed"));
    // Widgets given to deleteLater would still be there without this. Forcing the pending
    // deletions now makes sure that the holder and the menu were really kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ConnectionsModel* model = list->connections();
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), "Renamed");
    EXPECT_EQ(list->trailingOf(0), holder.data());
    EXPECT_TRUE(menu && menu->isVisible());
    if (menu) menu->close();

    cubit->addNewConnection(test::tenant("t4", ConnectionKey::dracoon));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(model->rowCount(), 4);
    // The row is looked up by id, because the rebuilt list needn't have the selected connection in
    // its old place.
    const int selected = model->rowOf(cubit->state().selectedWorkspaceId.value_or(QString()));
    ASSERT_GE(selected, 0);
    EXPECT_TRUE(list->trailingOf(selected));
}

TEST_F(HomePageTest, BottomBarTapsFollowTabAndShownConnection) {
    stubRoutes << "SmartSearchTabRoute"
               << "TaskBoardRoute"
               << "SmartChatRoute";
    // Each row gives the tab, whether a connection is shown and the tapped position, then the
    // expected tab, selected workspace, searches, cleared selections and sheet. Position 0 opens
    // the connections sheet on the file manager tab and leads back there from another one. Tapping
    // the active tab's own position also returns to the file manager, with t1 selected again.
    // Position 4 opens the upload sheet and leaves the tab as it is.
    const struct {
        int tab;
        bool connection;
        int position;
        int tabAfter;
        std::optional<QString> workspace;
        int searches, cleared;
        const char* sheet;
    } cases[] = {
        {0, true, 0, 0, "t1", 0, 0, "connectionsBottomSheet"},
        {0, true, 1, 1, std::nullopt, 1, 1, nullptr},
        {0, true, 2, 2, std::nullopt, 0, 1, nullptr},
        {0, true, 3, 3, std::nullopt, 0, 1, nullptr},
        {1, true, 1, 0, "t1", 0, 0, nullptr},
        {2, true, 2, 0, "t1", 0, 0, nullptr},
        {3, true, 3, 0, "t1", 0, 0, nullptr},
        {1, true, 0, 0, "t1", 0, 0, nullptr},
        {1, true, 4, 1, std::nullopt, 0, 0, "uploadBottomSheet"},
        // Without a shown connection the other positions still name their tabs.
        {0, false, 2, 2, std::nullopt, 0, 1, nullptr},
        {1, false, 3, 3, std::nullopt, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("tab %1, connection %2, tap %3")
                         .arg(c.tab)
                         .arg(c.connection)
                         .arg(c.position)
                         .toStdString());
        DocumentLibrariesState state = twoConnections();
        if (!c.connection) state.connections = std::vector<TenantInfo>{};
        // The state is stored and the registry restarted for each case, because the case before
        // may have changed the tab's workspace.
        storeState(state);
        cubit->restart();
        ASSERT_TRUE(test::waitUntil([&] { return cubit->deviceIdHandled(); }));
        // Away from the file manager no workspace is selected; the last one is shown.
        if (c.tab != 0 || !c.connection) cubit->deselectSelectedWorkspace();
        // The counters are cleared after the preparation, so they count the tap alone.
        searches = clearedFileManagers = 0;
        router.replaceAll(AppRouter::pathOf(kHomeTabRoutes[c.tab]));
        QWidget window;
        HomePage* page = showNarrow(window);
        ASSERT_TRUE(page);
        auto* bar = find<BottomBar>(window)->bar();
        // A click on a disabled button does nothing, so without this check a row could fail
        // further down for an unclear reason.
        ASSERT_TRUE(bar->button(c.position)->isEnabled());
        bar->button(c.position)->click();
        QApplication::processEvents();
        EXPECT_EQ(page->scaffold()->tabs()->tabsRouter().activeIndex(), c.tabAfter);
        EXPECT_EQ(cubit->state().selectedWorkspaceId, c.workspace);
        EXPECT_EQ(searches, c.searches);
        EXPECT_EQ(clearedFileManagers, c.cleared);
        auto* sheet = find<HomeBottomSheet>(window);
        EXPECT_EQ(sheet != nullptr, c.sheet != nullptr);
        if (c.sheet && sheet) {
            EXPECT_EQ(sheet->content()->objectName(), c.sheet);
        }
    }
}

TEST_F(HomePageTest, SheetsOfferTheirChoicesAndCloseAfterTheAction) {
    // The search tab offers the smart upload alone, even with a listing selected. Elsewhere the
    // folder actions come in when a listing is selected. The last column is the button to press.
    const struct {
        int tab;
        bool selected;
        QStringList buttons;
        const char* press;
    } cases[] = {
        {1, true, {"smartUploadDocument"}, "smartUploadDocument"},
        {0, false, {"smartUploadDocument"}, "smartUploadDocument"},
        {0, true, {"smartUploadDocument", "newFolder", "uploadDocument"}, "newFolder"},
        {0, true, {"smartUploadDocument", "newFolder", "uploadDocument"}, "uploadDocument"},
    };
    stubRoutes << "SmartSearchTabRoute";
    launchers.set(HomeLaunchers::smartUpload, [this] { ++smartUploads; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        // The page asks for this value when the sheet is opened, so it only has to be set before
        // the tap.
        selectedFileManager = c.selected;
        router.replaceAll(AppRouter::pathOf(kHomeTabRoutes[c.tab]));
        QWidget window;
        HomePage* page = showNarrow(window);
        ASSERT_TRUE(page);
        find<BottomBar>(window)->bar()->button(4)->click();
        auto* sheet = find<HomeBottomSheet>(window);
        ASSERT_TRUE(sheet);
        QStringList names;
        for (auto* b : sheet->findChildren<CVButton*>()) names << b->objectName();
        // The whole list is compared, so an extra button fails the test as much as a missing one
        // or another order.
        EXPECT_EQ(names, c.buttons);
        sheet->findChild<CVButton*>(c.press)->click();
        // The sheet closes through a queued connection, so it still exists right after the click
        // and can be put under watch here. It may be hidden or deleted by the time the wait ends.
        QPointer<HomeBottomSheet> gone(sheet);
        ASSERT_TRUE(test::waitUntil([&] { return !gone || !gone->isVisible(); }));
    }
}

TEST_F(HomePageTest, ChoosingAConnectionInItsSheetSelectsItAndClosesTheSheet) {
    router.replaceAll("/home");
    QWidget window;
    HomePage* page = showNarrow(window);
    ASSERT_TRUE(page);
    find<BottomBar>(window)->bar()->button(0)->click();
    auto* sheet = find<HomeBottomSheet>(window);
    ASSERT_TRUE(sheet);
    window.grab().save(screensDir("home") + "/connections_sheet.png");
    auto* list = find<ConnectionsList>(*sheet);
    ASSERT_TRUE(list);
    QPointer<HomeBottomSheet> gone(sheet);
    // The signal is emitted directly in place of a mouse click. Row 2 is t3; the selection changes
    // at once, and the sheet closes later through its queued connection.
    Q_EMIT list->clicked(list->connections()->index(2));
    EXPECT_EQ(cubit->state().selectedWorkspaceId, "t3");
    ASSERT_TRUE(test::waitUntil([&] { return !gone || !gone->isVisible(); }));
}

TEST_F(HomePageTest, FavouritesStarOnlyWithFavourites) {
    // Both directions are covered: the star appears with the first favourite and disappears with
    // the last one.
    for (bool with : {false, true}) {
        favorites = with;
        router.replaceAll("/home");
        QWidget window;
        HomePage* page = showNarrow(window);
        ASSERT_TRUE(page);
        EXPECT_EQ(find<BottomBar>(window)->favoritesButton() != nullptr, with);
        // The star follows the favourites, not only the connections: it comes with the first
        // and goes with the last.
        favorites = !with;
        // The flag alone changes nothing on screen; the bar asks for it again when this signal
        // arrives. The button is then looked up anew, because the old one may be gone.
        Q_EMIT favoritesHolder.changed();
        EXPECT_EQ(find<BottomBar>(window)->favoritesButton() != nullptr, !with);
    }
}

// ---- the page's own holders, its end drawer and its download cover

struct NewsDouble : NewsCounterSource {
    int calls = 0;
    QCoro::Task<int> getAllNewsCounter() override {
        ++calls;
        co_return 4;
    }
};

TEST_F(HomePageTest, TheTabsAndTheAppBarShareThePagesHoldersWhichGoWithThePage) {
    NewsDouble news;
    stubRoutes << "TaskBoardRoute";
    std::vector<file_manager::ToolbarCubit*> tabToolbars;
    std::vector<NotificationsCubit*> shownWith;
    HomePageServices s = services();
    // Answered by the page's own toolbar holder.
    s.hasSelectedFileManager = nullptr;
    // Emptied, both hooks are filled by the page with its own defaults, which work on the toolbar
    // holder under test.
    s.bottomBar.clearSelectedFileManager = nullptr;
    s.news = &news;
    s.tabPage = [&](const QString& route, HomePageHolders& holders) -> QWidget* {
        if (!stubRoutes.contains(route)) return nullptr;
        // Records the holder each tab gets, so that the addresses can be compared with the page's
        // own.
        tabToolbars.push_back(holders.toolbar.get());
        return new QLabel(route);
    };
    s.showNotifications = [&](QWidget*, NotificationsCubit* counter) {
        shownWith.push_back(counter);
    };
    router.replaceAll("/home");
    QWidget window;
    window.resize(600, 700);
    auto* page = new HomePage(std::move(s), &window);
    page->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return find<BottomBar>(window) != nullptr; }));
    file_manager::ToolbarCubit& toolbar = *page->holders().toolbar;
    // One entry and not several: tab pages are built when first opened, and so far only the files
    // tab was.
    EXPECT_EQ(tabToolbars, std::vector<file_manager::ToolbarCubit*>{&toolbar});

    // The bell carries the page's count and opens the notifications with it.
    NotificationsCubit* counter = page->holders().notifications.get();
    ASSERT_TRUE(counter);
    // The first count is fetched by a coroutine, so the test waits for it before it reads the
    // badge.
    ASSERT_TRUE(test::waitUntil([&] { return counter->state().newsCounter == 4; }));
    auto* bell = find<NotificationsIcon>(window);
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->badgeText(), "4");
    find<CVButton>(window, "appBarNotifications")->click();
    EXPECT_EQ(shownWith, std::vector<NotificationsCubit*>{counter});
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(screensDir("home") + "/narrow_app_bar.png"));
    // Refresh with no listing selected is offered and does nothing.
    auto* refresh = find<CVButton>(window, "appBarRefresh");
    EXPECT_TRUE(refresh->isEnabled());
    auto* turning = dynamic_cast<AdaptivRefreshIcon*>(refresh->childWidget());
    ASSERT_TRUE(turning);
    EXPECT_FALSE(turning->spinning());
    // With nothing selected the default refresh finds a null listing and returns.
    refresh->click();
    // The upload sheet offers no folder actions without a selected listing.
    find<BottomBar>(window)->bar()->button(4)->click();
    auto* sheet = find<HomeBottomSheet>(window);
    ASSERT_TRUE(sheet);
    // The services do have a newFolder action. It is left out because the default hook finds no
    // selected listing in the toolbar holder.
    EXPECT_FALSE(sheet->findChild<CVButton*>("newFolder"));
    sheet->close();

    // Going to another tab clears the page's selection; the new tab gets the same holder.
    toolbar.setSelectedFileManagerId("tab-1", "t1");
    find<BottomBar>(window)->bar()->button(2)->click();
    // The bottom bar cleared the selection through the page's default hook, the one that was
    // emptied above.
    EXPECT_TRUE(toolbar.state().activeFileManagers.isEmpty());
    EXPECT_EQ(tabToolbars, (std::vector<file_manager::ToolbarCubit*>{&toolbar, &toolbar}));

    // The counter goes with the page: no count is asked afterwards.
    delete page;
    // The number is read after the page is deleted and compared after three poll intervals, each
    // of which would have brought one more question from a living counter.
    const int calls = news.calls;
    clock.advance(NotificationsCubit::kPollInterval * 3);
    EXPECT_EQ(news.calls, calls);
}

// Adds the transfers side to the page fixture. The queue is declared first because the upload and
// download cubits are built from it, and members are destroyed in reverse order, so it also
// outlives them.
class HomeTransfersTest : public HomePageTest {
public:
    ActionsQueueCubit queue{clock};
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    DownloadFileCubit downloads{queue, clock};
    InAppDownloadCubit inApp;

    HomePage* showNarrowWithTransfers(QWidget& window, const QString& route = "/home") {
        HomePageServices s = services();
        s.uploads = &uploads;
        // Count and running state both come from the one upload cubit, so a single emit() drives
        // the drawer and the turning icon.
        s.uploadCount = [this] { return int(uploads.state().uploads.size()); };
        s.uploading = [this] { return uploads.state().uploading; };
        s.chatPanel = [](QWidget* parent) -> QWidget* { return new QLabel("chat", parent); };
        s.transfersDrawer = [this](QWidget* parent) -> QWidget* {
            // The drawer shares the page's resize cubit, which is how its width outlasts the
            // single drawer widget.
            return new FileUploadDrawer({queue, uploads, downloads, nullptr, {}}, parent, &resize);
        };
        s.inAppDownloads = &inApp;
        router.replaceAll(route);
        window.resize(600, 700);
        auto* page = new HomePage(std::move(s), &window);
        page->setGeometry(window.rect());
        window.show();
        return test::waitUntil([&] { return find<BottomBar>(window) != nullptr; }) ? page : nullptr;
    }
};

TEST_F(HomeTransfersTest, TheTransfersDrawerTakesTheRightDrawerWidthAndItsHandleResizesIt) {
    QWidget window;
    HomePage* page = showNarrowWithTransfers(window);
    ASSERT_TRUE(page);
    find<CVButton>(window, "appBarTransfers")->click();
    CVScaffold* scaffold = page->scaffold()->tabs()->scaffold();
    ASSERT_TRUE(scaffold->isEndDrawerOpen());
    auto* drawer = dynamic_cast<FileUploadDrawer*>(scaffold->endDrawer());
    ASSERT_TRUE(drawer);
    // 280 is the right drawer's start width in the resize cubit.
    EXPECT_EQ(drawer->width(), 280);
    // QRect::right() is left + width - 1, so the drawer ends exactly at the scaffold's right edge.
    EXPECT_EQ(drawer->geometry().right(), scaffold->width() - 1);
    DrawerResizeHandle* handle = drawer->resizeHandle();
    ASSERT_TRUE(handle && handle->isVisible());
    EXPECT_FALSE(handle->left());
    // The handle sits on the drawer's left edge, the one that moves when the drawer gets wider.
    EXPECT_EQ(handle->x(), 0);
    // Dragging the handle 40 px to the left widens the open drawer; its right edge stays.
    mouse(handle, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    mouse(handle, QEvent::MouseMove, {-38, 10}, Qt::LeftButton);
    // By now the drawer has grown by 40 px and its handle has moved left with it. The pointer that
    // was at local x = -38 is therefore at x = 2 again.
    mouse(handle, QEvent::MouseButtonRelease, {2, 10}, Qt::NoButton);
    EXPECT_DOUBLE_EQ(resize.state().rightDrawer, 320);
    EXPECT_FALSE(resize.state().userIsResizing);
    EXPECT_EQ(drawer->width(), 320);
    EXPECT_EQ(drawer->geometry().right(), scaffold->width() - 1);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(screensDir("home") + "/transfers_drawer.png"));
    // A width set elsewhere reaches a drawer made later.
    scaffold->closeDrawers();
    // A positive step narrows the right drawer: 320 - 30 = 290. The drawer is closed at this time,
    // and the one opened next has to read the new width.
    resize.updateRightDrawer(30);
    find<CVButton>(window, "appBarTransfers")->click();
    EXPECT_EQ(dynamic_cast<FileUploadDrawer*>(scaffold->endDrawer())->width(), 290);
}

TEST_F(HomeTransfersTest, ANewUploadOpensTheTransfersDrawerButNeverTheChatPanel) {
    stubRoutes << "SmartChatRoute";
    // Tab 0 has the transfers drawer as its end drawer and tab 3 the chat panel, so the same event
    // must open one and leave the other shut.
    for (int tab : {0, 3}) {
        SCOPED_TRACE(tab);
        // The list is emptied before the page is built, because the page takes the count it finds
        // as its baseline. After the first round's upload it would otherwise start from 1.
        uploads.emit(UploadFileState{});
        QWidget window;
        HomePage* page = showNarrowWithTransfers(window, AppRouter::pathOf(kHomeTabRoutes[tab]));
        ASSERT_TRUE(page);
        CVScaffold* scaffold = page->scaffold()->tabs()->scaffold();
        ASSERT_TRUE(scaffold->endDrawer());
        EXPECT_FALSE(scaffold->isEndDrawerOpen());
        uploads.emit(UploadFileState{{std::make_shared<FileUpload>()}, true});
        // The count goes from 0 to 1. The drawer opens during the emit, so no wait is needed.
        EXPECT_EQ(scaffold->isEndDrawerOpen(), tab == 0);
        // The transfers icon turns while an upload runs.
        if (tab == 0) {
            EXPECT_TRUE(dynamic_cast<FileUploadDrawer*>(scaffold->endDrawer()));
            auto* icon = find<ActionIcon>(window, "appBarTransfersIcon");
            ASSERT_TRUE(icon);
            EXPECT_TRUE(icon->loading());
        }
        // A list that shrinks opens nothing.
        scaffold->closeDrawers();
        // The drawer was closed by hand first, so it would show if the step from 1 to 0 opened it
        // again.
        uploads.emit(UploadFileState{});
        EXPECT_FALSE(scaffold->isEndDrawerOpen());
        if (tab == 0) {
            EXPECT_FALSE(find<ActionIcon>(window, "appBarTransfersIcon")->loading());
        }
    }
}

TEST_F(HomeTransfersTest, TheCoverShowsOverThePageWhileASlowDownloadRuns) {
    QWidget window;
    HomePage* page = showNarrowWithTransfers(window);
    ASSERT_TRUE(page);
    InAppFileDownloadingOverlay* cover = page->downloadOverlay();
    ASSERT_TRUE(cover);
    FileManagerFile file;
    file.name = QStringLiteral("contract.pdf");
    // A running download alone doesn't show the cover. It waits for one second on the fake clock,
    // so a quick download passes without it.
    inApp.emit({0, true, file});
    clock.advance(999ms);
    EXPECT_FALSE(cover->isVisible());
    clock.advance(1ms);
    EXPECT_TRUE(cover->isVisible());
    // Over the whole page, the title bar included, and above the frame.
    EXPECT_EQ(cover->geometry(), page->rect());
    // childAt() returns the topmost widget at that point, near the middle of the 600 by 700 page.
    // It may be the cover or one of the cover's own children, and both prove that the cover lies
    // above the frame.
    QWidget* top = page->childAt(300, 400);
    EXPECT_TRUE(top == cover || cover->isAncestorOf(top));
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(screensDir("home") + "/download_cover.png"));
    cover->cancelButton()->click();
    inApp.emit(InAppDownloadState{});
    EXPECT_FALSE(cover->isVisible());
}

// ---- a new locale

TEST_F(HomePageTest, ANewLocaleRetranslatesThePageInPlace) {
    // The texts are one shared instance for the whole program, so English is loaded first and does
    // not depend on the tests that ran before.
    Localization& texts = Localization::instance();
    texts.load("en");
    router.setPageBuilder(
        "HomeRoute",
        [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            return new HomePage(services());
        },
        true);
    RouterView view(router);
    // As the app root does it.
    QObject::connect(&texts, &Localization::localeChanged, &view, [&view] { view.rebuild(); });
    view.resize(1280, 700);
    view.show();
    router.replaceAll("/home");
    auto* page = dynamic_cast<HomePage*>(view.currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return find<NaviagtionItem>(*page, "globalSearchEntry"); }));
    QWidget* files = page->scaffold()->tabs()->page(0);
    ASSERT_TRUE(files);
    const int built = pagesBuilt;
    // The entry is searched for on each call, because the rebuilt drawer holds new widgets and an
    // old pointer would be stale.
    const auto searchTitle = [&] {
        return find<NaviagtionItem>(*page, "globalSearchEntry")->title();
    };
    EXPECT_EQ(searchTitle(), "Global search");
    const QString englishName = page->accessibleName();

    texts.changeLocale("de", nullptr);
    QApplication::processEvents();
    // The view was rebuilt, yet it still shows the same page with the same files tab, and no page
    // was built for it.
    EXPECT_EQ(view.currentPage(), page);
    EXPECT_EQ(page->scaffold()->tabs()->page(0), files);
    EXPECT_EQ(pagesBuilt, built);
    EXPECT_EQ(searchTitle(), "Globale Suche");
    EXPECT_EQ(page->accessibleName(), corvanta::tr("home.title"));
    // The name is also compared with the English one, since a key missing from both languages
    // could pass the check above.
    EXPECT_NE(page->accessibleName(), englishName);
    // After the page's fade-in.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !page->findChild<QWidget*>("pageFade", Qt::FindDirectChildrenOnly); }));
    EXPECT_TRUE(view.grab().save(screensDir("home") + "/wide_de.png"));

    // The narrow frame too.
    view.resize(700, 700);
    ASSERT_TRUE(test::waitUntil([&] { return page->scaffold()->isMobile(); }));
    // Changing back tests the narrow frame and also leaves the shared instance in English for the
    // tests that follow.
    texts.changeLocale("en", nullptr);
    QApplication::processEvents();
    EXPECT_EQ(view.currentPage(), page);
    // The app bar exists in the narrow layout alone, and its button has to be a new one with the
    // English name.
    EXPECT_EQ(find<CVButton>(*page, "appBarRefresh")->accessibleName(), "Refresh");
    EXPECT_EQ(page->scaffold()->tabs()->page(0), files);
}

}  // namespace
}  // namespace corvanta
