#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTemporaryDir>

#include "features/theme/app_theme.h"
#include "features/theme/color_utils.h"
#include "features/theme/theme_cubit.h"
#include "support/temp_hydrated_store.h"
#include "utils/preferences_store.h"
#include "widgets/theme_mode_select.h"

using namespace corvanta;

namespace {

class ThemeCubitTest : public testing::Test {
protected:
    test::TempHydratedStore temp;
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    PreferencesStore preferences{temp.dir.filePath(QStringLiteral("prefs.ini"))};
};

TEST_F(ThemeCubitTest, StoredRecordWinsOverThePreferenceUnlessUnreadable) {
    struct Case {
        const char* name;
        std::optional<int> preference;
        std::optional<json> stored;
        ThemeMode expected;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, ThemeMode::system},
        {"preference only", 2, std::nullopt, ThemeMode::dark},
        {"stored light over preference dark", 2, json{{"currentMode", "light"}}, ThemeMode::light},
        {"unknown mode, no preference", std::nullopt, json{{"currentMode", "blue"}},
         ThemeMode::system},
        {"unknown mode, preference light", 1, json{{"currentMode", "Dark"}}, ThemeMode::light},
        {"missing key", 2, json{{"mode", "light"}}, ThemeMode::dark},
        {"not an object", 1, json("dark"), ThemeMode::light},
        {"preference out of range", 7, std::nullopt, ThemeMode::system},
    };
    for (const Case& c : cases) {
        preferences.remove(QStringLiteral("theme_mode"));
        if (c.preference) preferences.setInt(QStringLiteral("theme_mode"), *c.preference);
        store->remove("ThemeCubit");
        if (c.stored) store->write("ThemeCubit", *c.stored);
        ThemeCubit cubit(*store, &preferences);
        EXPECT_EQ(cubit.state().currentMode, c.expected) << c.name;
    }
}

TEST_F(ThemeCubitTest, ChangesAreStoredAndSurviveARestart) {
    {
        ThemeCubit cubit(*store, &preferences);
        cubit.changeTheme(ThemeMode::dark);
        EXPECT_EQ(store->read("ThemeCubit"), json({{"currentMode", "dark"}}));
    }
    ThemeCubit again(*store, &preferences);
    EXPECT_EQ(again.state().currentMode, ThemeMode::dark);
    EXPECT_FALSE(preferences.containsKey(QStringLiteral("theme_mode")));  // never written
}

TEST_F(ThemeCubitTest, QueryParameterPicksTheMode) {
    EXPECT_EQ(themeModeFromQuery(QStringLiteral("light")), ThemeMode::light);
    EXPECT_EQ(themeModeFromQuery(QStringLiteral("dark")), ThemeMode::dark);
    EXPECT_EQ(themeModeFromQuery(QStringLiteral("auto")), ThemeMode::system);
    EXPECT_EQ(themeModeFromQuery(std::nullopt), ThemeMode::system);
}

TEST_F(ThemeCubitTest, ModeSelectShowsAndChangesTheMode) {
    ThemeCubit cubit(*store, &preferences);
    CVThemeModeSelect select(cubit);
    EXPECT_EQ(select.buttons()->checkedId(), 1);  // System sits in the middle
    EXPECT_EQ(select.buttons()->button(0)->text(), QStringLiteral("Light"));
    select.buttons()->button(2)->click();
    EXPECT_EQ(cubit.state().currentMode, ThemeMode::dark);
    cubit.changeTheme(ThemeMode::light);
    EXPECT_EQ(select.buttons()->checkedId(), 0);
}

TEST(ColorUtils, SwatchesAndLightness) {
    const MaterialColor swatch = createMaterialColor(QColor(0xFF4682B4));
    EXPECT_EQ(swatch.shades.at(500).rgba(), 0xFF4682B4);
    EXPECT_EQ(swatch.shades.at(50).rgba(), 0xFF99BAD6);
    EXPECT_EQ(swatch.shades.at(900).rgba(), 0xFF2A4E6C);
    EXPECT_EQ(swatch.shades.size(), 10u);
    EXPECT_EQ(lighten(Qt::white).rgba(), QColor(Qt::white).rgba());
    EXPECT_EQ(darken(Qt::black).rgba(), QColor(Qt::black).rgba());
    const QColor grey = darken(QColor(0xFF808080));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(lighten(QColor(0xFF101A26)).rgba(), 0xFF1F334A);
    EXPECT_EQ(lighten(QColor(0xFF101A26), 0.05).rgba(), 0xFF182638);
    EXPECT_EQ(darken(QColor(0xFFF0F0F0), 0.02).rgba(), 0xFFEBEBEB);
    EXPECT_EQ(darken(QColor(0xFF101A26), 0.05).rgba(), 0xFF080E14);
}

TEST(AppThemes, TranslucentPageBackgroundTurnsOpaqueOnRequest) {
    EXPECT_EQ(lightTheme().primary.rgba(), 0xFF4682B4);
    EXPECT_EQ(darkTheme().primary.rgba(), 0xFF93B7CD);
    EXPECT_NEAR(lightTheme().palette(false).color(QPalette::Window).alphaF(), 0.6, 0.01);
    EXPECT_NEAR(darkTheme().palette(false).color(QPalette::Window).alphaF(), 0.3, 0.01);
    EXPECT_EQ(darkTheme().palette(true).color(QPalette::Window).alpha(), 255);
    EXPECT_EQ(&themeFor(ThemeMode::dark), &darkTheme());
}

}  // namespace
