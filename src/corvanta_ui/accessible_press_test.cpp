// Plain widgets made pressable show the role and press action the accessibility bus offers to
// screen readers and to the end-to-end tests, and pressing runs their own action.
#include "corvanta_ui/accessible_press.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QLabel>
#include <QWidget>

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

}  // namespace
}  // namespace corvanta
