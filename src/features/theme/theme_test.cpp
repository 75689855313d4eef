/*
 * Checks which source decides a new theme cubit's mode, that a change reaches the store and a
 * later cubit, and how query values map to modes. The cubits work on a temporary store and a
 * preferences file in the same temporary directory.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/theme/theme_cubit.h"
#include "support/temp_hydrated_store.h"
#include "utils/preferences_store.h"

using namespace corvanta;

namespace {

class ThemeCubitTest : public testing::Test {
protected:
    // Must stay the first member: the two below are initialised from it, and members are built in
    // declaration order.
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
    // A record that can't be read counts as absent: preference 1 with stored "Dark" gives light,
    // because the name doesn't match "dark".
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
        // The cases share one fixture, so both sources are cleared first; otherwise a case would
        // inherit the previous one's values.
        preferences.remove(QStringLiteral("theme_mode"));
        if (c.preference) preferences.setInt(QStringLiteral("theme_mode"), *c.preference);
        store->remove("ThemeCubit");
        if (c.stored) store->write("ThemeCubit", *c.stored);
        // Built after both sources are set, since they are consulted during construction.
        ThemeCubit cubit(*store, &preferences);
        EXPECT_EQ(cubit.state().currentMode, c.expected) << c.name;
    }
}

TEST_F(ThemeCubitTest, ChangesAreStoredAndSurviveARestart) {
    {
        ThemeCubit cubit(*store, &preferences);
        cubit.changeTheme(ThemeMode::dark);
        // Read while the cubit is still alive, so the write can't depend on its destruction.
        EXPECT_EQ(store->read("ThemeCubit"), json({{"currentMode", "dark"}}));
    }
    // The first cubit is gone by now, so dark can only come from the store.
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

}  // namespace
