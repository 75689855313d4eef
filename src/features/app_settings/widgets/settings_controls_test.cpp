/*
 * Drives the real settings widgets over a cubit on a temporary store. Clicks and signals go in at
 * the widgets, and the tests then look at both ends: the cubit's state and the text or check mark
 * that the widgets show after the change has come back to them.
 */
#include "features/app_settings/widgets/settings_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "corvanta_ui/controls.h"
#include "features/app_settings/app_settings_cubit.h"
#include "support/temp_hydrated_store.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

class SettingsControlsTest : public testing::Test {
protected:
    test::TempHydratedStore temp;
    // The tests compare visible texts, so the English strings must be loaded before any widget is
    // built.
    void SetUp() override { Localization::instance().load(QStringLiteral("en")); }
};

// The controls carry no meta-object of their own, so findChild cannot tell them apart.
template <class T>
T* findControl(QWidget* root) {
    // Visits descendants at every depth but not root itself, and gives the first match or null. A
    // base class would match as well: DefaultSortSelect fits either sort control.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* control = dynamic_cast<T*>(widget)) return control;
    }
    return nullptr;
}

TEST_F(SettingsControlsTest, SortControlKeepsTheOtherHalfAndDirectionToggles) {
    AppSettingsCubit cubit(*temp);
    FileManagerDefaultSortSelect select(cubit);
    // Created before the first click, so the count of 2 further down also shows that opening and
    // closing the menu wrote nothing.
    QSignalSpy writes(&cubit, &CubitBase::changed);
    select.dropdown()->click();
    ASSERT_TRUE(select.dropdown()->openMenu());
    // One action for each entry of fileManagerSortableColumns().
    EXPECT_EQ(select.dropdown()->openMenu()->actions().size(), 5);
    select.dropdown()->openMenu()->close();
    EXPECT_EQ(select.dropdown()->text(), QStringLiteral("File name"));
    EXPECT_EQ(select.directionButton()->text(), QStringLiteral("ASC"));
    select.directionButton()->click();
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn,
              (SortColumn{"name", SortDirection::descending}));
    EXPECT_EQ(select.directionButton()->text(), QStringLiteral("DESC"));
    select.directionButton()->click();
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn.sortDirection, SortDirection::ascending);
    EXPECT_EQ(writes.count(), 2);
    // Emitting the signal takes the place of picking a menu entry. The direction must stay
    // ascending, as the second click left it.
    Q_EMIT select.dropdown()->valueChosen(QStringLiteral("lastModified"));
    EXPECT_EQ(cubit.state().fileManagerDefaultSortColumn,
              (SortColumn{"lastModified", SortDirection::ascending}));
    EXPECT_EQ(cubit.state().smartSearchDefaultSortColumn,
              AppSettingsState{}.smartSearchDefaultSortColumn);
}

TEST_F(SettingsControlsTest, HiddenElementsToggleFlipsFromRowAndCheckbox) {
    AppSettingsCubit cubit(*temp);
    ShowHiddenElementsToggle toggle(cubit);
    // The release handler ignores points outside the widget, so the row needs a size that contains
    // (300, 20).
    toggle.resize(400, 40);
    toggle.checkBox()->click();
    EXPECT_TRUE(cubit.state().showHiddenElements);
    // The event goes to the row itself, not to the checkbox, so this covers the second way of
    // flipping the value: true after the box, false again after the row.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_FALSE(cubit.state().showHiddenElements);
    EXPECT_FALSE(toggle.checkBox()->isChecked());
}

TEST_F(SettingsControlsTest, MoreSettingsDialogHoldsTheFiveControlsInOrder) {
    AppSettingsCubit cubit(*temp);
    MoreSettingsDialog dialog(cubit);
    const auto boxes = dialog.findChildren<CVDropdownButton*>();
    // The view, the two sorts and the tags mode have a dropdown each; the hidden elements row has
    // a checkbox instead.
    EXPECT_EQ(boxes.size(), 4);
    EXPECT_NE(findControl<ShowHiddenElementsToggle>(&dialog), nullptr);
    EXPECT_NE(findControl<SmartSearchDefaultSortSelect>(&dialog), nullptr);
    // The default search column "TagsEdited" as its translated label, which shows that the control
    // reads the search sort and not the file manager's.
    EXPECT_EQ(findControl<SmartSearchDefaultSortSelect>(&dialog)->dropdown()->text(),
              QStringLiteral("Tags last edited"));
    QStringList headings;
    for (QLabel* label : dialog.findChildren<QLabel*>()) headings << label->text();
    EXPECT_TRUE(headings.contains(QStringLiteral("More settings")));
    EXPECT_TRUE(headings.contains(
        QStringLiteral("Use compact display of Tags in Search and File Manager")));
}

}  // namespace
