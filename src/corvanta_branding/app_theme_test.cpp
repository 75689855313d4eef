/*
 * Pins the colour helpers to exact ARGB values and checks the shared themes for their primary
 * colours, page opacity and translucency, so that a changed constant or rounding shows up here.
 */
#include "corvanta_branding/app_theme.h"

#include <gtest/gtest.h>

#include "corvanta_branding/cv_theme.h"
#include "layout_utils/color_utils.h"
#include "models/theme_mode.h"

using namespace corvanta;

namespace {

TEST(ColorUtils, SwatchesAndLightness) {
    const MaterialColor swatch = createMaterialColor(QColor(0xFF4682B4));
    EXPECT_EQ(swatch.shades.at(500).rgba(), 0xFF4682B4);
    EXPECT_EQ(swatch.shades.at(50).rgba(), 0xFF99BAD6);
    EXPECT_EQ(swatch.shades.at(900).rgba(), 0xFF2A4E6C);
    EXPECT_EQ(swatch.shades.size(), 10u);
    // White and black are the ends of the scale: a further step must stay there and not wrap
    // round.
    EXPECT_EQ(lighten(Qt::white).rgba(), QColor(Qt::white).rgba());
    EXPECT_EQ(darken(Qt::black).rgba(), QColor(Qt::black).rgba());
    const QColor grey = darken(QColor(0xFF808080));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(lighten(QColor(0xFF101A26)).rgba(), 0xFF1F334A);
    // The same input as the dark pop-up menu; the two darken steps below give the light and the
    // dark card colour.
    EXPECT_EQ(lighten(QColor(0xFF101A26), 0.05).rgba(), 0xFF182638);
    EXPECT_EQ(darken(QColor(0xFFF0F0F0), 0.02).rgba(), 0xFFEBEBEB);
    EXPECT_EQ(darken(QColor(0xFF101A26), 0.05).rgba(), 0xFF080E14);
}

TEST(AppThemes, TranslucentPageBackgroundTurnsOpaqueOnRequest) {
    EXPECT_EQ(lightTheme().primary.rgba(), 0xFF4682B4);
    EXPECT_EQ(darkTheme().primary.rgba(), 0xFF93B7CD);
    // Alpha comes back from a stored integer, so it is compared within 0.01 and not exactly.
    EXPECT_NEAR(lightTheme().palette(false).color(QPalette::Window).alphaF(), 0.6, 0.01);
    EXPECT_NEAR(darkTheme().palette(false).color(QPalette::Window).alphaF(), 0.3, 0.01);
    EXPECT_EQ(darkTheme().palette(true).color(QPalette::Window).alpha(), 255);
    // Compares addresses: the mode must yield the shared object itself, not an equal copy.
    EXPECT_EQ(&themeFor(ThemeMode::dark), &darkTheme());
}

// The kit's translucent colours keep their alpha: a selected row, a disabled control and a hint
// tint what lies below instead of covering it.
TEST(AppThemes, TranslucentKitColoursStayTranslucent) {
    for (const CVThemeData* theme : {&cvThemeLight(), &cvThemeDark()})
        for (const QColor& color : {theme->focus, theme->disabled, theme->hint, theme->highlight}) {
            EXPECT_GT(color.alpha(), 0) << color.name(QColor::HexArgb).toStdString();
            EXPECT_LT(color.alpha(), 255) << color.name(QColor::HexArgb).toStdString();
        }
}

}  // namespace
