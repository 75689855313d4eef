/*
 * Exercises the search list and the single and multiple choice dropdowns, from the filter model up
 * to menus in shown windows. Typed text narrows the model's rows, a picked row is mapped back to
 * its index in the full item list, and a signal reports that index, so the expected numbers depend
 * on the order of the shared name list. The dropdown tests run on a fake clock, which has to be
 * advanced before typed text filters a menu. After a menu closes, pending events are processed
 * before the outcome is checked. Several tests also save screenshots along the way.
 */
#include "features/file_manager/widget/search/search_dropdowns.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "support/accessible_tree.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The order matters: tests expect Beta at index 2 and Omega at 5. Both "Alpha" and "Sales" contain
// "al", and both "Gamma" and "Omega" contain "ga", so a match inside a word is covered too.
const QStringList kNames{"Alpha", "Sales", "Beta", "Gamma", "Delta", "Omega"};

QStringList shownTexts(const SearchListModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r).data().toString();
    return out;
}

// Resizes the widget to its size hint, but to no less than 320 by 200, before grabbing it. The new
// size stays, so measure any geometry before calling this. A failed save is recorded as a test
// failure without stopping the test.
void saveDropdownScreen(QWidget* w, const QString& name) {
    w->resize(w->sizeHint().expandedTo(QSize(320, 200)));
    EXPECT_TRUE(w->grab().save(screensDir("search_dropdowns") + "/" + name + ".png"));
}

}  // namespace

TEST(SearchListModel, FiltersByAnyWordKeepingTheOrder) {
    struct Case {
        const char* query;
        QStringList shown;
    };
    // An empty query shows everything, while one of blanks alone shows nothing. Several words
    // widen the result: "mega beta" gives Beta and Omega, in list order and not in query order,
    // and a repeated word does not repeat its row.
    const std::vector<Case> cases{
        {"", kNames}, {"al", {"Alpha", "Sales"}},       {"AL", {"Alpha", "Sales"}}, {"   ", {}},
        {"zzz", {}},  {"mega beta", {"Beta", "Omega"}}, {" beta  beta ", {"Beta"}}, {"<b>", {}},
    };
    SearchListModel model;
    // Attached before the items are set, so that it watches each later reset or row change; Fatal
    // aborts the run at the first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(kNames);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        model.setQuery(c.query);
        EXPECT_EQ(shownTexts(model), c.shown);
        // Row to item index and back must give the same row under each filter, as the views report
        // picks through this mapping.
        for (int r = 0; r < model.rowCount(); ++r) EXPECT_EQ(model.rowOf(model.itemIndex(r)), r);
    }
    model.setQuery("al");
    // The query "al" stays in force when the items are replaced. All three new entries contain it,
    // "Total" included, and markup and line breaks come back as plain, unchanged text.
    model.setItems({"Sales", "Total", "<b>Alpha</b>\nline"});
    EXPECT_EQ(shownTexts(model), (QStringList{"Sales", "Total", "<b>Alpha</b>\nline"}));
    // With three rows left, row 5 and item 7 do not exist; both lookups answer -1.
    EXPECT_EQ(model.itemIndex(5), -1);
    EXPECT_EQ(model.rowOf(7), -1);
}

TEST(SearchCorvantaList, FiltersOnEveryKeystrokeAndReportsTheItemIndex) {
    SearchCorvantaList list(kNames);
    EXPECT_FALSE(list.searchField()->accessibleName().isEmpty());
    EXPECT_FALSE(list.list()->accessibleName().isEmpty());
    EXPECT_EQ(list.model().rowCount(), kNames.size());
    list.searchField()->setText("ga");
    EXPECT_EQ(shownTexts(list.model()), (QStringList{"Gamma", "Omega"}));
    QSignalSpy activated(&list, &SearchCorvantaList::itemActivated);
    // Emitting the view's signal stands in for a mouse click and needs no shown window. Row 1 of
    // the filtered list is Omega, whose index in the full list is 5, and that is the number
    // expected.
    Q_EMIT list.list()->clicked(list.model().index(1));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 5);
    saveDropdownScreen(&list, "search-list");
}

TEST(CorvantaSearchDropdown, MenuSearchFieldDebounceAndChoice) {
    // Declared before the dropdowns, which are given its address, so that it is destroyed after
    // them.
    FakeClock clock;
    struct Case {
        int items;
        bool searchField;
    };
    // The two sides of the limit: five entries open without a search field, six with one.
    for (const Case c : {Case{5, false}, Case{6, true}}) {
        CorvantaSearchDropdown box(kNames.mid(0, c.items), std::nullopt, {.clock = &clock});
        SearchDropdownMenu* menu = box.openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->searchField() != nullptr, c.searchField) << c.items;
        menu->close();
    }

    SearchDropdownOptions options{.label = "Library", .isRequired = true, .clock = &clock};
    CorvantaSearchDropdown box(kNames, 2, options);
    EXPECT_EQ(box.field()->label(), "Library *");
    EXPECT_EQ(box.field()->valueText(), "Beta");
    EXPECT_FALSE(box.field()->accessibleName().isEmpty());
    SearchDropdownMenu* menu = box.openMenu();
    ASSERT_TRUE(menu && menu->searchField());
    menu->searchField()->setText("nothing");
    EXPECT_EQ(menu->model().rowCount(), kNames.size()) << "filters only after the pause";
    // 499 ms leave the list unfiltered and one more makes 500, which pins the pause to the
    // millisecond.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(menu->model().rowCount(), kNames.size());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(menu->model().rowCount(), 0);
    EXPECT_FALSE(menu->emptyLabel()->isHidden());
    EXPECT_EQ(menu->emptyLabel()->text(), "No data found");
    saveDropdownScreen(menu, "dropdown-empty");
    menu->searchField()->setText("mega");
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(shownTexts(menu->model()), (QStringList{"Omega"}));
    QSignalSpy changed(&box, &CorvantaSearchDropdown::changed);
    Q_EMIT menu->list()->clicked(menu->model().index(0));
    ASSERT_EQ(changed.size(), 1);
    // Omega sits in row 0 of the filtered menu, yet the signal carries 5, its index among all the
    // names.
    EXPECT_EQ(changed[0][0].toInt(), 5);
    EXPECT_EQ(box.field()->valueText(), "Omega");
    QCoreApplication::processEvents();
    EXPECT_EQ(box.menu(), nullptr) << "picking closes the menu";

    // A decoration label replaces the whole label, so the star of a required field is not added to
    // it either.
    SearchDropdownOptions decorated{.label = "Library",
                                    .isRequired = true,
                                    .decorationLabel = QString("Own"),
                                    .emptyText = "Nothing"};
    CorvantaSearchDropdown own(kNames, std::nullopt, decorated);
    EXPECT_EQ(own.field()->label(), "Own");
    own.setEnabled(false);
    EXPECT_EQ(own.openMenu(), nullptr);
    saveDropdownScreen(&box, "dropdown-field");
}

// The open menu of either dropdown hangs below it in the accessibility tree as a popup menu
// whose list names its entries, and its list holds the focus; the closed menu leaves the tree.
TEST(SearchDropdowns, OpenMenuIsInTheAccessibilityTree) {
    FakeClock clock;
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        // Declared before its two child dropdowns, which live on the stack: they are destroyed
        // first and leave their parent, which would otherwise delete them itself.
        QWidget window;
        window.resize(400, 400);
        CorvantaSearchDropdown single(kNames.mid(0, 3), 1, {.clock = &clock}, &window);
        CorvantaSearchMultiDropdown several(kNames.mid(0, 3), {1}, {.clock = &clock}, &window);
        // The two dropdown types are unrelated pointers to the conditional operator, so one side
        // is cast to the common base.
        QWidget* owner = multi ? static_cast<QWidget*>(&several) : &single;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SearchDropdownMenu* menu = multi ? several.openMenu() : single.openMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Focus can arrive some event loop turns after the window is exposed, hence a wait and not
        // a single check.
        ASSERT_TRUE(test::waitUntil([&] { return menu->list()->hasFocus(); }));
        QAccessibleInterface* menuFace = test::accessibleFromRoot(menu);
        ASSERT_NE(menuFace, nullptr);
        EXPECT_EQ(menuFace->role(), QAccessible::PopupMenu);
        EXPECT_EQ(menuFace->parent(), QAccessible::queryAccessibleInterface(owner));
        QAccessibleInterface* listFace = test::accessibleFromRoot(menu->list());
        ASSERT_NE(listFace, nullptr);
        EXPECT_EQ(listFace->role(), QAccessible::List);
        EXPECT_EQ(test::accessibleEntryNames(listFace), kNames.mid(0, 3));
        menu->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(test::accessibleFromRoot(menu), nullptr);
    }
}

// An open menu is as tall as its entries need (up to its limit), not a large empty box, and its
// entries are rows of body text, as readable as the field they fill.
TEST(SearchDropdowns, TheMenuFitsItsEntriesInReadableRows) {
    FakeClock clock;
    QWidget window;
    window.resize(900, 1000);
    CorvantaSearchDropdown single(kNames.mid(0, 4), std::nullopt, {.clock = &clock}, &window);
    CorvantaSearchMultiDropdown several(kNames, {}, {.clock = &clock}, &window);
    single.resize(300, 52);
    // Placed below the first dropdown, which is 52 pixels high, so that the two do not overlap.
    several.move(0, 100);
    several.resize(300, 52);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int bodySize = QFontInfo(cvFont(CVTextStyle::mediumBody)).pixelSize();
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        SearchDropdownMenu* menu = multi ? several.openMenu() : single.openMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QListView* list = menu->list();
        const int rows = menu->model().rowCount();
        // The rectangle is in viewport coordinates, so its bottom edge can be compared with the
        // viewport's height directly, both for entries cut off and for empty room.
        const QRect last = list->visualRect(menu->model().index(rows - 1));
        EXPECT_GE(last.height(), 36) << "cramped rows";
        EXPECT_GE(QFontInfo(list->font()).pixelSize(), bodySize) << "small text";
        // Every entry in view, and no more than a row of empty room below the last.
        EXPECT_LE(last.bottom(), list->viewport()->height());
        EXPECT_LT(list->viewport()->height() - last.bottom(), last.height())
            << "a large empty menu";
        // The limit is 0.375 of the window's height of 1000, so 375 pixels still pass and 376
        // fail.
        EXPECT_LT(menu->height(), int(1000 * 0.375) + 1);
        saveDropdownScreen(menu, multi ? "menu-fits-multi" : "menu-fits-single");
        menu->close();
        QCoreApplication::processEvents();
    }
}

TEST(CorvantaSearchMultiDropdown, OkReportsThePendingChoiceOtherClosesDropIt) {
    FakeClock clock;
    CorvantaSearchMultiDropdown box(
        kNames, {1},
        {.label = "Tags", .caption = "Pick some", .showClearButton = true, .clock = &clock});
    QSignalSpy changed(&box, &CorvantaSearchMultiDropdown::changed);
    SearchDropdownMenu* menu = box.openMenu();
    ASSERT_TRUE(menu && menu->okButton());
    // Picking toggles: 3 is added and 1 is taken out, leaving {3} pending. Closing without OK
    // drops that, and the box keeps {1}.
    menu->pick(3);
    menu->pick(1);
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(changed.isEmpty()) << "closing otherwise reports nothing";
    EXPECT_EQ(box.selected(), (std::vector<int>{1}));

    menu = box.openMenu();
    ASSERT_TRUE(menu);
    menu->pick(4);
    menu->pick(0);
    menu->okButton()->click();
    ASSERT_EQ(changed.size(), 1);
    // The reopened menu started again from {1}; had the dropped choice survived, this would be {0,
    // 3, 4}. The result is in ascending order although 4 was picked before 0.
    EXPECT_EQ(box.selected(), (std::vector<int>{0, 1, 4}));
    ASSERT_EQ(box.chipRemoveButtons().size(), 3);
    for (CVButton* chip : box.chipRemoveButtons()) EXPECT_FALSE(chip->accessibleName().isEmpty());
    saveDropdownScreen(&box, "multi-dropdown");
    // The chips follow the order of the selection, so the second of {0, 1, 4} removes item 1.
    box.chipRemoveButtons()[1]->click();
    EXPECT_EQ(box.selected(), (std::vector<int>{0, 4}));
    ASSERT_TRUE(box.clearButton());
    box.clearButton()->click();
    EXPECT_TRUE(box.selected().empty());
    // One report each for OK, the removed chip and the clear button; the next OK makes the fourth.
    ASSERT_EQ(changed.size(), 3);

    menu = box.openMenu();
    menu->okButton()->click();
    ASSERT_EQ(changed.size(), 4) << "OK reports also an empty choice";
}

TEST(SearchDropdowns, TenThousandEntries) {
    QStringList many;
    for (int i = 0; i < 10000; ++i) many << QStringLiteral("Entry %1").arg(i);
    FakeClock clock;
    CorvantaSearchDropdown box(many, 9999, {.clock = &clock});
    SearchDropdownMenu* menu = box.openMenu();
    ASSERT_TRUE(menu);
    menu->searchField()->setText("999");
    clock.advance(std::chrono::milliseconds(500));
    // Of 0 to 9999, the numbers containing "999" are 999 itself, the eight from 1999 to 8999, and
    // the ten from 9990 to 9999: 19 in all. Without the clock's advance the menu would still be
    // waiting to filter.
    EXPECT_EQ(menu->model().rowCount(), 19);
    menu->close();
}
