// A connection's panes and tabs on screen: a first start, closing and opening tabs, two panes on
// narrow and wide windows, and tabs whose library cannot be listed.
#include "features/file_manager/widget/tabs/tabs_manager_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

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

    void SetUp() override {
        repo->root.files.push_back(makeFile("f1", "root"));
        listings.setRepository(repo);
        settings = std::make_unique<AppSettingsCubit>(*temp.store);
        tabs = std::make_unique<TabsManagerCubit>(*temp.store, &listings, "c1");
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
    }
    TabsManagerView* show(int width) {
        window->resize(width, 600);
        auto* view = new TabsManagerView(
            *tabs,
            TabsPageContext{
                listings,
                DirectoryViewContext{
                    *settings, toolbar, clock, nullptr, "c1", false, "Site | Library", {}},
                [this](const QString& id) { return connected.contains(id); },
                {}},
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
