/*
 * Tests the crumb row against a repository that records its calls: how many crumbs a path gives,
 * their texts and highlighting, and which directory each position opens. Widgets come from make,
 * openCrumb is run to its end with runTask, and lastOpened then reads the path last asked for.
 */
#include "features/file_manager/widget/path_bread_crumb/path_bread_crumb_navigation.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "corvanta_ui/button.h"
#include "features/file_manager/utils/path_crumbs_test_fixture.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class BreadCrumbTest : public CrumbOpenerTest {
protected:
    std::unique_ptr<PathBreadCrumbNavigation> make(QString path, QString item, bool folder,
                                                   bool close) {
        // Input's fields are filled by order, and there closeAfterOpening comes before
        // itemIsFolder, the reverse of make's parameters.
        return std::make_unique<PathBreadCrumbNavigation>(
            opener, PathBreadCrumbNavigation::Input{registered, path, item, close, folder});
    }
    QString lastOpened() const {
        // "<root>" means no directory was ever asked for; after an earlier opening the older path
        // is still returned.
        const auto calls = registered->callsOf("getDirectoryByPath");
        return calls.empty() ? QStringLiteral("<root>") : calls.back().id;
    }
};

}  // namespace

TEST_F(BreadCrumbTest, CrumbsHighlightAndOpenByPosition) {
    auto crumbs = make("/A/B/A/Report", "Report", false, true);
    EXPECT_EQ(crumbs->connectionText(), "Work");
    const auto& buttons = crumbs->crumbButtons();
    ASSERT_EQ(buttons.size(), 4);  // the library and A, B, A
    EXPECT_EQ(buttons[1]->text(), "A");
    EXPECT_EQ(buttons.last()->variant(), CVButtonVariant::soft);
    EXPECT_EQ(buttons[0]->variant(), CVButtonVariant::text);
    for (CVButton* b : buttons) EXPECT_FALSE(b->accessibleName().isEmpty());
    crumbs->resize(420, 40);
    crumbs->show();
    // Lets the pending layout run, so the grabbed picture shows the row in its final place.
    QCoreApplication::processEvents();
    EXPECT_TRUE(crumbs->grab().save(screensDir("path_breadcrumb") + "/file.png"));

    QSignalSpy closed(crumbs.get(), &PathBreadCrumbNavigation::closeRequested);
    EXPECT_TRUE(runTask(crumbs->openCrumb(4)));
    EXPECT_EQ(lastOpened(), "A/B/A") << "the second A, not the first";
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(runTask(crumbs->openCrumb(2)));
    EXPECT_EQ(lastOpened(), "A");

    // The item itself is no crumb, so /A/B with item B leaves the library and A.
    auto folder = make("/A/B", "B", true, false);
    ASSERT_EQ(folder->crumbButtons().size(), 2);
    for (CVButton* b : folder->crumbButtons()) EXPECT_EQ(b->variant(), CVButtonVariant::text);
    QSignalSpy notClosed(folder.get(), &PathBreadCrumbNavigation::closeRequested);
    // Opening the library asks for no directory by path, so the count must stay the same;
    // lastOpened would still give the "A" from above.
    const size_t before = registered->callsOf("getDirectoryByPath").size();
    EXPECT_TRUE(runTask(folder->openCrumb(1)));
    EXPECT_EQ(registered->callsOf("getDirectoryByPath").size(), before) << "the library's root";
    EXPECT_TRUE(notClosed.isEmpty());
    // Two openings from the first widget and one from the second.
    EXPECT_EQ(shown, 3);
}

TEST_F(BreadCrumbTest, LibraryIdFirstAndMarkupNames) {
    // The leading lib1 then counts as the library, not as a folder, which makes position 2 the
    // folder with markup in its name.
    registered->firstIsLibrary = true;
    auto crumbs = make("/lib1/<b>x&amp;/f.txt", "f.txt", false, false);
    ASSERT_EQ(crumbs->crumbButtons().size(), 2);
    EXPECT_EQ(crumbs->crumbButtons()[1]->text(), "<b>x&amp;");
    EXPECT_TRUE(runTask(crumbs->openCrumb(2)));
    EXPECT_EQ(lastOpened(), "<b>x&amp;") << "the library id is dropped by the holder";
}
