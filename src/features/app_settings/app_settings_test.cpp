#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "features/app_settings/app_settings_cubit.h"
#include "features/app_settings/settings_controls.h"
#include "support/temp_hydrated_store.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

class AppSettingsTest : public testing::Test {
protected:
    test::TempHydratedStore temp;
    std::shared_ptr<CorvantaHydratedStorage>& store = temp.store;
    void SetUp() override { Localization::instance().load(QStringLiteral("en")); }
};

// The controls carry no meta-object of their own, so findChild cannot tell them apart.
template <class T>
T* findControl(QWidget* root) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* control = dynamic_cast<T*>(widget)) return control;
    }
    return nullptr;
}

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
        store->write("AppSettingsCubit", c.stored);
        AppSettingsCubit cubit(*store);
        EXPECT_EQ(cubit.state(), c.expected.value_or(defaults)) << c.name;
    }
}

TEST_F(AppSettingsTest, SettersChangeOneFieldAndRoundTripThroughTheStore) {
    {
        AppSettingsCubit cubit(*store);
        EXPECT_EQ(cubit.state(), AppSettingsState{});
        cubit.setFileManagerDefaultSort({"lastModified", SortDirection::descending});
        cubit.setSmartSearchDefaultSort({"FileModified", SortDirection::ascending});
        cubit.setFileManagerDefaultView(DirectoryViewMode::tile);
        cubit.setTagsCompactMode(TagsCompactMode::always);
        cubit.setShowHiddenElements(true);
        EXPECT_EQ(store->read("AppSettingsCubit")->at("directoryViewMode"), "tile");
        EXPECT_EQ(store->read("AppSettingsCubit")->at("fileManagerDefaultSortColumn"),
                  sort("lastModified", "descending"));
    }
    AppSettingsCubit again(*store);
    EXPECT_EQ(again.state(), (AppSettingsState{{"lastModified", SortDirection::descending},
                                               {"FileModified", SortDirection::ascending},
                                               TagsCompactMode::always,
                                               DirectoryViewMode::tile,
                                               true}));
    EXPECT_EQ(tagsCompactModeText(TagsCompactMode::onlyMobile),
              QStringLiteral("TagsCompactMode.onlyMobile"));
}

TEST_F(AppSettingsTest, SortControlKeepsTheOtherHalfAndDirectionToggles) {
    AppSettingsCubit cubit(*store);
    FileManagerDefaultSortSelect select(cubit);
    QSignalSpy writes(&cubit, &CubitBase::changed);
    EXPECT_EQ(select.dropdown()->count(), 5);
    EXPECT_EQ(select.dropdown()->currentText(), QStringLiteral("File name"));
    EXPECT_EQ(select.directionButton()->text(), QStringLiteral("ASC"));
    select.directionButton()->click();
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn,
              (SortColumn{"name", SortDirection::descending}));
    EXPECT_EQ(select.directionButton()->text(), QStringLiteral("DESC"));
    select.directionButton()->click();
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn.sortDirection, SortDirection::ascending);
    EXPECT_EQ(writes.count(), 2);
    select.dropdown()->setCurrentIndex(2);
    Q_EMIT select.dropdown()->activated(2);
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn,
              (SortColumn{"lastModified", SortDirection::ascending}));
    EXPECT_EQ(cubit.state().smartSearchDefaultSortColumn,
              AppSettingsState{}.smartSearchDefaultSortColumn);
}

TEST_F(AppSettingsTest, HiddenElementsToggleFlipsFromRowAndCheckbox) {
    AppSettingsCubit cubit(*store);
    ShowHiddenElementsToggle toggle(cubit);
    toggle.resize(400, 40);
    toggle.checkBox()->click();
    EXPECT_TRUE(cubit.state().showHiddenElements);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_FALSE(cubit.state().showHiddenElements);
    EXPECT_FALSE(toggle.checkBox()->isChecked());
}

TEST_F(AppSettingsTest, MoreSettingsDialogHoldsTheFiveControlsInOrder) {
    AppSettingsCubit cubit(*store);
    MoreSettingsDialog dialog(cubit);
    const auto boxes = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(boxes.size(), 4);
    EXPECT_NE(findControl<ShowHiddenElementsToggle>(&dialog), nullptr);
    EXPECT_NE(findControl<SmartSearchDefaultSortSelect>(&dialog), nullptr);
    EXPECT_EQ(findControl<SmartSearchDefaultSortSelect>(&dialog)->dropdown()->currentText(),
              QStringLiteral("Tags last edited"));
    QStringList headings;
    for (QLabel* label : dialog.findChildren<QLabel*>()) headings << label->text();
    EXPECT_TRUE(headings.contains(QStringLiteral("More settings")));
    EXPECT_TRUE(headings.contains(
        QStringLiteral("Use compact display of Tags in Search and File Manager")));
}

}  // namespace
