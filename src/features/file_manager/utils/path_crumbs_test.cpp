/*
 * Checks the mapping from paths to crumbs and the opening of a crumb's folder. The table test
 * feeds paths through pathCrumbsOf and then asks crumbPrefix for the positions in turn. The
 * fixture tests run PathCrumbOpener against fake repositories and real tab and listing holders,
 * once with a registered library and once with ids that do not match, and look at the state left
 * behind.
 */
#include "features/file_manager/utils/path_crumbs.h"

#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/utils/path_crumbs_test_fixture.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

TEST(PathCrumbs, ShownFoldersAndTheFolderEachCrumbOpens) {
    struct Case {
        const char* name;
        QString path;
        QString item;
        bool libraryIdFirst;
        QStringList shown;
        // The prefix opened by the crumb at position 1, 2, … (1: the library).
        std::vector<QStringList> prefixes;
        // How many leading folders the fake repository leaves out of the shown form; the
        // addressing form keeps them.
        int hiddenFolders = 0;
    };
    const std::vector<Case> cases{
        {"a file in A/B",
         "/A/B/Report.pdf",
         "Report.pdf",
         false,
         {"A", "B"},
         {{}, {"A"}, {"A", "B"}}},
        {"a folder item", "/A/B", "B", false, {"A"}, {{}, {"A"}}},
        {"repeated folder names",
         "/A/B/A/x.txt",
         "x.txt",
         false,
         {"A", "B", "A"},
         {{}, {"A"}, {"A", "B"}, {"A", "B", "A"}}},
        // A file named like its folder: only the last component is the item.
        {"file named like its folder",
         "/Report/Report",
         "Report",
         false,
         {"Report"},
         {{}, {"Report"}}},
        {"folder repeating the item name higher up",
         "/Report/A/Report",
         "Report",
         false,
         {"Report", "A"},
         {{}, {"Report"}, {"Report", "A"}}},
        {"library id first",
         "/lib1/A/B/f.txt",
         "f.txt",
         true,
         {"A", "B"},
         {{"lib1"}, {"lib1", "A"}, {"lib1", "A", "B"}}},
        {"empty components", "//A///f.txt", "f.txt", false, {"A"}, {{}, {"A"}}},
        {"item at the root", "/f.txt", "f.txt", false, {}, {{}}},
        // A local library at /vol/docs: its folder is the library crumb, not two more.
        {"library folder not shown",
         "/vol/docs/A/f.txt",
         "f.txt",
         false,
         {"A"},
         {{"vol", "docs"}, {"vol", "docs", "A"}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrumbRepository repo;
        repo.firstIsLibrary = c.libraryIdFirst;
        repo.hiddenFolders = c.hiddenFolders;
        const PathCrumbs crumbs = pathCrumbsOf(repo, c.path, c.item);
        EXPECT_EQ(crumbs.shown, c.shown);
        // Prefixes are stored from index 0 while positions start at 1, so a row holds one prefix
        // more than it has shown folders: the first is the library itself.
        for (size_t k = 0; k < c.prefixes.size(); ++k)
            EXPECT_EQ(crumbPrefix(crumbs, int(k) + 1), c.prefixes[k]) << "position " << k + 1;
    }
}

TEST_F(CrumbOpenerTest, OpensTheFolderInANewTabOfTheConnection) {
    // The connection has both a custom and a display name; the custom one wins.
    EXPECT_EQ(opener.connectionLabel(*registered), "Work");
    // No pane may exist yet, and back() on an empty list is not allowed, so that case counts as
    // zero tabs.
    const int tabsBefore = int(tabs.getTabsManagerCubit("t1").state().tabViews.empty()
                                   ? 0
                                   : tabs.getTabsManagerCubit("t1").state().tabViews.back().size());
    bool closed = false;
    // The prefix repeats "A" on purpose: a lookup by name could stop at the first one, whereas the
    // path must arrive whole.
    EXPECT_TRUE(runTask(opener.open(*registered, {"A", "B", "A"}, [&] { closed = true; })));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(libraries.state().selectedWorkspaceId, std::optional<QString>("t1"));
    const auto& panes = tabs.getTabsManagerCubit("t1").state().tabViews;
    ASSERT_FALSE(panes.empty());
    ASSERT_EQ(int(panes.back().size()), tabsBefore + 1);
    const FileManagerTab tab = panes.back().back();
    ASSERT_TRUE(tab.config);
    EXPECT_EQ(tab.config->lib.id, "lib1");
    // The listing is found under the new tab's id, which ties the two together.
    const auto holder = listings.getCubit(tab.id);
    ASSERT_TRUE(holder);
    // Loading on init would list a folder of its own beside the one asked for.
    EXPECT_FALSE(holder->loadOnInit());
    const auto paths = registered->callsOf("getDirectoryByPath");
    ASSERT_FALSE(paths.empty());
    // The last recorded call is compared, its id being the prefix joined by slashes.
    EXPECT_EQ(paths.back().id, "A/B/A");
}

TEST_F(CrumbOpenerTest, ALibraryWithoutRepositoryOrConnectionDoesNothing) {
    // Each of the two differs from the registered pair "lib1" and "t1" in one id, so both halves
    // of the lookup are exercised.
    CrumbRepository unknownLibrary("lib9", "t1");
    CrumbRepository unknownConnection("lib1", "t9");
    for (CrumbRepository* repo : {&unknownLibrary, &unknownConnection}) {
        EXPECT_FALSE(runTask(opener.open(*repo, {"A"})));
    }
    // Neither the switch to the file manager nor a new listing may happen on a refused open.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(listings.cubits().empty());
}
