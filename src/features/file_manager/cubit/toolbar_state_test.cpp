/*
 * Checks how selections are classified and how the toolbar's state moves between listings. The
 * first test runs a table of folder and file lists through displayModeOf. The second drives one
 * ToolbarCubit with two listings on two connections; its steps build on each other, so the
 * expected counter, tab ids and mode depend on every call before them.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "utils/clock.h"

using namespace corvanta;
using namespace corvanta::file_manager;
using namespace corvanta::test;

TEST(ToolbarStateTest, ClassifiesTheSelection) {
    struct Case {
        std::optional<IdList> folders, files;
        DisplayMode expected;
    };
    // Absent and empty lists are mixed on purpose: both forms of an empty side must classify
    // alike.
    const Case cases[] = {
        {std::nullopt, std::nullopt, DisplayMode::none},
        {IdList{}, IdList{}, DisplayMode::none},
        {std::nullopt, IdList{"f"}, DisplayMode::singleFile},
        {IdList{"d"}, std::nullopt, DisplayMode::singleDirectory},
        {IdList{}, IdList{"f", "g", "h"}, DisplayMode::multipleFiles},
        {IdList{"d", "e"}, IdList{}, DisplayMode::multipleDirectories},
        {IdList{"d"}, IdList{"f"}, DisplayMode::multiple},
        {IdList{"d", "e"}, IdList{"f", "g"}, DisplayMode::multiple},
    };
    for (const auto& c : cases) {
        // A printed -1 marks an absent list, which a plain size could not tell from an empty one.
        SCOPED_TRACE(testing::Message() << (c.folders ? int(c.folders->size()) : -1) << " folders, "
                                        << (c.files ? int(c.files->size()) : -1) << " files");
        EXPECT_EQ(displayModeOf(c.folders, c.files), c.expected);
    }
}

TEST(ToolbarStateTest, FollowsTheSelectedListingPerConnection) {
    FakeServices services;
    SystemClock clock;
    // No store: the holders keep their state in memory.
    const ListingEnvironment memoryOnly{services, clock, nullptr};
    auto repo = std::make_shared<FakeRepository>();
    FileManagerCubit first(repo, "tab1", memoryOnly), second(repo, "tab2", memoryOnly);
    ToolbarCubit toolbar;
    QSignalSpy changed(&toolbar, &CubitBase::changed);

    // Must come before the toolbar call, which reads the holder's selection at that moment: one
    // folder and one file give multiple.
    first.setSelected({"d"}, {"f"});
    toolbar.setSelectedFileManager(&first, "c1");
    EXPECT_EQ(toolbar.state().updater, 1);
    EXPECT_EQ(toolbar.state().currentMode, DisplayMode::multiple);
    EXPECT_EQ(toolbar.state().selectedFileManager, &first);
    EXPECT_EQ(toolbar.state().backgroundSelectedFileManager, &first);
    EXPECT_EQ(toolbar.state().selectedTabId, "tab1");

    // the same listing again is a new state, so listeners hear it again
    toolbar.setSelectedFileManager(&first, "c1");
    EXPECT_EQ(changed.count(), 2);

    // a second connection keeps the first one's entry
    toolbar.setSelectedFileManager(&second, "c2");
    EXPECT_EQ(toolbar.state().activeFileManagers,
              (QHash<QString, QString>{{"c1", "tab1"}, {"c2", "tab2"}}));
    // The mode follows the second listing, where nothing was selected, although the first had a
    // folder and a file.
    EXPECT_EQ(toolbar.state().currentMode, DisplayMode::none);

    // a tab whose listing has not registered yet: nothing selected, background kept
    toolbar.setSelectedFileManagerId("tab3", "c1");
    EXPECT_EQ(toolbar.state().selectedFileManager, nullptr);
    EXPECT_EQ(toolbar.state().backgroundSelectedFileManager, &second);
    EXPECT_EQ(toolbar.state().activeFileManagers.value("c1"), "tab3");
    EXPECT_EQ(toolbar.state().selectedTabId, "tab3");
    // Three calls have passed a holder so far; the one that passed just a tab id does not raise
    // the counter.
    EXPECT_EQ(toolbar.state().updater, 3);

    toolbar.setSelectedFileManager(&first, "c1");
    // Read before clearing, so the comparison below shows that clearing leaves the mode as it was.
    const DisplayMode mode = toolbar.state().currentMode;
    toolbar.clearSelectedFileManager();
    EXPECT_TRUE(toolbar.state().activeFileManagers.isEmpty());
    EXPECT_EQ(toolbar.state().selectedFileManager, nullptr);
    EXPECT_EQ(toolbar.state().backgroundSelectedFileManager, &first);
    EXPECT_EQ(toolbar.state().currentMode, mode);
    // Clearing empties the connection map but keeps the tab id, so the two can disagree
    // afterwards.
    EXPECT_EQ(toolbar.state().selectedTabId, "tab1");
}
