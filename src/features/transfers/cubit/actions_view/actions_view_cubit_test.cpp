/*
 * Checks which stored JSON restores the flag and that later changes survive into a new cubit on
 * the same store.
 */
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"

#include <gtest/gtest.h>

#include "support/temp_hydrated_store.h"

namespace corvanta::test {
namespace {

TEST(ActionsView, StoredFlagIsReadBackAndUnreadableValuesOpenThePanel) {
    struct Case {
        const char* stored;
        bool open;
    };
    // A string for the flag, a bare array and a bare boolean do not fit the field table, so the
    // default true stays.
    for (const Case& c :
         {Case{R"({"showActions":false})", false}, Case{R"({"showActions":true})", true},
          Case{R"({"showActions":"no"})", true}, Case{R"([false])", true}, Case{R"(false)", true},
          Case{"", true}}) {
        TempHydratedStore store;
        if (*c.stored) (*store).write("ActionsViewCubit", json::parse(c.stored));
        ActionsViewCubit view(*store);
        EXPECT_EQ(view.state().showActions, c.open) << c.stored;
    }
    TempHydratedStore store;
    {
        ActionsViewCubit view(*store);
        // From the default true the five calls give false, true, false, true, false; the last is
        // what the new cubit must read.
        view.changeActionsViewVisibility();
        EXPECT_FALSE(view.state().showActions);
        view.changeActionsViewVisibility();
        view.changeActionsViewVisibility();
        view.changeActionsViewVisibility(true);
        view.changeActionsViewVisibility(false);
    }
    EXPECT_FALSE(ActionsViewCubit(*store).state().showActions);
}

}  // namespace
}  // namespace corvanta::test
