// A connection's panes and tabs on screen: a first start, closing and opening tabs, two panes on
// narrow and wide windows, and tabs whose library cannot be listed.
#include "features/file_manager/widget/tabs/tabs_manager_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/motion.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_favorites.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "layout_utils/layout_utils.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Favourites kept in a set of "library/folder" keys.
class FakeFavorites : public IFileManagerFavorites {
public:
    std::optional<QString> getFileManagerFavorite(
        const DocumentLibraryInfo& library, const FileManagerDirectory& folder) const override {
        const QString key = library.lib.id + '/' + folder.id;
        return keys.contains(key) ? std::optional(key) : std::nullopt;
    }
    void addFileManagerFavorite(const DocumentLibraryInfo& library,
                                const FileManagerDirectory& folder) override {
        keys.insert(library.lib.id + '/' + folder.id);
    }
    void removeFavorite(const QString& id) override { keys.remove(id); }
    QSet<QString> keys;
};

void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

class TabsViewTest : public testing::Test {
protected:
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    FileManagerSingleton listings{ListingEnvironment{services, clock, temp.store.get()}};
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>("lib1", "c1");
    std::unique_ptr<AppSettingsCubit> settings;
    file_manager::ToolbarCubit toolbar;
    std::unique_ptr<TabsManagerCubit> tabs;
    std::unique_ptr<QWidget> window;
    QSet<QString> connected{"lib1"};
    FakeFavorites favorites;
    FileDragDropCubit drag;

    void SetUp() override {
        repo->root.files.push_back(makeFile("f1", "root"));
        listings.setRepository(repo);
        settings = std::make_unique<AppSettingsCubit>(*temp.store);
        tabs = std::make_unique<TabsManagerCubit>(*temp.store, &listings, "c1");
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
    }
    TabsManagerView* show(int width, bool localConnection = false,
                          QString rootLabel = "Site | Library") {
        window->resize(width, 600);
        auto* view = new TabsManagerView(
            *tabs,
            TabsPageContext{listings,
                            DirectoryViewContext{*settings,
                                                 toolbar,
                                                 clock,
                                                 nullptr,
                                                 "c1",
                                                 localConnection,
                                                 rootLabel,
                                                 {},
                                                 nullptr,
                                                 false,
                                                 {},
                                                 &drag},
                            [this](const QString& id) { return connected.contains(id); },
                            {},
                            QStringLiteral("assets/images/provider_icons/share_point_small.png"),
                            &favorites},
            window.get());
        return showFilling(*window, view);
    }
    void save(const char* name) { saveScreen(*window, name); }
};

}  // namespace

TEST_F(TabsViewTest, AFirstStartHasOnePaneWithANewTabAndClosingTheLastTabKeepsOne) {
    auto* view = show(1000);
    ASSERT_EQ(view->shownPanes(), 1);
    ASSERT_EQ(view->tabsOf(0).size(), 1);
    EXPECT_EQ(view->tabsOf(0)[0]->label(), tr("common.new"));
    QTest::mouseClick(view->tabsOf(0)[0]->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return view->tabsOf(0).size() == 1 && tabs->state().tabViews.size() == 1; }));
    // A second tab from the add button becomes the open one.
    QTest::mouseClick(view->addButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->tabsOf(0).size() == 2; }));
    EXPECT_EQ(tabs->state().openTabs.at(0), tabs->state().tabViews[0][1].id);
}

TEST_F(TabsViewTest, TwoPanesOnNarrowAndWideWindowsAndTheListingOfALibraryTab) {
    const FileManagerTab first = tabs->openNewTabView();
    tabs->setTabConfig(first, libraryInfo("lib1", "c1"));
    tabs->openNewTabView();
    auto* view = show(700);
    EXPECT_EQ(view->shownPanes(), 1);  // narrow: pane 0 only
    window->resize(1200, 600);
    view->setGeometry(window->rect());
    QCoreApplication::processEvents();
    ASSERT_EQ(view->shownPanes(), 2);
    ASSERT_TRUE(view->holderOf(0));
    ASSERT_TRUE(waitUntil([&] { return view->holderOf(0)->state().dir() != nullptr; }));
    // The tab's label follows the shown folder.
    ASSERT_TRUE(waitUntil(
        [&] { return view->tabsOf(0).value(0) && view->tabsOf(0)[0]->label() == "Folder root"; }));
    save("two-panes");
}

// The label names the folder shown, whichever way the tab got there: into a folder, back to the
// root and into the folder again.
TEST_F(TabsViewTest, ATabsLabelFollowsEveryFolderItShows) {
    const FileManagerTab tab = tabs->openNewTabView();
    tabs->setTabConfig(tab, libraryInfo("lib1", "c1"));
    repo->root.directories.push_back(makeFolder("sub", {}, QStringLiteral("root")));
    repo->folders["sub"] = makeFolder("sub", {makeFile("f2", "sub")}, QStringLiteral("root"));
    auto* view = show(1000);
    FileManagerCubit* holder = view->holderOf(0);
    ASSERT_TRUE(holder);
    const auto labelled = [&](const QString& text) {
        return waitUntil([&] {
            return view->tabsOf(0).value(0) && view->tabsOf(0)[0]->label() == text &&
                   tabs->state().tabViews[0][0].name == text;
        });
    };
    ASSERT_TRUE(labelled("Folder root"));
    for (int round = 0; round < 2; ++round) {
        runTask(holder->navigateTo(repo->folders["sub"]));
        EXPECT_TRUE(labelled("Folder sub")) << "round " << round;
        runTask(holder->navigateToRoot());
        EXPECT_TRUE(labelled("Folder root")) << "round " << round;
    }
}

// The root crumb names the tab's site and library; a folder of the local disk, which is its own
// site, once.
TEST_F(TabsViewTest, TheRootCrumbNamesTheLibraryAndALocalFolderOnce) {
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "cloud");
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
        tabs = std::make_unique<TabsManagerCubit>(*temp.store, &listings, local ? "c2" : "c1");
        DocumentLibraryInfo library = libraryInfo("lib1", "c1");
        library.site.displayName = QStringLiteral("Finance");
        if (local) library.lib.name = library.site.displayName = QStringLiteral("/");
        const FileManagerTab tab = tabs->openNewTabView();
        tabs->setTabConfig(tab, library);
        auto* view = show(1000, local, QString());
        auto* header = view->findChild<DirectoryHeader*>();
        ASSERT_TRUE(header);
        ASSERT_TRUE(waitUntil([&] { return !header->crumbs().isEmpty(); }));
        EXPECT_EQ(header->crumbs().front()->accessibleName(),
                  local ? QStringLiteral("/")
                        : library.site.displayName + QStringLiteral(" | ") + library.lib.name);
    }
}

// With two panes the active one is outlined; a press on a tab's library chooser makes that tab
// the active one.
TEST_F(TabsViewTest, TheActivePaneIsOutlinedAndAPressOnAChooserActivatesItsTab) {
    const FileManagerTab first = tabs->openNewTabView();
    tabs->setTabConfig(first, libraryInfo("lib1", "c1"));
    const FileManagerTab second = tabs->openNewTabView();
    auto* view = show(1200);
    ASSERT_EQ(view->shownPanes(), 2);
    ASSERT_TRUE(waitUntil([&] { return toolbar.state().selectedTabId == first.id; }));
    QWidget* outline = view->findChild<QWidget*>("activePaneOutline");
    ASSERT_TRUE(outline);
    ASSERT_TRUE(waitUntil([&] { return outline->isVisible(); }));
    const QRect firstPane = outline->geometry();
    EXPECT_LT(firstPane.center().x(), view->width() / 2);

    QWidget* chooser = view->contentOf(1);
    ASSERT_TRUE(chooser);
    QTest::mousePress(chooser, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(chooser, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toolbar.state().selectedTabId, second.id);
    EXPECT_TRUE(waitUntil([&] { return outline->geometry().center().x() > view->width() / 2; }));
    save("active-pane");
}

// The toolbar always acts on a tab that is shown: a new tab opened by "+" in the active pane takes
// over from the listing it covers (a library chooser offers no folder entries), a closed tab hands
// over to the one that takes its place, and a tab of the connection shown before (another page's
// listing) gives way to the shown connection's own.
TEST_F(TabsViewTest, TheToolbarActsOnAShownTab) {
    const FileManagerTab library = tabs->openNewTabView();
    tabs->setTabConfig(library, libraryInfo("lib1", "c1"));
    auto* view = show(1000);
    ASSERT_TRUE(waitUntil([&] { return toolbar.state().selectedFileManager.data() != nullptr; }));
    EXPECT_EQ(toolbar.state().selectedTabId, library.id);

    QTest::mouseClick(view->addButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tabs->state().tabViews[0].size() == 2; }));
    const QString added = tabs->state().tabViews[0][1].id;
    EXPECT_EQ(toolbar.state().selectedTabId, added) << "the covered listing stays in charge";
    EXPECT_EQ(toolbar.state().selectedFileManager.data(), nullptr);

    QTest::mouseClick(view->tabsOf(0)[1]->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tabs->state().tabViews[0].size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return toolbar.state().selectedTabId == library.id; }));
    EXPECT_TRUE(waitUntil([&] { return toolbar.state().selectedFileManager.data() != nullptr; }));

    // Another connection's tab was selected last (its page was shown before this one), and this
    // connection's active tab is one that is gone.
    delete view;
    FileManagerCubit elsewhere(repo, QStringLiteral("tab-of-c2"),
                               ListingEnvironment{services, clock, nullptr}, false);
    toolbar.setSelectedFileManagerId(QStringLiteral("gone"), QStringLiteral("c1"));
    toolbar.setSelectedFileManager(&elsewhere, QStringLiteral("c2"));
    show(1000);
    EXPECT_TRUE(waitUntil([&] { return toolbar.state().selectedTabId == library.id; }));
    EXPECT_NE(toolbar.state().selectedFileManager.data(), &elsewhere);
}

TEST_F(TabsViewTest, TabsWhoseLibraryCannotBeListedCloseInsteadOfFailing) {
    struct Case {
        const char* what;
        QString library;
        bool connectedLibrary;
    };
    for (const Case& c : {Case{"a library removed from the connection", "lib1", false},
                          Case{"a library without repository (damaged state)", "nowhere", true}}) {
        tabs->clearAll();
        const FileManagerTab tab = tabs->openNewTabView();
        tabs->setTabConfig(tab, libraryInfo(c.library, "c1"));
        connected = c.connectedLibrary ? QSet<QString>{c.library} : QSet<QString>{};
        auto* view = show(1000);
        ASSERT_TRUE(waitUntil([&] {
            const auto& panes = tabs->state().tabViews;
            return panes.size() == 1 && panes[0].size() == 1 && !panes[0][0].config;
        })) << c.what;
        EXPECT_EQ(view->shownPanes(), 1) << c.what;
        delete view;
    }
}

// The tab's icon shows whether its folder is a favourite; hovering a tab whose folder is known
// puts the star in the icon's place, and the star adds or removes the favourite.
TEST_F(TabsViewTest, TheStarOfAHoveredTabTogglesItsFolderAsFavourite) {
    const FileManagerTab first = tabs->openNewTabView();
    tabs->setTabConfig(first, libraryInfo("lib1", "c1"));
    tabs->openNewTab(0);  // a tab without library: no folder, no star
    auto* view = show(1000);
    ASSERT_TRUE(waitUntil([&] {
        return view->holderOf(0) == nullptr || view->holderOf(0)->state().dir() != nullptr;
    }));
    // Back to the library tab, whose listing is now made.
    tabs->focusTab(tabs->state().tabViews[0][0]);
    ASSERT_TRUE(waitUntil([&] { return view->holderOf(0) && view->holderOf(0)->state().dir(); }));
    tabs->setTabName(tabs->state().tabViews[0][0], QString("Folder root"));  // a rebuild
    struct Step {
        const char* what;
        bool favouriteAfter;
    };
    for (const Step& step : {Step{"add", true}, Step{"remove", false}}) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(waitUntil([&] { return view->tabsOf(0).size() == 2; }));
        FileManagerTabWidget* tab = view->tabsOf(0)[0];
        EXPECT_EQ(tab->driveIcon()->isFavorite(), !step.favouriteAfter);
        hover(tab, true);
        ASSERT_TRUE(tab->favIcon()->isVisibleTo(tab));
        EXPECT_FALSE(tab->driveIcon()->isVisibleTo(tab));
        QTest::mouseClick(tab->favIcon(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return view->tabsOf(0).size() == 2 &&
                   view->tabsOf(0)[0]->driveIcon()->isFavorite() == step.favouriteAfter;
        }));
        EXPECT_EQ(favorites.keys.size(), step.favouriteAfter ? 1u : 0u);
    }
    // The tab without library has no folder: hovering keeps its icon.
    FileManagerTabWidget* empty = view->tabsOf(0)[1];
    hover(empty, true);
    EXPECT_FALSE(empty->favIcon()->isVisibleTo(empty));
    EXPECT_TRUE(empty->driveIcon()->isVisibleTo(empty));
}

// A tab dropped in its strip moves there; a tab of the other pane or a drop on its own place
// changes nothing.
TEST_F(TabsViewTest, TabsReorderByDropWithinTheirStrip) {
    tabs->openNewTabView();
    tabs->openNewTab(0);
    tabs->openNewTab(0);
    tabs->openNewTabView();
    auto ids = [&](int pane) {
        QStringList out;
        for (const auto& t : tabs->state().tabViews[std::size_t(pane)]) out << t.id;
        return out;
    };
    const QStringList before = ids(0);
    const QString a = before[0], b = before[1], c = before[2];
    const QString otherPane = ids(1)[0];
    auto* view = show(1200);
    const int step = FileManagerTabWidget::kWidth + 6;
    struct Case {
        const char* what;
        QString tab;
        int x;
        QStringList expected;
    };
    const Case cases[] = {
        {"the first tab to the end", a, 3 * step, {b, c, a}},
        {"a tab onto its own place", a, 2 * step + 20, {b, c, a}},
        {"the last tab to the front", a, 10, {a, b, c}},
        {"a tab of the other pane", otherPane, 10, {a, b, c}},
        {"the middle tab to the end", b, 3 * step + 50, {a, c, b}},
    };
    for (const Case& cs : cases) {
        view->moveDroppedTab(0, cs.tab, cs.x);
        EXPECT_EQ(ids(0), cs.expected) << cs.what;
    }
    EXPECT_EQ(ids(1), QStringList{otherPane});
}

// More tabs than a pane's width holds: the strip scrolls sideways under a thin bar that takes no
// height from the tabs, and a vertical wheel scrolls it to the end and back.
TEST_F(TabsViewTest, AStripOfManyTabsScrollsUnderAThinBar) {
    tabs->openNewTabView();
    for (int i = 0; i < 7; ++i) tabs->openNewTab(0);
    auto* view = show(800);
    ASSERT_EQ(view->tabsOf(0).size(), 8);
    auto* strip = view->findChild<AdaptivHorizontalScroll*>();
    ASSERT_TRUE(strip);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->height(), AdaptivHorizontalScroll::kBarHeight);
    const int tabHeight = view->tabsOf(0).front()->height();
    EXPECT_LE(tabHeight + bar->height(), TabsManagerView::kStripHeight);
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), strip->viewport()->mapToGlobal(QPointF(10, 10)), {},
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &event);
    };
    for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) wheel(-120);
    EXPECT_EQ(bar->value(), bar->maximum());
    FileManagerTabWidget* last = view->tabsOf(0).back();
    const QRect lastInView(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(strip->viewport()->rect().contains(lastInView));
    save("tab_strip_scrolled");
    wheel(120);
    EXPECT_LT(bar->value(), bar->maximum());
}

// A pane opens with its strip scrolled to its open tab (181 pixels a tab), also when the tabs are
// laid out only after the strip is made, and "+" scrolls the new tab into sight.
TEST_F(TabsViewTest, AStripOpensAtItsOpenTabAndPlusScrollsTheNewTabIntoSight) {
    tabs->openNewTabView();
    for (int i = 0; i < 11; ++i) tabs->openNewTab(0);
    tabs->focusTab(tabs->state().tabViews[0][4]);
    auto* view = show(800);
    auto* strip = view->findChild<AdaptivHorizontalScroll*>();
    ASSERT_TRUE(strip);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 724; })) << bar->value();
    save("tab_strip_opened_at_fifth");

    bar->setValue(0);
    QTest::mouseClick(view->addButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->tabsOf(0).size() == 13; }));
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    FileManagerTabWidget* added = view->tabsOf(0).back();
    EXPECT_TRUE(added->isOpen());
    ASSERT_TRUE(waitUntil([&] {
        const QRect inView(added->mapTo(strip->viewport(), QPoint(0, 0)), added->size());
        return strip->viewport()->rect().contains(inView);
    }));
}

// With transitions on: a new tab grows in, a closed one shrinks out before it goes, and a tab's
// inset and tint move to its new state instead of jumping.
TEST_F(TabsViewTest, TabsGrowInShrinkOutAndChangeTheirLookSmoothly) {
    struct TransitionsOn {
        TransitionsOn() { motion::setEnabled(true); }
        ~TransitionsOn() { motion::setEnabled(std::nullopt); }
    } on;
    tabs->openNewTabView();
    tabs->openNewTab(0);
    auto* view = show(1000);
    ASSERT_EQ(view->tabsOf(0).size(), 2);
    ASSERT_TRUE(
        waitUntil([&] { return view->tabsOf(0).back()->width() == FileManagerTabWidget::kWidth; }));

    QTest::mouseClick(view->addButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->tabsOf(0).size() == 3; }));
    FileManagerTabWidget* grown = view->tabsOf(0).back();
    EXPECT_LT(grown->width(), FileManagerTabWidget::kWidth) << "it starts narrow";
    ASSERT_TRUE(waitUntil([&] { return grown->width() == FileManagerTabWidget::kWidth; }));

    // The first tab, no longer open, moves to its inset and loses its tint.
    FileManagerTabWidget* first = view->tabsOf(0).front();
    EXPECT_FALSE(first->isOpen());
    hover(first, false);
    ASSERT_TRUE(waitUntil([&] {
        return first->inset() == FileManagerTabWidget::kInset && first->tint() == 0;
    })) << first->inset()
        << " " << first->tint() << " hovered " << first->isHovered();
    hover(first, true);
    EXPECT_GT(first->inset(), 0) << "the inset does not jump";
    ASSERT_TRUE(waitUntil([&] { return first->inset() == 0; }));
    hover(first, false);
    ASSERT_TRUE(waitUntil([&] { return first->inset() == FileManagerTabWidget::kInset; }));

    // Closing: the tab shrinks first and is closed once it has no width left.
    QTest::mouseClick(grown->closeButton(), Qt::LeftButton);
    EXPECT_EQ(tabs->state().tabViews[0].size(), 3u);
    EXPECT_TRUE(grown->isClosing());
    ASSERT_TRUE(waitUntil([&] { return tabs->state().tabViews[0].size() == 2u; }));
    EXPECT_EQ(view->tabsOf(0).size(), 2);
}

// A drag of the program's items over a tab: over a pane's open tab, in either pane, no drop is
// possible and nothing happens, also after a second; over another tab the tab shows itself as
// the target (raised, half tinted) and opens after 750 ms, and a drag leaving earlier opens
// nothing.
TEST_F(TabsViewTest, ADragOpensARestedOnTabButNeverTakesAnOpenOne) {
    tabs->openNewTabView();
    tabs->openNewTab(0);  // pane 0: the first tab behind the open second one
    tabs->openNewTabView();
    tabs->openNewTab(1);
    auto* view = show(1400);
    ASSERT_EQ(view->shownPanes(), 2);
    QMimeData own;
    setOwnDrag(own, OwnDrag{QStringLiteral("d1"), QStringLiteral("multi")});
    const auto enter = [&](FileManagerTabWidget* tab) {
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tab, &event);
        QDragMoveEvent move(QPoint(22, 20), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tab, &move);
        return event.isAccepted() || move.isAccepted();
    };
    const auto leave = [](FileManagerTabWidget* tab) {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(tab, &event);
    };
    const auto openIds = [&] { return tabs->state().openTabs; };

    for (const int pane : {0, 1}) {
        SCOPED_TRACE(pane);
        FileManagerTabWidget* open = view->tabsOf(pane).back();
        ASSERT_TRUE(open->isOpen());
        // Another pane's tab is the selected one: the open tab would become it if it took the
        // drag.
        toolbar.setSelectedFileManagerId(view->tabsOf(1 - pane).back()->tabId(), "c1");
        const auto selectedBefore = toolbar.state().selectedTabId;
        const auto openBefore = openIds();
        EXPECT_FALSE(enter(open)) << "the open tab reports that no drop is possible";
        EXPECT_FALSE(open->isDragOver());
        clock.advance(std::chrono::milliseconds(1000));
        QCoreApplication::processEvents();
        EXPECT_EQ(toolbar.state().selectedTabId, selectedBefore);
        EXPECT_EQ(openIds(), openBefore);
        leave(open);
    }

    // The first tab of pane 0, not open: a drag leaving after 500 ms opens nothing.
    FileManagerTabWidget* rested = view->tabsOf(0).front();
    ASSERT_FALSE(rested->isOpen());
    EXPECT_TRUE(enter(rested));
    EXPECT_TRUE(rested->isDragOver());
    ASSERT_TRUE(waitUntil([&] {
        return rested->inset() == 0 && rested->tint() == FileManagerTabWidget::kDragTint;
    })) << rested->inset()
        << " " << rested->tint();
    save("tab_drag_target");
    clock.advance(std::chrono::milliseconds(500));
    leave(rested);
    EXPECT_FALSE(rested->isDragOver());
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(rested->isOpen());

    // Resting 750 ms opens it and makes it the selected tab.
    EXPECT_TRUE(enter(rested));
    clock.advance(FileLongHoverRegion::kDelay);
    ASSERT_TRUE(waitUntil([&] { return openIds().at(0) == rested->tabId(); }));
    EXPECT_EQ(toolbar.state().selectedTabId, rested->tabId());
    EXPECT_FALSE(rested->isDragOver());
    // Now the open tab, the same drag goes on without a drop here.
    EXPECT_FALSE(enter(rested));
}

// The close button is larger and further in on an open or hovered tab; the close and add
// buttons zoom to 1.15, the add button in the on-surface colour; a press counts as hovering.
TEST_F(TabsViewTest, TheTabButtonsFollowOpenAndHoveredStates) {
    tabs->openNewTabView();
    tabs->openNewTab(0);
    auto* view = show(1000);
    ASSERT_EQ(view->tabsOf(0).size(), 2);
    CVButton* add = view->addButton(0);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->lookInput().color, cvThemeLight().onSurface());
    ASSERT_TRUE(add->buttonStyle());
    EXPECT_EQ(add->buttonStyle()->maxZoomEffect, 1.15);

    FileManagerTabWidget* open = view->tabsOf(0)[1];
    FileManagerTabWidget* other = view->tabsOf(0)[0];
    hover(other, false);
    struct Case {
        const char* what;
        FileManagerTabWidget* tab;
        std::function<void()> act;
        double side;
    };
    const Case cases[] = {
        {"open", open, [] {}, 8},
        {"neither open nor hovered", other, [] {}, 4},
        {"hovered", other, [&] { hover(other, true); }, 8},
        {"left again", other, [&] { hover(other, false); }, 4},
        {"pressed without an enter before", other,
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 20),
                               other->mapToGlobal(QPointF(40, 20)), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(other, &press);
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        const auto& style = c.tab->closeButton()->buttonStyle();
        ASSERT_TRUE(style);
        EXPECT_EQ(style->padding, QMarginsF(c.side, 0, c.side, 0));
        EXPECT_EQ(style->maxZoomEffect, 1.15);
        EXPECT_EQ(style->borderRadius, CornerRadii::all(0));
        EXPECT_EQ(c.tab->closeButton()->sizeHint().width(),
                  (c.side == 8 ? 18 : 14) + 2 * int(c.side) + 1);
    }
    EXPECT_TRUE(other->isHovered());
}
