// The open account menu as the program shows it: the application's theme and style sheet, the
// pop-up corners, the theme selector and the settings sub-menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QTest>

#include "corvanta_branding/app_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/popup_corners.h"
#include "corvanta_ui/toggle_buttons.h"
#include "corvanta_ui/user_menu.h"
#include "features/theme/theme_cubit.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "support/user_menu_fixtures.h"
#include "utils/preferences_store.h"
#include "widgets/theme_mode_select.h"

using namespace corvanta;

namespace {

class UserMenuLook : public testing::TestWithParam<bool> {
protected:
    test::TempHydratedStore temp;
    PreferencesStore preferences{temp.dir.filePath(QStringLiteral("prefs.ini"))};
};

// The colour of a grabbed menu row where no text or icon is drawn: two thirds along.
QColor rowBackground(QMenu* menu, QAction* action) {
    const QRect row = menu->actionGeometry(action);
    return menu->grab().toImage().pixelColor(row.left() + row.width() * 2 / 3, row.center().y());
}

TEST_P(UserMenuLook, ThemeLabelsWholeSettingsRowHighlightedCornersCut) {
    const bool dark = GetParam();
    const AppTheme& theme = dark ? darkTheme() : lightTheme();
    PopupCorners corners;
    qApp->installEventFilter(&corners);
    ThemeCubit cubit(*temp, &preferences);
    QWidget host;
    host.setObjectName(QStringLiteral("appRoot"));
    host.setPalette(theme.palette(false));
    host.setStyleSheet(theme.styleSheet(false));
    setCvTheme(&host, &theme);
    host.resize(1200, 800);
    UserMenuServices services;
    services.theme = &cubit;
    services.primaryTenant = test::adaAsPrimary;
    services.tags = [](QWidget*) {};
    auto* userMenu = new UserMenu(services, 4, &host);
    userMenu->move(1100, 10);
    host.show();
    userMenu->open();
    QMenu* menu = userMenu->shownMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

    // Every segment of the theme selector shows its whole label.
    auto* select = menu->findChild<CVThemeModeSelect*>();
    ASSERT_TRUE(select);
    for (QAbstractButton* b : select->buttons()->buttons()) {
        auto* segment = static_cast<CVButton*>(b);
        EXPECT_GE(segment->width(), segment->sizeHint().width()) << b->text().toStdString();
    }

    // The menu is cut to its rounded shape: no corner pixel is left to show black.
    EXPECT_FALSE(menu->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(menu->mask().contains(QPoint(menu->width() - 1, menu->height() - 1)));
    EXPECT_TRUE(menu->mask().contains(menu->rect().center()));

    // While its sub-menu is open, "Settings" sits on the theme's highlight, not on grey.
    QMenu* settings = menu->findChild<QMenu*>(QStringLiteral("userMenuSettings"));
    ASSERT_TRUE(settings);
    QAction* settingsEntry = settings->menuAction();
    menu->setActiveAction(settingsEntry);
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->isVisible(); }));
    const QColor behind = rowBackground(menu, settingsEntry);
    const QString folder = test::screensDir(QStringLiteral("user_menu"));
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    menu->grab().save(folder + QStringLiteral("/menu_settings_open-") + mode + ".png");
    settings->grab().save(folder + QStringLiteral("/settings-") + mode + ".png");
    // The highlight laid over the menu's own background, as below the sign-out row.
    QAction* signOut = menu->actions().last();
    const QColor base = rowBackground(menu, signOut);
    const QColor h = theme.highlight;
    const double a = h.alphaF();
    const QColor expected = QColor::fromRgbF(float(h.redF() * a + base.redF() * (1 - a)),
                                             float(h.greenF() * a + base.greenF() * (1 - a)),
                                             float(h.blueF() * a + base.blueF() * (1 - a)));
    EXPECT_LT(std::abs(behind.lightness() - expected.lightness()), 12)
        << behind.name().toStdString() << " " << expected.name().toStdString();
    settings->close();
    menu->close();
}

// Any pop-up menu of the program (a listing's right-click menu, a column menu) is framed by a
// line that stands out from both the menu's own colour and the page behind it.
TEST_P(UserMenuLook, PopupMenusAreFramedApartFromThePage) {
    const bool dark = GetParam();
    const AppTheme& theme = dark ? darkTheme() : lightTheme();
    PopupCorners corners;
    qApp->installEventFilter(&corners);
    QWidget host;
    host.setObjectName(QStringLiteral("appRoot"));
    host.setPalette(theme.palette(true));
    host.setStyleSheet(theme.styleSheet(true));
    host.resize(600, 400);
    host.show();
    auto* menu = new QMenu(&host);
    menu->addAction(QStringLiteral("Open"));
    menu->addAction(QStringLiteral("Rename"));
    menu->addAction(QStringLiteral("Delete"));
    menu->popup(host.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage shot = menu->grab().toImage();
    const QImage page = host.grab().toImage();
    const QColor pageColour = page.pixelColor(20, 20);
    const QColor inside = shot.pixelColor(shot.width() / 2, 2 + shot.height() / 2);
    // The middle of the top, bottom, left and right edges.
    for (const QPoint at :
         {QPoint(shot.width() / 2, 0), QPoint(shot.width() / 2, shot.height() - 1),
          QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2)}) {
        const QColor edge = shot.pixelColor(at);
        EXPECT_GE(std::abs(edge.lightness() - inside.lightness()), 40)
            << at.x() << "," << at.y() << " " << edge.name().toStdString() << " inside "
            << inside.name().toStdString();
        EXPECT_GE(std::abs(edge.lightness() - pageColour.lightness()), 40)
            << at.x() << "," << at.y() << " " << edge.name().toStdString() << " page "
            << pageColour.name().toStdString();
    }
    shot.save(test::screensDir(QStringLiteral("user_menu")) + QStringLiteral("/popup_menu-") +
              (dark ? QStringLiteral("dark") : QStringLiteral("light")) + ".png");
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Themes, UserMenuLook, testing::Bool());

}  // namespace
