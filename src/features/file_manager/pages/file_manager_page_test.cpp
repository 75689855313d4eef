// The file manager's pages: the home screen's area that follows the selected connection, and the
// stand-alone entry that opens one library from its address, with and without restored tabs,
// and what it leaves behind when a step fails.
#include "features/file_manager/pages/file_manager_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "features/file_manager/widget/tabs/tabs_manager_view.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Makes a fake repository for every library it is asked for.
struct Repositories : IRepositoryFactory {
    std::shared_ptr<IFileManagerRepository> fromConfig(const DocumentLibraryInfo& library,
                                                       const TenantInfo& connection) override {
        // The library id and the connection's tenant are passed on, so a test can tell which
        // library the repository was made for.
        auto repo = std::make_shared<FakeRepository>(library.lib.id, connection.tenantId);
        repo->root = makeFolder("root");
        repo->root.isRoot = true;
        made.push_back(repo);
        return repo;
    }
    // Kept in the order of the requests, so tests can read the calls a repository received; an
    // empty list shows that the start ended before it asked for one.
    std::vector<std::shared_ptr<FakeRepository>> made;
};

// Members are declared after those they refer to: listings take the services, the clock and the
// store, and tabs take the listings. Destruction runs the other way round, so window and the pages
// inside it go before the cubits and singletons they use.
class FileManagerPageTest : public testing::Test {
protected:
    SystemClock clock;
    TempHydratedStore temp;
    FakeServices services;
    FileManagerSingleton listings{ListingEnvironment{services, clock, temp.store.get()}};
    TabsManagerSingleton tabs{*temp.store, &listings};
    Repositories repositories;
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    AppSettingsCubit settings{*temp.store};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<ThemeMode> themes;
    int left = 0;
    bool signInFails = false;
    bool lookUpFails = false;

    FileManagerPageTest() {
        setCvTheme(window.get(), &cvThemeLight());
        window->resize(1300, 700);
    }

    // With a runner, the listings take drags, through `drag` when set.
    ItemActionRunner* runner = nullptr;
    FileDragDropCubit* drag = nullptr;

    // Reads runner and drag at the moment of the call, so a test has to set them before it opens a
    // page.
    FileManagerAreaServices area() {
        // The positional values end with checkAuth and libraryChooser empty and favorites null;
        // the members after them keep their defaults until the two assignments below.
        FileManagerAreaServices out{libraries, tabs, listings, settings, clock,
                                    nullptr,   {},   {},       nullptr};
        out.actions = runner;
        out.drag = drag;
        return out;
    }

    // The one connection these tests sign in with. Its id t1 is also the tenant of the libraries
    // they use, which is how init matches a library to it.
    static TenantInfo work() {
        TenantInfo c;
        c.tenantId = "t1";
        c.displayName = "Contoso";
        c.key = "SP";
        return c;
    }

    // Opens a page with fakes for each outside step. The two failure flags are read when their
    // step runs, and the page becomes a child of window, so a test deletes it only when it needs
    // it gone earlier.
    FileManagerPage* open(const QString& query) {
        FileManagerPageServices s{
            area(),
            repositories,
            [this](std::optional<QString>) -> QCoro::Task<void> {
                // Thrown inside a coroutine, the error is kept in the task and comes out at init's
                // co_await, where its handler catches it. It is thrown before the connection is
                // added, so a failed sign-in leaves no primary behind.
                if (signInFails) throw std::runtime_error("the browser was closed");
                libraries.addNewConnection(work());
                libraries.setPrimary("t1");
                // Makes the lambda a coroutine; without it there would be no task to return.
                co_return;
            },
            [this](QString driveId, QString siteId) -> QCoro::Task<DocumentLibraryInfo> {
                if (lookUpFails) throw std::runtime_error("404");
                // The drive id doubles as the library id, so driveId=lib9 can be looked for later
                // as library lib9.
                DocumentLibraryInfo info = libraryInfo(driveId, "t1");
                info.site.id = siteId;
                // Together with the library name below, siteId=s1 gives the root crumb "Site s1 |
                // Reports library".
                info.site.displayName = "Site " + siteId;
                info.lib.name = "Reports library";
                co_return info;
            },
            [this](ThemeMode mode) { themes.push_back(mode); },
            [this] { ++left; }};
        auto* page = new FileManagerPage(FileManagerPageArgs::fromQuery(QUrlQuery(query)),
                                         std::move(s), window.get());
        page->show();  // also when the window already shows an earlier page
        showFilling(*window, page);
        return page;
    }
};

}  // namespace

TEST(FileManagerPageArgs, ReadsTheAddressParameters) {
    struct Case {
        const char* query;
        QStringList folders;
        ThemeMode theme;
    };
    // A plain and an encoded path give the same folders, and "/" alone gives none. A missing theme
    // and the unknown values auto and blue all fall back to the system's.
    const Case cases[] = {
        {"path=/Reports/2024&driveId=d&siteId=s", {"Reports", "2024"}, ThemeMode::system},
        {"path=%2FReports%2F2024&themeMode=dark", {"Reports", "2024"}, ThemeMode::dark},
        {"path=&themeMode=light", {}, ThemeMode::light},
        {"themeMode=auto", {}, ThemeMode::system},
        {"path=/&themeMode=blue", {}, ThemeMode::system},
        {"path=//Reports//x/", {"Reports", "x"}, ThemeMode::system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto args = FileManagerPageArgs::fromQuery(QUrlQuery(QString(c.query)));
        EXPECT_EQ(args.folderNames, c.folders);
        EXPECT_EQ(args.themeMode, c.theme);
    }
    const auto args = FileManagerPageArgs::fromQuery(
        QUrlQuery(QString("driveId=b!x&siteId=host,1,2&upn=ada%40contoso.com")));
    // The exclamation mark and the commas pass through unchanged, while %40 in the login hint is
    // decoded to the at sign.
    EXPECT_EQ(args.driveId, "b!x");
    EXPECT_EQ(args.siteId, "host,1,2");
    EXPECT_EQ(args.upn, "ada@contoso.com");
}

TEST_F(FileManagerPageTest, AFirstVisitOpensTheLibraryInTheOnlyPaneAndItsFolder) {
    auto* page = open("path=/Reports/2024&driveId=lib9&siteId=s1&themeMode=dark");
    // The theme is set before anything else.
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0], ThemeMode::dark);
    // The start begins inside the constructor, so the tests wait for loading() to turn false and
    // not for the finished signal, which may already have been emitted.
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    ASSERT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
    TabsManagerCubit& t1 = tabs.getTabsManagerCubit("t1");
    ASSERT_EQ(t1.state().tabViews.size(), 1u);
    ASSERT_EQ(t1.state().tabViews[0].size(), 1u);
    const FileManagerTab& tab = t1.state().tabViews[0][0];
    ASSERT_TRUE(tab.config);
    EXPECT_EQ(tab.config->lib.id, "lib9");
    // openTabs is keyed by pane index and holds the id of the tab open in that pane.
    EXPECT_EQ(t1.state().openTabs.at(0), tab.id);
    // The tab's holder is registered under the tab's id and walks to the folder.
    ASSERT_TRUE(listings.getCubit(tab.id));
    EXPECT_EQ(listings.getCubit(tab.id).get(), page->holder());
    ASSERT_EQ(repositories.made.size(), 1u);
    const auto repo = repositories.made[0];
    // The walk asks for one level after the other, so two names give two calls and the second
    // carries the whole path. The start does not wait for the walk, hence this wait of its own.
    ASSERT_TRUE(waitUntil([&] { return repo->callsOf("getDirectoryByPath").size() == 2; }));
    EXPECT_EQ(repo->callsOf("getDirectoryByPath")[1].id, "Reports/2024");
    // Registered, selected and shown.
    EXPECT_TRUE(libraries.checkExistingTenant("lib9"));
    EXPECT_EQ(libraries.state().selectedWorkspaceId, "t1");
    ASSERT_TRUE(page->area() && page->area()->tabsView());
    EXPECT_EQ(page->area()->tabsView()->shownPanes(), 1);
    // The same holder on both sides shows that the tabs view took the one init registered and did
    // not make a second listing for the tab.
    EXPECT_EQ(page->area()->tabsView()->holderOf(0), page->holder());
    // The root crumb names the site and the library.
    auto* content = dynamic_cast<FileManagerView*>(page->area()->tabsView()->contentOf(0));
    ASSERT_TRUE(content);
    const auto crumbs = content->header()->findChildren<QAbstractButton*>();
    // A crumb counts whether it carries the name as its text or only as its accessible name.
    EXPECT_TRUE(std::any_of(crumbs.begin(), crumbs.end(), [](QAbstractButton* b) {
        return b->text() == "Site s1 | Reports library" ||
               b->accessibleName() == "Site s1 | Reports library";
    }));
    saveScreen(*window, "page-library-opened");
}

TEST_F(FileManagerPageTest, RestoredTabsKeepTheirOwnLibraryAndTheNewPaneShowsTheAddressed) {
    struct Case {
        const char* what;
        int restoredPanes;
    };
    // Both runs share the fixture's cubits, so each run sets up its own starting tabs and removes
    // its page at the end.
    for (const Case& c : {Case{"one restored pane", 1}, Case{"two restored panes", 2}}) {
        SCOPED_TRACE(c.what);
        // A returning user: the connection and the library of their own tab are known.
        libraries.addNewConnection(work());
        libraries.addNewLibrary(libraryInfo("mine", "t1"));
        // The user's own library gets its repository here, apart from the factory, which is asked
        // only for the addressed library.
        listings.setRepository(std::make_shared<FakeRepository>("mine", "t1"));
        TabsManagerCubit& t1 = tabs.getTabsManagerCubit("t1");
        // The first run leaves two panes behind; without this the second would start from those
        // and not from its own.
        t1.deleteTabs();
        // own is a copy taken before the library is set, so only its id is compared later.
        const FileManagerTab own = t1.openNewTabView();
        t1.setTabConfig(own, libraryInfo("mine", "t1"));
        // The second restored pane holds one tab without a library, which has to stay beside the
        // new one.
        if (c.restoredPanes == 2) t1.openNewTabView();
        // A copy, not a reference: opening the page changes the state, and the size from before is
        // needed for the comparison.
        const auto before = t1.state().tabViews;

        auto* page = open("path=/Reports&driveId=lib9&siteId=s1");
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        ASSERT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
        const auto& s = t1.state();
        // Never more than two panes; the user's tab in pane 0 keeps its library.
        ASSERT_EQ(s.tabViews.size(), 2u);
        ASSERT_TRUE(s.tabViews[0][0].config);
        EXPECT_EQ(s.tabViews[0][0].config->lib.id, "mine");
        EXPECT_EQ(s.openTabs.at(0), own.id);
        // The tab the start made holds the addressed library and is its pane's open tab.
        const TabPane& second = s.tabViews[1];
        // With one restored pane the second is new and holds 1 tab. With two restored panes it
        // held 1 tab already and now holds 1 + 1 = 2.
        EXPECT_EQ(second.size(), before.size() == 2 ? before[1].size() + 1 : 1u);
        // A new tab is added at the end of its pane, so the last one is the tab the start made.
        const FileManagerTab& made = second.back();
        ASSERT_TRUE(made.config);
        EXPECT_EQ(made.config->lib.id, "lib9");
        EXPECT_EQ(s.openTabs.at(1), made.id);
        EXPECT_EQ(listings.getCubit(made.id).get(), page->holder());
        if (c.restoredPanes == 1) saveScreen(*window, "page-restored-two-panes");
        // Takes the page's area away before the next run changes the same libraries and tabs,
        // which the area would otherwise go on following.
        delete page;
    }
}

TEST_F(FileManagerPageTest, AFailedStepShowsItsErrorWithAWayBackAndStoresNothing) {
    struct Case {
        const char* what;
        const char* query;
        bool signInFails;
        bool lookUpFails;
        bool signedIn;
    };
    // The first two runs end before a connection is added. The third signs in, and since the
    // cubits are shared its connection would remain for a run placed after it.
    const Case cases[] = {
        {"no library in the address", "siteId=s1", false, false, false},
        {"a failed sign-in", "driveId=lib9&siteId=s1", true, false, false},
        {"a library that cannot be read", "driveId=lib9&siteId=s1", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInFails = c.signInFails;
        lookUpFails = c.lookUpFails;
        // Compared with the value from before the page opened: in the third run the sign-in adds a
        // connection, and a failed look-up must not select it.
        const auto selectedBefore = libraries.state().selectedWorkspaceId;
        auto* page = open(c.query);
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        EXPECT_FALSE(page->errorText().isEmpty());
        EXPECT_FALSE(page->area());
        // Nothing registered, selected or opened.
        EXPECT_FALSE(libraries.checkExistingTenant("lib9"));
        EXPECT_EQ(libraries.state().selectedWorkspaceId, selectedBefore);
        // An empty list shows that the failure came before the factory was asked, so no repository
        // could be registered either.
        EXPECT_TRUE(repositories.made.empty());
        EXPECT_FALSE(listings.getRepository("lib9"));
        EXPECT_TRUE(tabs.getTabsManagerCubit("t1").state().tabViews.empty());
        // signedIn only picks the run whose error view is saved as a picture; no check depends on
        // it.
        if (c.signedIn) saveScreen(*window, "page-open-failed");
        // The way back.
        const int before = left;
        // left goes on counting through all runs, so the press is judged by the difference of one.
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        EXPECT_EQ(left, before + 1);
        delete page;
    }
}

TEST_F(FileManagerPageTest, TheAreaFollowsTheSelectedConnection) {
    // The page is on the stack although it has a parent. It is destroyed at the end of the test,
    // before window, and so takes itself out of window's children in time. The null toolbar makes
    // the area create its own holder.
    FileManagerTabPage page(area(), nullptr, window.get());
    // The test does not assume what is selected at the start; it checks that the area has taken
    // over the present value during construction.
    EXPECT_EQ(page.tabsView() != nullptr, libraries.state().selectedWorkspaceId.has_value());
    libraries.deselectSelectedWorkspace();
    EXPECT_FALSE(page.tabsView());  // none selected: an empty area
    libraries.addNewConnection(work());
    // The second connection differs from the first only in its id, which is all that follow needs
    // to build a new view.
    TenantInfo other = work();
    other.tenantId = "t2";
    libraries.addNewConnection(other);
    libraries.setSelectedWorkspace(work());
    ASSERT_TRUE(page.tabsView());
    EXPECT_EQ(page.connectionId(), "t1");
    // A QPointer turns null when its view is deleted, so it can still be asked after the switch.
    QPointer<TabsManagerView> first = page.tabsView();
    libraries.setSelectedWorkspace(other);
    ASSERT_TRUE(page.tabsView());
    EXPECT_EQ(page.connectionId(), "t2");
    // A new view for the other connection; the old one is hidden at once and deleted after the
    // event that switched, which may be one of its own.
    EXPECT_NE(page.tabsView(), first.data());
    EXPECT_TRUE(!first || first->isHidden());
    // deleteLater only posts an event, and no event loop is running here, so the test delivers the
    // deferred deletions itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    // A connection without stored tabs starts with one new tab.
    EXPECT_EQ(tabs.getTabsManagerCubit("t2").state().tabViews.size(), 1u);
}

// A search hit is dragged by the program, not by a listing: dropped on a listing it is known
// there only when the page shares the program's drag state; one of another source is refused.
TEST_F(FileManagerPageTest, AListingTakesADraggedSearchHitThroughTheSharedDragState) {
    // Each object is handed to the next by reference or pointer, so they are declared in the order
    // they are needed: queue and file check, then clipboard, then runner.
    ActionsQueueCubit queue{clock};
    FileExistsCubit fileExists{nullptr};
    CopyActionCubit clipboard{CopyActionServices{queue, fileExists, clock, nullptr, {}}};
    ItemActionRunner actions{ItemActionRunnerServices{&clipboard, {}, {}}};
    FileDragDropCubit shared;
    // Both are set before open copies them into the page's services. The runner is what makes
    // follow hand a drag state to the listings at all; drag decides which one.
    runner = &actions;
    drag = &shared;
    auto* page = open("driveId=lib9&siteId=s1");
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    ASSERT_TRUE(page->area() && page->area()->tabsView());
    QAbstractItemView* items = nullptr;
    // An item view may accept drops itself or through its viewport, so either marks the listing
    // that is looked for.
    for (auto* view : page->area()->tabsView()->contentOf(0)->findChildren<QAbstractItemView*>())
        if (view->acceptDrops() || view->viewport()->acceptDrops()) items = view;
    ASSERT_TRUE(items);

    BackEndExternalDocumentResult hit;
    hit.documentGuid = "hit1";
    hit.documentName = "Invoice.pdf";
    FileDragDropCubit elsewhere;
    // The same hit is offered from two drag states. The page was given shared, so the listing can
    // find the hit there; elsewhere is unknown to it.
    for (FileDragDropCubit* source : {&shared, &elsewhere}) {
        QMimeData data;
        // The hit itself stays in the source's drag state, and the mime data carries what
        // setDragItem returns together with an id. That is why a listing holding another drag
        // state cannot resolve it.
        setOwnDrag(data, {source->setDragItem(repositories.made.at(0), nullptr, std::nullopt, hit),
                          "file_hit1"});
        const QPoint at = items->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The events go to the viewport, where an item view receives its drags, and the enter
        // comes before the move as in a real drag.
        QCoreApplication::sendEvent(items->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(items->viewport(), &move);
        // Checked on the move and not on the enter, as the move is what answers for the place
        // under the pointer.
        EXPECT_EQ(move.isAccepted(), source == &shared);
        // Ends this drag, so the second source does not meet a listing that still regards the
        // first one as over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(items->viewport(), &leave);
    }
}
