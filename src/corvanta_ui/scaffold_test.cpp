/*
 * Checks the page frame with and without a place to send tints, then the tabbed frame that follows
 * a router. A recording sink keeps the tints in order, so the tests can tell which request came
 * last. The page frame is checked by widget geometry, visibility and grabbed pixels; the tabbed
 * one largely by the names and indexes its builder callbacks receive. Events are processed after
 * showing, and after the palette or the active tab is changed, before the results are read.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/app_router.h"
#include "app/window_events.h"
#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"

namespace corvanta {
namespace {

// `disableEffect` leaves an invalid colour in the list, so it would show up as an entry of its own
// among the tints.
class RecordingEffects : public WindowEffectSink {
public:
    void disableEffect() override { tints.push_back(QColor()); }
    void setAcrylic(const QColor& tint) override { tints.push_back(tint); }
    std::vector<QColor> tints;
};

QLabel* label(const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text));
    l->setAccessibleName(QString::fromLatin1(text));
    return l;
}

TEST(CVScaffold, DrawerPlacementEmptyBodyAndBackdrop) {
    struct Case {
        const char* what;
        bool permanent;
        bool withBody;
    };
    for (const Case& c : {Case{"permanent drawer", true, true}, Case{"sliding drawer", false, true},
                          Case{"no body", false, false}}) {
        SCOPED_TRACE(c.what);
        QWidget window;
        // The palette decides the theme the page reads; swapping it further down is what turns the
        // page dark.
        window.setPalette(cvPalette(cvThemeLight()));
        window.resize(800, 600);
        RecordingEffects effects;
        QLabel* drawer = label("drawer");
        QLabel* body = c.withBody ? label("body") : nullptr;
        // The parts are given by position: bar, body, drawer, end drawer, no bottom bar, no
        // background colour, and whether the drawer is permanent.
        auto* scaffold = new CVScaffold(
            {label("bar"), body, drawer, label("end"), nullptr, std::nullopt, c.permanent},
            &effects, &window);
        scaffold->resize(800, 600);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(scaffold->body());
        EXPECT_TRUE(scaffold->body()->isVisible());
        if (c.permanent) {
            EXPECT_EQ(scaffold->permanentDrawerWidget(), drawer);
            EXPECT_FALSE(scaffold->slidingDrawer());
            EXPECT_TRUE(drawer->isVisible());
            EXPECT_LT(drawer->geometry().right(), scaffold->body()->geometry().left());
        } else {
            EXPECT_FALSE(scaffold->permanentDrawerWidget());
            EXPECT_FALSE(drawer->isVisible());
            // The page beside an open drawer lies under a shade of black, also below a style
            // sheet such as the application's.
            window.setStyleSheet(QStringLiteral("QWidget#appRoot { background: red; }"));
            // At (600, 300) the point is clear of the bar and of the start drawer, so it shows the
            // page before and the shade after.
            const QPoint beside(scaffold->width() * 3 / 4, scaffold->height() / 2);
            const QColor before = scaffold->grab().toImage().pixelColor(beside);
            scaffold->openDrawer();
            EXPECT_TRUE(scaffold->isDrawerOpen());
            const QColor shaded = scaffold->grab().toImage().pixelColor(beside);
            // The shade is black at alpha 138 of 255, which leaves about 0.46 of the brightness;
            // 0.6 allows some room.
            EXPECT_LT(shaded.valueF(), before.valueF() * 0.6) << qPrintable(shaded.name());
            window.setStyleSheet(QString());
            EXPECT_EQ(drawer->geometry().left(), 0);
            scaffold->openEndDrawer();
            EXPECT_FALSE(scaffold->isDrawerOpen());
            EXPECT_TRUE(scaffold->isEndDrawerOpen());
            // `right()` is the last pixel inside, hence the width less one.
            EXPECT_EQ(scaffold->endDrawer()->geometry().right(), scaffold->width() - 1);
            scaffold->closeDrawers();
            EXPECT_FALSE(scaffold->isEndDrawerOpen());
        }
        // The first showing asks for the default tint, then the theme's page background.
        ASSERT_GE(effects.tints.size(), 2u);
        EXPECT_TRUE(std::find(effects.tints.begin(), effects.tints.end(), defaultAcrylicTint()) !=
                    effects.tints.end());
        // The page background has to come last, or the default tint would stay on the window.
        EXPECT_EQ(effects.tints.back(), cvThemeLight().scaffoldBackground);
        EXPECT_TRUE(scaffold->darkSystemBarIcons());
        // The new palette reaches the scaffold as a PaletteChange event, which makes it ask for
        // the new tint.
        window.setPalette(cvPalette(cvThemeDark()));
        QCoreApplication::processEvents();
        EXPECT_EQ(effects.tints.back(), cvThemeDark().scaffoldBackground);
        EXPECT_FALSE(scaffold->darkSystemBarIcons());
    }
}

TEST(CVScaffold, WithoutEffectSinkAsksNothing) {
    // No parts, no sink and no parent, so the search for a holder finds nothing, and showing the
    // page must still work.
    CVScaffold scaffold({}, nullptr);
    scaffold.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(scaffold.body());
    EXPECT_EQ(scaffold.backgroundColor(), cvThemeOf(&scaffold).scaffoldBackground);
}

TEST(CVAutoTabsScaffold, FollowsTheRouterAndKeepsOpenedPages) {
    AppRouter router(std::make_unique<AuthGuard>(), std::make_unique<SmartUploadOnlyGuard>());
    // Set before the scaffold is built, so the tab at index 2 is the one it opens with.
    ASSERT_TRUE(router.replaceAll(AppRouter::pathOf(QStringLiteral("TaskBoardRoute"))));
    QStringList built;
    std::vector<int> endDrawerIndexes;
    CVAutoTabsScaffold::Options options;
    options.routes = {QStringLiteral("FileManagerRouter"), QStringLiteral("SmartSearchTabRoute"),
                      QStringLiteral("TaskBoardRoute"), QStringLiteral("SmartChatRoute")};
    options.pageBuilder = [&](const QString& name) {
        built << name;
        return label(name.toLatin1().constData());
    };
    options.appBarBuilder = [](TabsRouter& tabs) {
        return label(QString::number(tabs.activeIndex()).toLatin1().constData());
    };
    options.endDrawerBuilder = [&](int index) {
        endDrawerIndexes.push_back(index);
        return label("end");
    };
    options.permanentDrawer = true;
    options.drawerBuilder = [](QWidget*) { return label("menu"); };
    CVAutoTabsScaffold home(router, options, nullptr);
    EXPECT_EQ(home.tabsRouter().activeIndex(), 2);
    EXPECT_EQ(built, QStringList{QStringLiteral("TaskBoardRoute")});  // lazy
    QWidget* board = home.page(2);
    EXPECT_EQ(home.scaffold()->body(), board);
    EXPECT_TRUE(home.scaffold()->permanentDrawerWidget());

    home.tabsRouter().setActiveIndex(1);
    QCoreApplication::processEvents();
    // Choosing a tab moves the router too, not just the visible page.
    EXPECT_EQ(router.current()->leaf().name, QStringLiteral("SmartSearchTabRoute"));
    EXPECT_EQ(home.scaffold()->body(), home.page(1));
    home.tabsRouter().setActiveIndex(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(home.page(2), board);  // kept alive, not built again
    EXPECT_EQ(home.scaffold()->body(), board);
    EXPECT_EQ(built.size(), 2);
    // The end drawer is built anew at each of these tab changes, while a page is built once: three
    // calls here against two pages.
    EXPECT_EQ(endDrawerIndexes, (std::vector<int>{2, 1, 2}));
    // A location outside the tabs falls back to the first tab when there is no home tab.
    ASSERT_TRUE(router.replaceAll(AppRouter::pathOf(QStringLiteral("DashboardRoute"))));
    EXPECT_EQ(home.tabsRouter().activeIndex(), 0);
}

}  // namespace
}  // namespace corvanta
