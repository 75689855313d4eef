/*
 * Checks both directions of the theme selector against a real theme holder: a clicked segment must
 * reach the holder's state, and a mode set on the holder must move the checked segment.
 */
#include "widgets/theme_mode_select.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>

#include "features/theme/theme_cubit.h"
#include "support/temp_hydrated_store.h"
#include "utils/preferences_store.h"

using namespace corvanta;

namespace {

class ThemeModeSelectTest : public testing::Test {
protected:
    test::TempHydratedStore temp;
    // Built from a path inside temp's directory, so it must stay declared after temp.
    PreferencesStore preferences{temp.dir.filePath(QStringLiteral("prefs.ini"))};
};

TEST_F(ThemeModeSelectTest, ModeSelectShowsAndChangesTheMode) {
    ThemeCubit cubit(*temp, &preferences);
    CVThemeModeSelect select(cubit);
    EXPECT_EQ(select.buttons()->checkedId(), 1);  // System sits in the middle
    EXPECT_EQ(select.buttons()->button(0)->text(), QStringLiteral("Light"));
    select.buttons()->button(2)->click();
    EXPECT_EQ(cubit.state().currentMode, ThemeMode::dark);
    cubit.changeTheme(ThemeMode::light);
    EXPECT_EQ(select.buttons()->checkedId(), 0);
}

}  // namespace
