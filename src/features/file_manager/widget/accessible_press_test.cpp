// Plain widgets made pressable show the role and press action the accessibility bus offers to
// screen readers and to the end-to-end tests, and pressing runs their own action.
#include "corvanta_ui/accessible_press.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QWidget>

#include "features/file_manager/widget/avatars/avatars.h"
#include "features/file_manager/widget/search/search_dropdowns.h"

namespace corvanta {
namespace {

TEST(AccessiblePressTest, PressableWidgetsOfferRoleNameAndPressAction) {
    struct Case {
        const char* what;
        QAccessible::Role role;
        bool enabled;
        int expectedPresses;
    };
    for (const Case& c :
         {Case{"tab", QAccessible::PageTab, true, 1}, Case{"button", QAccessible::Button, true, 1},
          Case{"disabled", QAccessible::Button, false, 0}}) {
        SCOPED_TRACE(c.what);
        QWidget widget;
        int presses = 0;
        makePressable(&widget, c.role, [&presses] { ++presses; });
        widget.setAccessibleName(QStringLiteral("Invoices"));
        widget.setEnabled(c.enabled);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Invoices"));
        ASSERT_NE(face->actionInterface(), nullptr);
        EXPECT_EQ(face->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(presses, c.expectedPresses);
    }
    // Widgets not made pressable keep Qt's own interface.
    QLabel plain(QStringLiteral("x"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::StaticText);
}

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
