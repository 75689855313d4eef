/*
 * Drives the condition row and the sort list through their real child widgets and checks both what
 * they report and what they show afterwards. For the condition row, RowOwner plays the owner: it
 * stores each reported condition and passes it straight back, so the tests cover the whole loop,
 * including rebuilds during a signal. The sort list is tested first with signals merely recorded,
 * then with an owner that applies the moves. Some tests also save a picture of the window, and
 * fail if it cannot be written.
 */
#include "features/file_manager/widget/search/filter/filter_editors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "models/filter_test_fields.h"
#include "support/fake_clock.h"
#include "support/mouse_drag.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;
using F = FilterOperator;
using K = AutoFormFieldType;

namespace {

// Sets the "or" operator and the display text "shown" in each condition, so a test can tell
// whether a change of field left these two alone.
BackEndFilterOperation conditionOf(std::optional<BackEndcustomFieldResult> field, F op,
                                   QString v1 = {}, QString v2 = {}) {
    BackEndFilterOperation c;
    c.combineOperator = CombineOperartor::orOperator;
    c.displayValue1 = "shown";
    // Has to come before the move on the next line, after which the field's id could no longer be
    // relied on.
    c.keyName = field && field->customFieldId ? QString::number(*field->customFieldId) : QString();
    c.customField = std::move(field);
    c.filterOperator = op;
    c.value1 = std::move(v1);
    c.value2 = std::move(v2);
    return c;
}

// The owner of one editor row: stores every reported condition and shows it again, as the
// search's filter list does.
struct RowOwner {
    // Copies the condition into stored before c is moved into the row, so owner and row start out
    // equal. The handlers capture this, so a RowOwner must stay where it was built.
    explicit RowOwner(BackEndFilterOperation c, std::vector<BackEndcustomFieldResult> fields,
                      bool firstRow = false, std::vector<LibrarySelectionItem> libraries = {})
        : stored(c) {
        FilterOperationOptions o;
        o.customFields = std::move(fields);
        o.firstRow = firstRow;
        o.libraryItems = std::move(libraries);
        o.clock = &clock;
        row = new FilterOperation(std::move(c), std::move(o), &window);
        QObject::connect(row, &FilterOperation::changed, row,
                         [this](const BackEndFilterOperation& next) {
                             ++reports;
                             stored = next;
                             // Answers while the row is still emitting, the hardest moment for it:
                             // the widget that was just used may be replaced here.
                             row->setCondition(next);
                         });
        QObject::connect(row, &FilterOperation::deleteRequested, row, [this] { ++deletes; });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(1000, 140);
        window.show();
        // Lets the window be laid out and drawn before a test uses it.
        QCoreApplication::processEvents();
    }
    // Picks an entry of the field select's menu, as a click on it does.
    void pickField(int index) {
        SearchDropdownMenu* menu = row->fieldSelect()->openMenu();
        // A failed assertion leaves this helper only; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(menu);
        menu->pick(index);
        QCoreApplication::processEvents();
    }
    QStringList operatorLabels() const {
        QStringList out;
        for (const auto& c : row->operatorSelect()->choices()) out << c.label;
        return out;
    }
    // Declared before the window and therefore destroyed after it: the row lives in the window and
    // holds a pointer to this clock.
    FakeClock clock;
    QWidget window;
    FilterOperation* row = nullptr;
    BackEndFilterOperation stored;
    int reports = 0;
    int deletes = 0;
};

// Goes through the same localized texts as the select, so the comparison does not depend on the
// language in use.
QStringList labelsOf(std::vector<F> ops) {
    QStringList out;
    for (F op : ops) out << getFilterOperationLocal(op);
    return out;
}

// Passes a missing input on as null, so one assertion on the result covers both a missing input
// and a missing line edit.
QLineEdit* lineEditOf(AutoFormBuilderField* input) {
    return input ? input->findChild<QLineEdit*>() : nullptr;
}

// Picks the entry at a menu position by sending the list's click signal, without mouse
// coordinates. The pick may replace the dropdown, so callers should fetch it again instead of
// keeping the pointer.
void pickInDropdown(CVDropdownButtonFormField* dropdown, int row) {
    dropdown->openMenu();
    ASSERT_TRUE(dropdown->menu());
    Q_EMIT dropdown->menu()->itemClicked(dropdown->menu()->item(row));
    QCoreApplication::processEvents();
}

void saveEditorScreen(QWidget& w, const char* name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(screensDir("filter_editors") + "/" + name + ".png"));
}

}  // namespace

// Choosing a field in the row: what the owner stores and what the row shows afterwards.
TEST(FilterOperation, ChoosingAFieldResetsByKind) {
    const auto text1 = filterField(1, K::string);
    const auto text3 = filterField(3, K::string);
    const auto date2 = filterField(2, K::date);
    const auto flag4 = filterField(4, K::boolean);
    const auto int5 = filterField(5, K::integer);
    const auto select6 = filterField(6, K::select, {"Red", "Green"});
    const auto people9 = filterField(9, K::people);
    const auto tags8 = filterField(8, K::tags);
    // The picks in the cases are positions in this list, not field ids: pick 1 is the date field
    // with id 2, and pick 4 the integer field with id 5.
    const std::vector<BackEndcustomFieldResult> fields{text1, date2,   text3,   flag4,
                                                       int5,  select6, people9, tags8};
    struct Case {
        const char* name;
        BackEndFilterOperation before;
        int pick;
        F op;
        QString v1, v2;
        std::vector<F> offered;
        bool secondInput;
    };
    // Shared by the date and integer cases, which offer the same operators in the same order.
    const std::vector<F> numeric{F::equals, F::notEquals, F::greaterThen, F::smallerThen,
                                 F::between};
    // An operator survives if the new kind offers it: notEquals from text to select, between from
    // date to integer. Otherwise the first one offered is taken, so contains becomes equals for a
    // date, and equals becomes contains for tags. Values survive from text to text only; elsewhere
    // they are emptied, or both set to "false" for a boolean.
    const std::vector<Case> cases{
        {"text contains to date", conditionOf(text1, F::contains, "a", "b"), 1, F::equals, "", "",
         numeric, false},
        {"text to text keeps", conditionOf(text1, F::contains, "a", "b"), 2, F::contains, "a", "b",
         filterOperatorsForCustomFieldType(K::string), false},
        {"to boolean",
         conditionOf(date2, F::greaterThen, "2024-01-01"),
         3,
         F::equals,
         "false",
         "false",
         {F::equals},
         false},
        {"date between to int", conditionOf(date2, F::between, "1", "2"), 4, F::between, "", "",
         numeric, true},
        {"text notEquals to select", conditionOf(text1, F::notEquals, "x"), 5, F::notEquals, "", "",
         filterOperatorsForCustomFieldType(K::select), false},
        {"no field to tags",
         conditionOf(std::nullopt, F::equals, "x"),
         7,
         F::contains,
         "",
         "",
         {F::contains, F::notContains},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case, so the report count starts at zero and no input is left over
        // from the case before.
        RowOwner owner(c.before, fields);
        owner.pickField(c.pick);
        // One pick gives one report: showing the answer in the row must not count as another edit.
        EXPECT_EQ(owner.reports, 1);
        const BackEndFilterOperation& s = owner.stored;
        EXPECT_EQ(s.filterOperator, c.op);
        EXPECT_EQ(s.value1, c.v1);
        EXPECT_EQ(s.value2, c.v2);
        EXPECT_EQ(s.customField, fields[std::size_t(c.pick)]);
        EXPECT_EQ(s.keyName, QString::number(*fields[std::size_t(c.pick)].customFieldId));
        EXPECT_EQ(s.combineOperator, CombineOperartor::orOperator);
        EXPECT_EQ(s.displayValue1, "shown");
        // The row shows the new field, its operators and fresh inputs holding the new values.
        EXPECT_EQ(owner.row->fieldSelect()->selected(), c.pick);
        EXPECT_EQ(owner.operatorLabels(), labelsOf(c.offered));
        // The select holds its operators as int, so the expected one is converted in the same way.
        EXPECT_EQ(owner.row->operatorSelect()->dropdown()->value(), QVariant(int(c.op)));
        ASSERT_TRUE(owner.row->firstInput());
        // An input without a value may hold a null variant; it is compared as the empty text that
        // the condition stores.
        const QVariant held = owner.row->firstInput()->field()->value();
        EXPECT_EQ(held.isNull() ? QString() : held.toString(), c.v1);
        EXPECT_EQ(owner.row->secondInput() != nullptr, c.secondInput);
    }

    // People fields offer no operator: the condition stays, and so does the shown field.
    const auto before = conditionOf(text1, F::contains, "a");
    RowOwner owner(before, fields);
    // Position 6 is the people field. The select already shows the picked entry at this point, so
    // the row has to set it back to field 1 even though nothing was reported.
    owner.pickField(6);
    EXPECT_EQ(owner.reports, 0);
    EXPECT_EQ(owner.row->fieldSelect()->selected(), 0);
    EXPECT_EQ(owner.row->fieldSelect()->field()->valueText(), "Field 1");
}

TEST(FilterOperation, ValueInputsOperatorsCombineAndDelete) {
    const auto text1 = filterField(1, K::string);
    const auto int5 = filterField(5, K::integer);
    RowOwner owner(conditionOf(text1, F::equals, "old"), {text1, int5});

    // Typing reports trimmed text; the input stays the same widget, so typing goes on.
    AutoFormBuilderField* input = owner.row->firstInput();
    QLineEdit* edit = lineEditOf(input);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "old");
    edit->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    // Three keys, whose trimmed texts are "", "x" and "x". The spaces at the ends are what makes
    // the stored value differ from the text in the field.
    QTest::keyClicks(edit, " x ");
    EXPECT_EQ(owner.stored.value1, "x");
    // The same pointer shows that the owner's answers did not build a new input, which would have
    // lost the cursor and the spaces.
    EXPECT_EQ(owner.row->firstInput(), input);
    EXPECT_EQ(edit->text(), " x ");
    // The field holds " x " and now becomes " x y", stored as "x y". Had the trimmed text been
    // written back into the field, the result would be "xy".
    QTest::keyClicks(edit, "y");
    EXPECT_EQ(owner.stored.value1, "x y");

    // The owner resets the value from outside: the input follows.
    owner.row->setCondition(conditionOf(text1, F::equals, "reset"));
    // "reset" differs from the "x y" the input last reported, so the row has built a new input.
    // The pointers input and edit are out of date from here on, hence the fresh lookup.
    ASSERT_TRUE(lineEditOf(owner.row->firstInput()));
    EXPECT_EQ(lineEditOf(owner.row->firstInput())->text(), "reset");

    // To "between" and back: the second input comes and goes, its value stays in the condition.
    owner.row->setCondition(conditionOf(int5, F::equals, "1"));
    // Entry 4 is the last of the five integer operators, "between". The row was given its
    // condition directly, so the owner learns of the integer field only with this report, which
    // carries the complete condition.
    pickInDropdown(owner.row->operatorSelect()->dropdown(), 4);
    EXPECT_EQ(owner.stored.filterOperator, F::between);
    ASSERT_TRUE(owner.row->secondInput());
    QLineEdit* second = lineEditOf(owner.row->secondInput());
    ASSERT_TRUE(second);
    // The condition had no second value, so the input starts empty and the single key is the whole
    // text.
    QTest::keyClicks(second, "9");
    EXPECT_EQ(owner.stored.value2, "9");
    // An edit of the second input starts from the row's current condition and so must not disturb
    // the first value.
    EXPECT_EQ(owner.stored.value1, "1");
    saveEditorScreen(owner.window, "row-between");
    // Entry 2 is greaterThen. The dropdown is looked up again because the pick before gave the
    // select a new one.
    pickInDropdown(owner.row->operatorSelect()->dropdown(), 2);
    EXPECT_EQ(owner.stored.filterOperator, F::greaterThen);
    EXPECT_EQ(owner.row->secondInput(), nullptr);
    // Leaving "between" removes the widget but not its value, so a user who switches back finds
    // the 9 again.
    EXPECT_EQ(owner.stored.value2, "9");

    // The conditions here start with "or", so picking entry 0, "and", is a real change.
    pickInDropdown(owner.row->combineSelect()->dropdown(), 0);
    EXPECT_EQ(owner.stored.combineOperator, CombineOperartor::andOperator);
    EXPECT_EQ(owner.row->combineSelect()->dropdown()->value(),
              QVariant(int(CombineOperartor::andOperator)));

    // The row only reports the wish to be deleted and stays in place, which is why it can still be
    // examined below.
    owner.row->deleteButton()->click();
    EXPECT_EQ(owner.deletes, 1);
    // These controls have no visible label beside them in the row, so a screen reader depends on
    // the names.
    for (QWidget* w : std::initializer_list<QWidget*>{
             owner.row->combineSelect(), owner.row->fieldSelect(), owner.row->operatorSelect(),
             owner.row->deleteButton(), lineEditOf(owner.row->firstInput())})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
}

// A stored value that is no option stays what the input shows, since the condition filters by
// it; a boolean input has no label of its own.
TEST(FilterOperation, SelectShowsItsStoredValueAndBooleanHasNoLabel) {
    const auto select = filterField(7, K::select, {"Red", "Green"});
    struct Case {
        QString stored;
        std::optional<int> shownIndex;
        QStringList choices;
    };
    // "Green" is the second option and keeps index 1. "Blue" is no option, so it is added after
    // the two and selected at index 2. An empty value adds nothing and selects nothing.
    const std::vector<Case> cases{
        {"Green", 1, {"Red", "Green"}},
        {"Blue", 2, {"Red", "Green", "Blue"}},
        {"", std::nullopt, {"Red", "Green"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        RowOwner owner(conditionOf(select, F::equals, c.stored), {select});
        auto* dropdown = owner.row->firstInput()->findChild<CVDropdownButtonFormField*>();
        ASSERT_TRUE(dropdown);
        EXPECT_EQ(dropdown->selectedIndex(), c.shownIndex);
        dropdown->openMenu();
        ASSERT_TRUE(dropdown->menu());
        QStringList shown;
        // Reads the entries' accessible texts in menu order, so the place of an added value is
        // checked along with its presence.
        for (int r = 0; r < dropdown->menu()->count(); ++r)
            shown << dropdown->menu()->item(r)->data(Qt::AccessibleTextRole).toString();
        dropdown->closeMenu();
        EXPECT_EQ(shown, c.choices);
        // Counted after opening and closing the menu: neither building the input with its initial
        // value nor looking at the choices may pass for an edit.
        EXPECT_EQ(owner.reports, 0) << "showing changes nothing";
        if (c.stored == "Blue") {
            saveEditorScreen(owner.window, "row-select-stored-value");
            // Replaces the value that is no option by a regular one; the added entry must not get
            // in the way of the others.
            pickInDropdown(dropdown, 0);
            EXPECT_EQ(owner.stored.value1, "Red");
        }
    }

    const auto flag = filterField(4, K::boolean);
    RowOwner owner(conditionOf(flag, F::equals, "false", "false"), {flag});
    auto* box = owner.row->firstInput()->findChild<QCheckBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->accessibleName().isEmpty());
    // The check box reports a bool, which the row stores as text, so the checked state arrives as
    // "true".
    box->click();
    EXPECT_EQ(owner.stored.value1, "true");
}

TEST(FilterOperation, LibraryChoiceStoresItsIdAndShowsItsTitle) {
    const auto library = filterField(11, K::librarySelection);
    // The second text of each item is the id that gets stored and the fourth is the title that is
    // shown, as the checks below expect.
    const std::vector<LibrarySelectionItem> items{{"t1", "lib-a", "site-1", "Contracts", {}},
                                                  {"t1", "lib-b", "site-1", "Invoices", {}}};
    RowOwner owner(conditionOf(library, F::equals), {library}, false, items);
    auto* dropdown = owner.row->firstInput()->findChild<CVDropdownButtonFormField*>();
    ASSERT_TRUE(dropdown);
    pickInDropdown(dropdown, 1);
    EXPECT_EQ(owner.stored.value1, "lib-b");
    EXPECT_EQ(owner.stored.displayValue1, "Invoices");
    ASSERT_TRUE(owner.row->firstInput()->findChild<CVDropdownButtonFormField*>());
    // The stored id equals what the input last reported, so the owner's answer must leave the
    // second library selected and not clear the choice.
    EXPECT_EQ(owner.row->firstInput()->findChild<CVDropdownButtonFormField*>()->selectedIndex(), 1);
}

TEST(FilterOperation, FirstRowKeepsTheColumnsAligned) {
    const auto text1 = filterField(1, K::string);
    std::vector<BackEndcustomFieldResult> fields;
    // Seven fields, more than the five up to which the menu does without a search field; the
    // second one is a date.
    for (int i = 1; i <= 7; ++i) fields.push_back(filterField(i, i == 2 ? K::date : K::string));
    FakeClock clock;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::vector<FilterOperation*> rows;
    for (int i = 0; i < 3; ++i) {
        FilterOperationOptions o;
        o.customFields = fields;
        o.firstRow = i == 0;
        o.clock = &clock;
        // The middle row filters by the date field, which does not offer contains, so it gets
        // equals. The last row's value holds markup, to be seen as plain characters in the saved
        // picture.
        auto c = conditionOf(fields[std::size_t(i)], i == 1 ? F::equals : F::contains,
                             i == 2 ? "<b>bold</b>" : "Q3");
        // Replaces the text value, which would mean nothing to a date input.
        if (i == 1) c.value1 = "2024-05-01T00:00:00";
        rows.push_back(new FilterOperation(c, o, &window));
        column->addWidget(rows.back());
    }
    column->addStretch(1);
    window.resize(1100, 260);
    window.show();
    QCoreApplication::processEvents();
    // isHidden tells whether the select itself was hidden, whatever the state of the window around
    // it.
    EXPECT_TRUE(rows[0]->combineSelect()->isHidden());
    EXPECT_FALSE(rows[1]->combineSelect()->isHidden());
    // Positions are taken relative to the window, as each row has its own coordinates. If the
    // hidden combine select gave up its place, the first row's field would start further left than
    // this.
    const int x0 = rows[0]->fieldSelect()->mapTo(&window, QPoint()).x();
    for (FilterOperation* r : rows) {
        EXPECT_EQ(r->fieldSelect()->mapTo(&window, QPoint()).x(), x0);
        // The widths are the minimum widths that the row sets for its field and operator selects.
        EXPECT_GE(r->fieldSelect()->width(), 250);
        EXPECT_GE(r->operatorSelect()->width(), 150);
    }
    // More than five fields: the menu searches, and its field takes the focus.
    SearchDropdownMenu* menu = rows[1]->fieldSelect()->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->searchField());
    QCoreApplication::processEvents();
    // Asks for the focus widget within the menu, which does not depend on the test's window being
    // the active one.
    EXPECT_EQ(menu->focusWidget(), menu->searchField());
    menu->close();
    saveEditorScreen(window, "rows");
}

TEST(OrderOperationList, RowsDirectionsAndMoves) {
    // The second entry has a localization key and is titled by its translation; the others show
    // their key names. The third name looks like markup and has to appear literally.
    const std::vector<BackEndOrderOperation> orders{
        {0, "created", false, std::nullopt},
        {1, "name", true, QString("common.name")},
        {2, "<b>size</b>", false, std::nullopt},
    };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* list = new OrderOperationList(orders, &window);
    column->addWidget(list);
    column->addStretch(1);
    window.resize(520, 260);
    window.show();
    // The drags below use the rows' geometry, which is valid only once the window has been laid
    // out.
    QCoreApplication::processEvents();

    ASSERT_EQ(list->rows().size(), 3);
    const QStringList titles{"created", corvanta::tr("common.name"), "<b>size</b>"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->positionLabel(i)->text(), QString::number(i + 1));
        EXPECT_EQ(list->titleLabel(i)->text(), titles[i]);
        EXPECT_EQ(list->titleLabel(i)->textFormat(), Qt::PlainText);
        // The same fixed width in each row keeps the titles aligned.
        EXPECT_EQ(list->directionSelect(i)->width(), 100);
        EXPECT_EQ(list->directionSelect(i)->dropdown()->value(), QVariant(orders[i].desc));
        EXPECT_FALSE(list->dragHandle(i)->accessibleName().isEmpty());
    }
    saveEditorScreen(window, "sort-keys");

    std::vector<BackEndOrderOperation> changed;
    QObject::connect(list, &OrderOperationList::changed, list,
                     [&](const BackEndOrderOperation& o) { changed.push_back(o); });
    // Entry 1 is descending and entry 0 ascending, so both picks reverse what the row started
    // with. Nobody calls setOrders here, so the list's own entries stay as they were.
    pickInDropdown(list->directionSelect(0)->dropdown(), 1);
    pickInDropdown(list->directionSelect(1)->dropdown(), 0);
    ASSERT_EQ(changed.size(), 2u);
    // Compares whole entries: apart from the direction, a report must carry everything the row was
    // built from.
    EXPECT_EQ(changed[0], (BackEndOrderOperation{0, "created", true, std::nullopt}));
    EXPECT_EQ(changed[1], (BackEndOrderOperation{1, "name", false, QString("common.name")}));

    // Dragging the handle of a row and dropping it over another row's upper or lower half.
    std::vector<std::pair<int, int>> moves;
    QObject::connect(list, &OrderOperationList::reordered, list,
                     [&](int from, int to) { moves.emplace_back(from, to); });
    struct Drag {
        int from;
        int overRow;
        bool lowerHalf;
        std::optional<std::pair<int, int>> reported;
    };
    // The reported target is the gap the row is dropped into: the row under the pointer, plus one
    // for its lower half. Over row 2, lower half, that is gap 3. The gaps just above and below the
    // dragged row leave it in place and report nothing, so for row 1 both "over 1, upper half" and
    // "over 0, lower half" give gap 1 and no move.
    const std::vector<Drag> drags{
        {0, 2, true, std::pair{0, 3}},   // to the end: one more than the final place
        {0, 1, true, std::pair{0, 2}},   // one down
        {2, 0, false, std::pair{2, 0}},  // to the top
        {1, 1, false, std::nullopt},     // dropped where it was
        {1, 0, true, std::nullopt},      // just below the row above: still its place
    };
    // The moves are recorded but not applied, so each drag starts from the same order and the
    // cases do not depend on one another.
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.from * 10 + d.overRow);
        moves.clear();
        QWidget* handle = list->dragHandle(d.from);
        const QRect target = list->rows()[d.overRow]->geometry();
        // Aims two pixels inside the row's edge, clearly within the wanted half and not on the
        // border to the next row.
        const QPointF at = pressAndMoveTo(
            handle, list,
            QPoint(target.center().x(), d.lowerHalf ? target.bottom() - 2 : target.top() + 2));
        // The mark shows while the button is held and disappears on release, also when the drop
        // moves nothing.
        EXPECT_FALSE(list->findChild<QWidget*>("orderDropMark")->isHidden());
        releaseAt(handle, at);
        EXPECT_TRUE(list->findChild<QWidget*>("orderDropMark")->isHidden());
        if (d.reported)
            EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{*d.reported}));
        else
            EXPECT_TRUE(moves.empty());
    }

    // The keyboard moves a row by one place, in the same convention.
    moves.clear();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    // Sent straight to the handle, so the test does not depend on keyboard focus.
    QApplication::sendEvent(list->dragHandle(0), &down);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(list->dragHandle(0), &up);
    QApplication::sendEvent(list->dragHandle(2), &down);
    QApplication::sendEvent(list->dragHandle(2), &up);
    // Four keys but two moves: row 0 cannot go up and row 2 cannot go down. Down from row 0 is
    // reported as 2, one more than its final position, while up from row 2 is reported as 1, its
    // final position.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
}

TEST(OrderOperationList, TheOwnerAppliesReportedMoves) {
    struct Case {
        int from, to;
        std::vector<QString> after;
    };
    const std::vector<QString> start{"a", "b", "c", "d"};
    // The target is counted before the entry is taken out: moving "a" from 0 to 2 puts it in front
    // of "c" and gives b, a, c, d. Targets 1 and 2 both leave entry 1 in place. For four entries a
    // source must lie in 0 to 3 and a target in 0 to 4; anything else leaves the list unchanged.
    const std::vector<Case> cases{
        {0, 4, {"b", "c", "d", "a"}},
        {0, 2, {"b", "a", "c", "d"}},
        {3, 0, {"d", "a", "b", "c"}},
        {2, 1, {"a", "c", "b", "d"}},
        {1, 1, start},
        {1, 2, start},
        {-1, 0, start},
        {0, 5, start},
        {4, 0, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        // A fresh copy for each case, as applyReorder changes the list in place.
        std::vector<QString> list = start;
        applyReorder(list, c.from, c.to);
        EXPECT_EQ(list, c.after);
    }

    // Reported moves applied by the owner renumber the rows.
    std::vector<BackEndOrderOperation> orders{{0, "a", false, std::nullopt},
                                              {0, "b", false, std::nullopt},
                                              {0, "c", false, std::nullopt}};
    // The list is not shown in this test: moving by keyboard needs no geometry.
    OrderOperationList list(orders);
    // Applies the move and hands the new order back inside the signal, so the rows, with the
    // handle that received the key, are replaced while the key is still being handled.
    QObject::connect(&list, &OrderOperationList::reordered, &list, [&](int from, int to) {
        applyReorder(orders, from, to);
        list.setOrders(orders);
    });
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(list.dragHandle(0), &down);
    // The rows are fetched again, since those from before the move are discarded. The count shows
    // that no old row is left in the list.
    ASSERT_EQ(list.rows().size(), 3);
    EXPECT_EQ(list.titleLabel(0)->text(), "b");
    EXPECT_EQ(list.titleLabel(1)->text(), "a");
    // All three entries were created with 0 as their first member, so the 2 can only come from the
    // row's place in the list.
    EXPECT_EQ(list.positionLabel(1)->text(), "2");
}
