/*
 * The tests drive TabsManagerCubit against a temporary store and compare both its state and what
 * the store holds. A table covers opening, closing, moving and focusing tabs, with states written
 * as short texts. The other tests follow tabs that carry a library, the stored listing of a closed
 * tab, the JSON form of the state, and the singleton that hands out one holder per connection.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The order of the members matters: `listings` is built from the services, clock and store above
// it, so it comes last and is destroyed first.
class TabsTest : public testing::Test {
protected:
    SystemClock clock;
    test::TempHydratedStore temp;
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    FakeServices services;
    FileManagerSingleton listings{ListingEnvironment{services, clock, store.get()}};
};

// Has neither name nor config, so it equals a tab in the state only while that one has neither.
// This lets the table close and focus tabs by letter.
FileManagerTab tabNamed(const QString& id) {
    return FileManagerTab{id, std::nullopt, std::nullopt};
}

// Builds a state from ids alone: {{"A"}, {"B", "C"}} makes two panes. `open` is taken as it is, so
// the caller must give each pane an entry.
TabsManagerState panes(std::vector<std::vector<QString>> ids, std::map<int, QString> open) {
    TabsManagerState s;
    for (const auto& pane : ids) {
        TabPane tabs;
        for (const auto& id : pane) tabs.push_back(tabNamed(id));
        s.tabViews.push_back(tabs);
    }
    s.openTabs = std::move(open);
    return s;
}

// Writes a state as text, such as "[A] [B,new] open 0:A,1:new". An id of more than 8 characters is
// a generated one and shows as "new", so the expected texts can be fixed; ids picked for the table
// must stay shorter. The map keeps the open tabs sorted by pane.
QString describe(const TabsManagerState& s) {
    QStringList out;
    for (const auto& pane : s.tabViews) {
        QStringList ids;
        for (const auto& t : pane) ids << (t.id.size() > 8 ? QStringLiteral("new") : t.id);
        out << "[" + ids.join(",") + "]";
    }
    QStringList open;
    for (const auto& [k, v] : s.openTabs)
        open << QString::number(k) + ":" + (v.size() > 8 ? "new" : v);
    return out.join(" ") + " open " + open.join(",");
}

}  // namespace

TEST_F(TabsTest, TabAndPaneOperations) {
    struct Case {
        const char* name;
        TabsManagerState start;
        std::function<void(TabsManagerCubit&)> run;
        const char* expected;
    };
    // Each row gives a start state, one operation and the state expected after it. Rows whose
    // operation must change nothing, such as closing an unknown tab, repeat the start.
    const Case cases[] = {
        {"new view on no panes", {}, [](auto& c) { c.openNewTabView(); }, "[new] open 0:new"},
        {"new tab without pane", {}, [](auto& c) { c.openNewTab(); }, "[new] open 0:new"},
        {"new tab on two panes goes right", panes({{"A"}, {"B"}}, {{0, "A"}, {1, "B"}}),
         [](auto& c) { c.openNewTab(); }, "[A] [B,new] open 0:A,1:new"},
        {"close the only tab", panes({{"A"}}, {{0, "A"}}),
         [](auto& c) { c.closeTab(tabNamed("A")); }, "[new] open 0:new"},
        {"close last tab of pane 0", panes({{"A"}, {"B", "C"}}, {{0, "A"}, {1, "C"}}),
         [](auto& c) { c.closeTab(tabNamed("A")); }, "[B,C] open 0:C"},
        {"close last tab of pane 1", panes({{"A"}, {"B"}}, {{0, "A"}, {1, "B"}}),
         [](auto& c) { c.closeTab(tabNamed("B")); }, "[A] open 0:A"},
        {"close the first: next becomes open", panes({{"A", "B", "C"}}, {{0, "C"}}),
         [](auto& c) { c.closeTab(tabNamed("A")); }, "[B,C] open 0:B"},
        {"close the middle: left neighbour", panes({{"A", "B", "C"}}, {{0, "C"}}),
         [](auto& c) { c.closeTab(tabNamed("B")); }, "[A,C] open 0:A"},
        {"close pane 1 of three renumbers",
         panes({{"A"}, {"B"}, {"C"}}, {{0, "A"}, {1, "B"}, {2, "C"}}),
         [](auto& c) { c.closeTab(tabNamed("B")); }, "[A] [C] open 0:A,1:C"},
        {"close pane 0 of three renumbers",
         panes({{"A"}, {"B"}, {"C"}}, {{0, "A"}, {1, "B"}, {2, "C"}}),
         [](auto& c) { c.closeTab(tabNamed("A")); }, "[B] [C] open 0:B,1:C"},
        {"close an unknown tab", panes({{"A"}}, {{0, "A"}}),
         [](auto& c) { c.closeTab(tabNamed("Z")); }, "[A] open 0:A"},
        {"move right", panes({{"A", "B", "C", "D"}}, {{0, "A"}}),
         [](auto& c) { c.moveTab(3, 1, 0); }, "[A,C,B,D] open 0:A"},
        {"move left", panes({{"A", "B", "C"}}, {{0, "A"}}), [](auto& c) { c.moveTab(0, 2, 0); },
         "[C,A,B] open 0:A"},
        {"move out of range", panes({{"A", "B"}}, {{0, "A"}}), [](auto& c) { c.moveTab(0, 5, 0); },
         "[A,B] open 0:A"},
        {"focus", panes({{"A"}, {"B", "C"}}, {{0, "A"}, {1, "C"}}),
         [](auto& c) { c.focusTab(tabNamed("B")); }, "[A] [B,C] open 0:A,1:B"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has a connection id of its own, conn0, conn1 and so on, so no row reads what
        // another stored.
        const QString connection = QStringLiteral("conn") + QString::number(n++);
        // The start state goes in through the store, so each row also checks that the constructor
        // reads a stored state back unchanged.
        store->write(std::string("TabsManagerCubit") + connection.toStdString(), c.start.toJson());
        TabsManagerCubit cubit(*store, &listings, connection);
        EXPECT_EQ(cubit.state(), c.start);
        c.run(cubit);
        EXPECT_EQ(describe(cubit.state()), c.expected);
        // every pane has an open tab of its own, keyed by its index
        for (std::size_t p = 0; p < cubit.state().tabViews.size(); ++p) {
            const auto& pane = cubit.state().tabViews[p];
            // Stops the test here if the key is missing, since at() below would throw.
            ASSERT_TRUE(cubit.state().openTabs.count(int(p)));
            const QString open = cubit.state().openTabs.at(int(p));
            EXPECT_TRUE(
                std::any_of(pane.begin(), pane.end(), [&](auto& t) { return t.id == open; }));
        }
        // Together with the loop above, equal sizes rule out entries left over for panes that are
        // gone.
        EXPECT_EQ(cubit.state().openTabs.size(), cubit.state().tabViews.size());
        // No flush comes before this read, so the store must already give the latest state.
        EXPECT_EQ(TabsManagerState::fromJson(*store->read(cubit.storageToken())), cubit.state());
    }
}

TEST_F(TabsTest, ConfigNameLookupsAndClosingLibraryTabs) {
    TabsManagerCubit cubit(*store, &listings, "c1");
    const auto first = cubit.openNewTabView();
    const auto lib1 = libraryInfo("lib1");
    auto withLib = cubit.setTabConfig(first, lib1);
    ASSERT_TRUE(withLib);
    EXPECT_FALSE(cubit.setTabConfig(first, lib1).has_value());  // outdated record
    cubit.setTabName(*withLib, std::nullopt);
    EXPECT_EQ(cubit.state().toJson()["tabViews"][0][0]["name"], nullptr);
    const auto second = cubit.openNewTabView();
    const auto empty = cubit.openNewTab(0);
    // `second` can still be used here: adding a tab to pane 0 did not alter its record.
    auto other = *cubit.setTabConfig(second, libraryInfo("lib2"));
    const auto again = cubit.openNewTab(1);
    cubit.setTabConfig(again, lib1);
    // Pane 0 is searched first, and its first tab already has a library, so the answer is the tab
    // after it.
    EXPECT_EQ(cubit.getFirstTabWithNoConfig()->id, empty.id);
    FakeRepository repo("lib2");
    EXPECT_EQ(cubit.getFirstTabByRepository(repo)->id, other.id);
    // Pane 0 now holds a lib1 tab and then `empty`; pane 1 holds `other` and then a lib1 tab. The
    // call has to go on into the second pane after the first close has replaced the state.
    cubit.closeLibTabs(lib1);
    // both library tabs are gone, from either pane; the left neighbours are open now
    const TabsManagerState& after = cubit.state();
    ASSERT_EQ(after.tabViews.size(), 2u);
    EXPECT_EQ(after.tabViews[0], TabPane{empty});
    EXPECT_EQ(after.tabViews[1], TabPane{other});
    EXPECT_EQ(after.openTabs, (std::map<int, QString>{{0, empty.id}, {1, other.id}}));
}

TEST_F(TabsTest, ClosingATabDeletesItsStoredListingAndStopsItsHolder) {
    TabsManagerCubit cubit(*store, &listings, "c1");
    const auto tab = cubit.openNewTabView();
    auto repo = std::make_shared<FakeRepository>();
    auto holder = std::make_shared<FileManagerCubit>(repo, tab.id, listings.environment());
    // closeTab finds the holder by the tab's id, so the holder must be made with that id and
    // registered first.
    listings.setCubit(holder);
    runTask(holder->navigateTo(makeFolder("A")));
    holder->flush();
    // Written out in full, so a changed prefix for stored listings fails this test.
    const std::string key = "FileManagerCubit" + tab.id.toStdString();
    ASSERT_TRUE(store->read(key).has_value());
    cubit.closeTab(tab);
    EXPECT_FALSE(store->read(key).has_value());
    // A change made after the tab is closed: the flush would bring the entry back if the holder
    // still wrote to the store.
    holder->addDirectory(makeFolder("x", {}, QString("A")));
    holder->flush();
    EXPECT_FALSE(store->read(key).has_value());
    EXPECT_EQ(listings.getCubit(tab.id), holder);  // stays registered
}

TEST_F(TabsTest, ReadsOpenTabKeysAsIntegersAndRejectsBadStates) {
    // The second tab has no "config" key at all, which must be accepted just as a null is.
    const json stored = json::parse(R"({"tabViews":[[{"id":"a","name":null,"config":null}],
        [{"id":"b","name":"Docs"}]],"openTabs":{"1":"b","0":"a"}})");
    const auto state = TabsManagerState::fromJson(stored);
    EXPECT_EQ(state.openTabs, (std::map<int, QString>{{0, "a"}, {1, "b"}}));
    EXPECT_EQ(state.tabViews[1][0].name, "Docs");
    // Compares text, so the order of the keys counts as well: id, name, config.
    EXPECT_EQ(state.tabViews[0][0].toJson().dump(), R"({"id":"a","name":null,"config":null})");
    // In turn: a tab without an id, a pane key that is not a number, and an id that is not text.
    for (const char* bad : {R"({"tabViews":[[{"name":"x"}]],"openTabs":{}})",
                            R"({"tabViews":[],"openTabs":{"one":"a"}})",
                            R"({"tabViews":[[{"id":1}]],"openTabs":{}})"}) {
        EXPECT_ANY_THROW(TabsManagerState::fromJson(json::parse(bad))) << bad;
    }
    // A stored record of the wrong shape must not stop the holder from being made; it starts with
    // no tabs.
    store->write("TabsManagerCubitc9", json::parse(R"({"tabViews":"x"})"));
    TabsManagerCubit cubit(*store, &listings, "c9");
    EXPECT_EQ(cubit.state(), TabsManagerState{});
}

TEST_F(TabsTest, SingletonKeepsOneHolderPerConnectionUntilSignOut) {
    TabsManagerSingleton tabs(*store, &listings);
    auto& first = tabs.getTabsManagerCubit("c1");
    // Compares addresses: the same holder must come back, not an equal one.
    EXPECT_EQ(&tabs.getTabsManagerCubit("c1"), &first);
    const auto tab = first.openNewTabView();
    const std::string listing = "FileManagerCubit" + tab.id.toStdString();
    // Written straight to the store with no listing holder registered, so signing out has to find
    // the entry through the tab's id alone.
    store->write(listing, FileManagerState::initial().toStoreJson());
    // A second singleton over the same store acts as a restart: its holder can know the tabs only
    // from what was stored.
    TabsManagerSingleton restarted(*store, &listings);
    EXPECT_EQ(restarted.getTabsManagerCubit("c1").state(), first.state());
    runTask(tabs.clearTabs());
    EXPECT_FALSE(store->read("TabsManagerCubitc1").has_value());
    EXPECT_FALSE(store->read(listing).has_value());
    // Asking for the same connection after the sign-out must give a fresh holder with no tabs.
    EXPECT_TRUE(tabs.getTabsManagerCubit("c1").state().tabViews.empty());
    EXPECT_EQ(first.state().tabViews.size(), 1u);  // the old holder keeps its state
}
