// Plain widgets made pressable show the role and press action the accessibility bus offers to
// screen readers and to the end-to-end tests, and pressing runs their own action.
#include "corvanta_ui/accessible_press.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "corvanta_ui/dropdown_form_field.h"
#include "support/accessible_tree.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

// A fresh widget and counter per case keep the presses apart. The disabled case expects the same
// role, name and action list as the others but a count of 0, so being disabled stops the action
// from running without hiding it from the tree.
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
        // Name and enabled state are set after this call, so the case passes only if the interface
        // reads both from the widget later on and nothing was fixed here.
        makePressable(&widget, c.role, [&presses] { ++presses; });
        widget.setAccessibleName(QStringLiteral("Invoices"));
        widget.setEnabled(c.enabled);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Invoices"));
        ASSERT_NE(face->actionInterface(), nullptr);
        // The whole list is compared, so a further action next to the press fails the test as much
        // as a missing one.
        EXPECT_EQ(face->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(presses, c.expectedPresses);
    }
    // Widgets not made pressable keep Qt's own interface.
    QLabel plain(QStringLiteral("x"));
    // Queried after pressable widgets have existed in the process: if making those changed how
    // other widgets are described, this label would show a role other than StaticText.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::StaticText);
}

// An open dropdown's list hangs below its field in the tree, as a popup menu whose entries are
// named list items; the closed list leaves the tree.
TEST(AccessiblePopupTest, OpenDropdownListIsReachableAndNamed) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    CVDropdownButtonFormField::Options options;
    options.label = QStringLiteral("Document type");
    auto* field = new CVDropdownButtonFormField({{1, QStringLiteral("Invoice"), {}},
                                                 {2, QStringLiteral("Receipt"), {}},
                                                 {3, QStringLiteral("Contract"), {}}},
                                                QVariant(2), options, &window);
    column->addWidget(field);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* fieldFace = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(fieldFace, nullptr);
    EXPECT_EQ(fieldFace->role(), QAccessible::ComboBox);
    // The field may have accessible children of its own, so the count while closed is the baseline
    // that the last check compares with.
    const int closedChildren = fieldFace->childCount();

    field->openMenu();
    QListWidget* list = field->menu();
    ASSERT_NE(list, nullptr);
    QWidget* popup = list->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Focus can arrive some turns of the event loop after openMenu() returns, so it is awaited
    // before the tree is read.
    ASSERT_TRUE(test::waitUntil([&] { return list->hasFocus(); }));

    // Looked up from the root and not by asking the widget: a direct query would find an interface
    // even if no ancestor listed the pop-up.
    QAccessibleInterface* popupFace = test::accessibleFromRoot(popup);
    ASSERT_NE(popupFace, nullptr) << "the open pop-up is below the application's root";
    EXPECT_EQ(popupFace->role(), QAccessible::PopupMenu);
    // Both directions have to agree: the pop-up names the field as its parent, and the field
    // returns the same interface at the index it gives for it.
    EXPECT_EQ(popupFace->parent(), fieldFace);
    EXPECT_EQ(fieldFace->child(fieldFace->indexOfChild(popupFace)), popupFace);
    QAccessibleInterface* listFace = test::accessibleFromRoot(list);
    ASSERT_NE(listFace, nullptr);
    EXPECT_EQ(listFace->role(), QAccessible::List);
    for (int i = 0; i < listFace->childCount(); ++i) {
        QAccessibleInterface* entry = listFace->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::ListItem);
        // An empty rectangle would mean that the entry has no place on the screen, even though its
        // role and name are right.
        EXPECT_FALSE(entry->rect().isEmpty());
    }
    const QStringList entries = test::accessibleEntryNames(listFace);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Invoice"), QStringLiteral("Receipt"),
                                    QStringLiteral("Contract")}));
    // The parents lead back to the root.
    QAccessibleInterface* up = listFace;
    // The limit of 50 steps turns a cycle of parents into a failure instead of an endless loop:
    // the walk then stops on an interface whose object is not qApp. A chain that ends early leaves
    // null and fails one check sooner.
    for (int steps = 0; up && up->object() != qApp && steps < 50; ++steps) up = up->parent();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->object(), qApp);

    field->closeMenu();
    // The pop-up may leave the tree some turns after closeMenu(), so the count is polled until it
    // is back at the baseline.
    EXPECT_TRUE(test::waitUntil([&] { return fieldFace->childCount() == closedChildren; }));
}

// A widget a pressable list shows over a row (a menu button) is the row's child in the tree; the
// button keeps its press, which opens its menu below it with the entries as named menu items;
// the closed menu leaves the tree.
TEST(AccessiblePopupTest, RowWidgetAndItsMenuAreInTheTree) {
    QListWidget list;
    list.addItems({QStringLiteral("Computer"), QStringLiteral("Anna Berger")});
    makeRowsPressable(&list, [](const QModelIndex&) {});
    // Made without a parent because setItemWidget() below hands it to the list, which then owns
    // it.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    auto* button = new QPushButton(QStringLiteral("⋮"), holder);
    button->setAccessibleName(QStringLiteral("Connection menu"));
    makePopupOwner(button, QAccessible::Button);
    // WA_DeleteOnClose destroys the menu once it closes; the QPointer then turns null instead of
    // dangling.
    QPointer<QMenu> menu;
    QObject::connect(button, &QPushButton::clicked, button, [&] {
        menu = new QMenu(button);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Manage tags"));
        menu->addAction(QStringLiteral("Rename connection"));
        // popup() returns at once. exec() would hold the press action until the menu closed, and
        // the checks on the open menu could not run.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    line->addWidget(button);
    // Row 1 gets the widget while row 0 stays bare, so one list covers a row with a child and one
    // without.
    list.setItemWidget(list.item(1), holder);
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QAccessibleInterface* listFace = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(listFace, nullptr);
    EXPECT_EQ(listFace->child(0)->childCount(), 0) << "a row without a widget has no children";
    QAccessibleInterface* row = listFace->child(1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_EQ(row->child(0)->object(), holder);
    EXPECT_EQ(row->indexOfChild(row->child(0)), 0);
    // childAt() takes screen coordinates, so the holder's rectangle is mapped to the screen before
    // its centre is used.
    const QRect shown(holder->mapToGlobal(QPoint(0, 0)), holder->size());
    EXPECT_EQ(row->childAt(shown.center().x(), shown.center().y()), row->child(0));
    QAccessibleInterface* buttonFace = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(buttonFace, nullptr);
    EXPECT_EQ(buttonFace->role(), QAccessible::Button);
    EXPECT_EQ(buttonFace->text(QAccessible::Name), QStringLiteral("Connection menu"));
    const int closedChildren = buttonFace->childCount();
    ASSERT_TRUE(buttonFace->actionInterface());
    ASSERT_TRUE(buttonFace->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    buttonFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked without waiting: the press has to run the clicked handler before doAction() returns.
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_EQ(buttonFace->childCount(), closedChildren + 1);
    // The menu comes after the button's own children, so its index is the closed count: with 0
    // children before, it is child 0 of 1.
    QAccessibleInterface* menuFace = buttonFace->child(closedChildren);
    ASSERT_NE(menuFace, nullptr);
    EXPECT_EQ(menuFace->role(), QAccessible::PopupMenu);
    // Qt's own menu interface names the application as its parent.
    ASSERT_NE(menuFace->parent(), nullptr);
    EXPECT_EQ(menuFace->parent()->object(), qApp);
    QStringList entries;
    for (int i = 0; i < menuFace->childCount(); ++i) {
        QAccessibleInterface* entry = menuFace->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::MenuItem);
        EXPECT_FALSE(entry->rect().isEmpty());
        entries << entry->text(QAccessible::Name);
    }
    EXPECT_EQ(entries, (QStringList{"Manage tags", "Rename connection"}));
    menu->close();
    // A menu closed with WA_DeleteOnClose is deleted later from the event loop, so the old count
    // may take a few turns to come back.
    EXPECT_TRUE(test::waitUntil([&] { return buttonFace->childCount() == closedChildren; }));
}

}  // namespace
}  // namespace corvanta
