/*
 * Checks how the settings cubit reads and writes its stored record, using a temporary store. The
 * first test puts a raw record into the store and builds a cubit on it, which shows what is
 * accepted and what falls back to the defaults. The second goes the other way: setters on one
 * cubit, then a second cubit on the same store that has to arrive at the same state.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/app_settings/app_settings_cubit.h"
#include "support/temp_hydrated_store.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

class AppSettingsTest : public testing::Test {
protected:
    test::TempHydratedStore temp;
    // Refers into temp, so it has to be declared after it.
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    void SetUp() override { Localization::instance().load(QStringLiteral("en")); }
};

// Takes the direction as free text so that a case can store a spelling the enum's own names do not
// have, such as "Ascending".
json sort(const char* name, const char* direction) {
    return json{{"name", name}, {"sortDirection", direction}};
}

TEST_F(AppSettingsTest, ReadsStoredRecordsOrFallsBackToDefaults) {
    const AppSettingsState defaults;
    struct Case {
        const char* name;
        json stored;
        std::optional<AppSettingsState> expected;  // none: the defaults
    };
    // Only the exact text "ascending" reads as ascending, so "Ascending" and a missing
    // sortDirection both come out as descending. An unknown enum name, a missing sort object or a
    // value of the wrong type rejects the record.
    const Case cases[] = {
        {"optional fields missing",
         json{{"fileManagerDefaultSortColumn", sort("size", "descending")},
              {"smartSearchDefaultSortColumn", sort("DocumentName", "ascending")}},
         AppSettingsState{{"size", SortDirection::descending},
                          {"DocumentName", SortDirection::ascending},
                          TagsCompactMode::onlyMobile,
                          DirectoryViewMode::list,
                          false}},
        {"direction in other case reads as descending",
         json{{"fileManagerDefaultSortColumn", sort("name", "Ascending")},
              {"smartSearchDefaultSortColumn", json{{"name", "TagsEdited"}}},
              {"tagsCompactMode", "never"},
              {"directoryViewMode", "tileBig"},
              {"showHiddenElements", true}},
         AppSettingsState{{"name", SortDirection::descending},
                          {"TagsEdited", SortDirection::descending},
                          TagsCompactMode::never,
                          DirectoryViewMode::tileBig,
                          true}},
        {"unknown view mode",
         json{{"fileManagerDefaultSortColumn", sort("size", "descending")},
              {"smartSearchDefaultSortColumn", sort("DocumentName", "ascending")},
              {"directoryViewMode", "grid"}},
         std::nullopt},
        {"missing sort object", json{{"fileManagerDefaultSortColumn", sort("size", "descending")}},
         std::nullopt},
        {"name not text",
         json{{"fileManagerDefaultSortColumn", json{{"name", 3}}},
              {"smartSearchDefaultSortColumn", sort("DocumentName", "ascending")}},
         std::nullopt},
        {"flag of the wrong type",
         json{{"fileManagerDefaultSortColumn", sort("size", "descending")},
              {"smartSearchDefaultSortColumn", sort("DocumentName", "ascending")},
              {"showHiddenElements", "yes"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The record has to be in the store before the cubit is built, because the state is taken
        // up during construction.
        store->write("AppSettingsCubit", c.stored);
        AppSettingsCubit cubit(*store);
        // A rejected record loses its valid fields too: with the view mode "grid", the stored sort
        // by "size" is dropped and the state sorts by "name" again.
        EXPECT_EQ(cubit.state(), c.expected.value_or(defaults)) << c.name;
    }
}

TEST_F(AppSettingsTest, SettersChangeOneFieldAndRoundTripThroughTheStore) {
    {
        // The block ends the first cubit before the second one is built.
        AppSettingsCubit cubit(*store);
        EXPECT_EQ(cubit.state(), AppSettingsState{});
        // Each of the five values set here differs from its default, so a field that was not
        // stored would show up in the final comparison.
        cubit.setFileManagerDefaultSort({"lastModified", SortDirection::descending});
        cubit.setSmartSearchDefaultSort({"FileModified", SortDirection::ascending});
        cubit.setFileManagerDefaultView(DirectoryViewMode::tile);
        cubit.setTagsCompactMode(TagsCompactMode::always);
        cubit.setShowHiddenElements(true);
        // The store is read while the cubit still exists, so the setters themselves must have
        // written the record, not the destructor.
        EXPECT_EQ(store->read("AppSettingsCubit")->at("directoryViewMode"), "tile");
        EXPECT_EQ(store->read("AppSettingsCubit")->at("fileManagerDefaultSortColumn"),
                  sort("lastModified", "descending"));
    }
    AppSettingsCubit again(*store);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(again.state(), (AppSettingsState{{"lastModified", SortDirection::descending},
                                               {"FileModified", SortDirection::ascending},
                                               TagsCompactMode::always,
                                               DirectoryViewMode::tile,
                                               true}));
    EXPECT_EQ(tagsCompactModeText(TagsCompactMode::onlyMobile),
              QStringLiteral("TagsCompactMode.onlyMobile"));
}

}  // namespace
