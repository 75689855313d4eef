// The file manager's list tiles and chooser rows show the role and press action the
// accessibility bus offers to screen readers and to the end-to-end tests.
#include "corvanta_ui/accessible_press.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QListView>

#include "features/file_manager/widget/avatars/avatars.h"
#include "features/file_manager/widget/search/search_dropdowns.h"

namespace corvanta {
namespace {

TEST(AccessiblePressTest, ListTilePressedThroughTheAccessibilityTree) {
    CorvantaListTile tile({.title = QStringLiteral("Microsoft SharePoint")});
    int pressed = 0;
    QObject::connect(&tile, &CorvantaListTile::pressed, [&pressed] { ++pressed; });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Microsoft SharePoint"));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 1);
}

// The rows of a chooser: the bus shows each row by its text, and its first action (what a screen
// reader's "activate" and the end-to-end tests run) opens the entry as a click would, where Qt's
// own rows only toggle their selection. The rows follow filtering and new items.
TEST(AccessiblePressTest, ListRowsPressAsAClickAndFollowTheirItems) {
    SearchCorvantaList chooser({QStringLiteral("Finance | Contracts"),
                                QStringLiteral("Finance | Invoices"),
                                QStringLiteral("Projects | Documents")});
    std::vector<int> activated;
    QObject::connect(&chooser, &SearchCorvantaList::itemActivated,
                     [&activated](int item) { activated.push_back(item); });
    chooser.resize(300, 300);
    chooser.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(chooser.list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const auto names = [list] {
        QStringList out;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            EXPECT_EQ(row->role(), QAccessible::ListItem);
            EXPECT_EQ(row->parent(), list);
            EXPECT_EQ(list->indexOfChild(row), i);
            out << row->text(QAccessible::Name);
        }
        return out;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Finance | Contracts"),
                                    QStringLiteral("Finance | Invoices"),
                                    QStringLiteral("Projects | Documents")}));

    // Pressing a filtered row reports the item it stands for.
    chooser.searchField()->setText(QStringLiteral("invoices"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Finance | Invoices")});
    QAccessibleInterface* row = list->child(0);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_EQ(row->actionInterface()->actionNames().value(0),
              QAccessibleActionInterface::pressAction());
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated, std::vector<int>{1});
    EXPECT_EQ(chooser.list()->currentIndex().row(), 0);

    // Toggling selects without opening.
    chooser.searchField()->clear();
    QAccessibleInterface* projects = list->child(2);
    projects->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(projects->state().selected);
    EXPECT_EQ(activated, std::vector<int>{1});

    // New items replace the rows; a disabled list presses nothing.
    chooser.setItems({QStringLiteral("Only")});
    EXPECT_EQ(names(), QStringList{QStringLiteral("Only")});
    chooser.setEnabled(false);
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated, std::vector<int>{1});
    EXPECT_EQ(list->child(1), nullptr);
}

}  // namespace
}  // namespace corvanta
