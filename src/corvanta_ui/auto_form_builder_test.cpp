/*
 * Checks the custom-field rows of a form by building them against a real CVForm and driving them
 * with key clicks, clicks and form calls, then comparing what the row reports with what the form
 * holds. Those two can differ: the callback in the settings gets the value of an edit, while the
 * form keeps the stored text until then. Slow lookups are gated by timers and waited for through
 * the event loop, so the tests decide which answer lands first. The last test runs cases on a long
 * scrolling form, where reading a row through most of its getters builds it, so the order of the
 * checks matters.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/autocomplete.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "corvanta_ui/form_fields.h"
#include "corvanta_ui/token_controllers.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

TEST(AutoFormFieldKinds, NumbersPatternsAndSavedKeys) {
    EXPECT_EQ(autoFormFieldTypeOf(0), AutoFormFieldType::string);
    EXPECT_EQ(autoFormFieldTypeOf(10), AutoFormFieldType::people);
    // 10 is the highest number naming a kind, so 11 and -1 probe just past both ends of the range.
    EXPECT_EQ(autoFormFieldTypeOf(11), std::nullopt);
    EXPECT_EQ(autoFormFieldTypeOf(-1), std::nullopt);
    EXPECT_EQ(autoFormDatePattern(AutoFormFieldType::date, {}), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(autoFormDatePattern(AutoFormFieldType::dateTime, {}),
              QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(autoFormDatePattern(AutoFormFieldType::time, {}), QStringLiteral("HH:mm"));
    EXPECT_EQ(autoFormDatePattern(AutoFormFieldType::date, QStringLiteral("yyyy")),
              QStringLiteral("yyyy"));
    // Only "cf_" followed by a number counts: "cf", "cf_x" and "name" drop out without an error.
    // The boolean under "cf_7" comes back as the text "true", and the map orders by id, so 7
    // stands before 42.
    const std::map<int, QString> saved =
        customFieldValues({{QStringLiteral("cf_42"), QStringLiteral("x")},
                           {QStringLiteral("cf_7"), true},
                           {QStringLiteral("cf"), QStringLiteral("default")},
                           {QStringLiteral("cf_x"), 1},
                           {QStringLiteral("name"), QStringLiteral("n")}});
    EXPECT_EQ(saved,
              (std::map<int, QString>{{7, QStringLiteral("true")}, {42, QStringLiteral("x")}}));
}

// Every kind keeps its stored text as the form's value until the user edits it, so a form that
// saves its fields unedited writes back exactly what was stored; texts the control cannot show
// are marked.
TEST(AutoFormBuilderField, StoredTextStaysTheValueUntilEdited) {
    struct Case {
        AutoFormFieldType type;
        QVariant stored;
        // Whether the control is expected to mark the stored text as one it cannot show; the
        // form's value must equal the text in either case.
        bool unreadable;
    };
    // The pairs show where reading stops: "true" is read but "True" is not, a select text has to
    // match one of the options given below, and a date needs a form the control can parse.
    const std::vector<Case> cases{
        {AutoFormFieldType::string, QStringLiteral("ACME"), false},
        {AutoFormFieldType::boolean, QStringLiteral("True"), true},
        {AutoFormFieldType::boolean, QStringLiteral("true"), false},
        {AutoFormFieldType::integer, QStringLiteral("1,200"), false},
        {AutoFormFieldType::doubleNumber, QStringLiteral("1.234,50"), false},
        {AutoFormFieldType::date, QStringLiteral("2024-05-17 00:00:00.000"), false},
        {AutoFormFieldType::date, QStringLiteral("17th of May"), true},
        {AutoFormFieldType::dateTime, QStringLiteral("2024-05-17T08:00:00Z"), false},
        {AutoFormFieldType::time, QStringLiteral("0001-01-01 14:30:00.000"), false},
        {AutoFormFieldType::select, QStringLiteral("Open"), false},
        {AutoFormFieldType::select, QStringLiteral("Retired option"), true},
        {AutoFormFieldType::tags, QStringLiteral("e-mail,a"), false},
        {AutoFormFieldType::librarySelection, QStringLiteral("lib-1"), false},
        {AutoFormFieldType::people, QStringLiteral("a@x.test,b@x.test"), false},
    };
    test::FakeClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " as kind " + std::to_string(int(c.type)));
        // The form is declared first so that it is destroyed last, after the window and the row.
        // The row is a child of the window but lives on the stack; being destroyed earlier, it
        // leaves the window's children and is not deleted twice.
        CVForm form;
        QWidget window;
        AutoFormBuilderSettings s;
        s.type = c.type;
        s.name = QStringLiteral("cf_1");
        s.label = QStringLiteral("Field");
        s.initialValue = c.stored;
        s.dropdownItems = {{QStringLiteral("Open"), QStringLiteral("#ff0000"), 0, 1,
                            QStringLiteral("Not yet done")},
                           {QStringLiteral("Closed"), std::nullopt, 1, 2, std::nullopt}};
        s.libraryItems = {{QStringLiteral("t1"), QStringLiteral("lib-1"), QStringLiteral("d1"),
                           QStringLiteral("Finance"), std::nullopt}};
        AutoFormBuilderField field(&form, s, &window, &clock);
        EXPECT_EQ(field.storedValueUnreadable(), c.unreadable);
        // Fails only when the input has neither an accessible name of its own nor any child widget
        // that could carry one.
        EXPECT_FALSE(field.input()->accessibleName().isEmpty() &&
                     field.input()->findChildren<QWidget*>().isEmpty());
        // value() is read after save(); nothing has been edited, so the save must hand back the
        // stored text and not the control's own rendering of it, for instance "1,200" with its
        // comma.
        form.save();
        // The id 1 comes from the name "cf_1"; at() throws if the key is missing, so a row that
        // lost its value fails here too.
        EXPECT_EQ(customFieldValues(form.value()).at(1), c.stored.toString());
    }
}

TEST(AutoFormBuilderField, EditsReportByKind) {
    test::FakeClock clock;
    QWidget window;
    window.resize(500, 400);
    window.show();
    CVForm form;
    QList<QVariant> reports;
    // Builds a required row of the given kind, named after the kind's number so that two kinds
    // never share a name in the form. The window owns the row, and all rows write to the same
    // report list, which is why the list is cleared between the steps.
    auto make = [&](AutoFormFieldType type, QVariant stored) {
        AutoFormBuilderSettings s;
        s.type = type;
        s.name = QStringLiteral("cf_%1").arg(int(type));
        s.initialValue = std::move(stored);
        s.onChanged = [&](const QVariant& v) { reports << v; };
        s.required = true;
        return new AutoFormBuilderField(&form, s, &window, &clock);
    };
    // Whole numbers: the minus moves to the front, other characters are dropped.
    auto* whole = make(AutoFormFieldType::integer, QVariant());
    auto* wholeEdit = whole->input()->findChild<QLineEdit*>();
    // Traced by key: "1", then "-1", "-12", still "-12" at the second minus, and "-123". A
    // repeated minus neither doubles the sign nor takes it away.
    QTest::keyClicks(wholeEdit, QStringLiteral("1-2-3"));
    EXPECT_EQ(wholeEdit->text(), QStringLiteral("-123"));
    QTest::keyClicks(wholeEdit, QStringLiteral("a"));
    // The dropped letter must not leave a different text as the last report.
    EXPECT_EQ(reports.last(), QStringLiteral("-123"));

    // The check box reports "true"/"false", and "null" when reset to no value.
    reports.clear();
    auto* flag = make(AutoFormFieldType::boolean, QStringLiteral("True"));
    auto* box = flag->input()->findChild<QCheckBox*>();
    EXPECT_FALSE(box->isChecked());
    box->click();
    // Compares the whole list, which was cleared before the row was made, so it also proves that
    // building a row with the unreadable "True" reports nothing.
    EXPECT_EQ(reports, QList<QVariant>{QStringLiteral("true")});
    // A value set through the form, not by the user, is reported as well.
    form.setFieldValue(flag->field()->name(), QVariant());
    EXPECT_EQ(reports.last(), QStringLiteral("null"));
    EXPECT_TRUE(flag->field()->validate());  // never invalid

    // A date field offers the clear button once it holds a date; pressing it reports the empty
    // text, then the caller's reset empties it.
    reports.clear();
    bool cleared = false;
    AutoFormBuilderSettings ds;
    ds.type = AutoFormFieldType::date;
    ds.name = QStringLiteral("cf_9");
    // This stored text gives the control no date to hold, so the clear button starts out hidden.
    ds.initialValue = QStringLiteral("[TODAY]");
    ds.onChanged = [&](const QVariant& v) { reports << v; };
    // The button does not empty the row by itself; the value goes only because this callback sets
    // it to none in the form.
    ds.onClear = [&] {
        cleared = true;
        form.setFieldValue(QStringLiteral("cf_9"), QVariant());
    };
    auto* date = new AutoFormBuilderField(&form, ds, &window, &clock);
    ASSERT_TRUE(date->clearButton());
    EXPECT_TRUE(date->clearButton()->isHidden());
    auto* dateEdit = date->input()->findChild<DateTextField*>()->edit();
    dateEdit->setFocus();
    // Only digits are typed; the dots come from the default pattern dd.MM.yyyy. The report uses
    // the storage form instead, so 17.05.2024 arrives as "2024-05-17 00:00:00.000".
    QTest::keyClicks(dateEdit, QStringLiteral("17052024"));
    EXPECT_EQ(dateEdit->text(), QStringLiteral("17.05.2024"));
    EXPECT_EQ(reports.last(), QStringLiteral("2024-05-17 00:00:00.000"));
    EXPECT_FALSE(date->clearButton()->isHidden());
    reports.clear();
    date->clearButton()->click();
    // Looks at the first report because the reset inside onClear goes through the form and may add
    // reports of its own after it.
    EXPECT_EQ(reports.first(), QString());
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(date->clearButton()->isHidden());

    // Required: an empty or blank text is missing.
    auto* text = make(AutoFormFieldType::string, QStringLiteral("   "));
    EXPECT_FALSE(text->field()->validate());
    EXPECT_FALSE(text->clearButton());  // not offered for text unless asked

    // The info mark shows outside text literally, and not at all when empty.
    AutoFormBuilderSettings is;
    is.name = QStringLiteral("cf_11");
    is.info = QStringLiteral("<b>x</b>");
    AutoFormBuilderField withInfo(&form, is, &window, &clock);
    ASSERT_TRUE(withInfo.infoMark());
    // Qt shows a tool tip that looks like markup as rich text, so the outside text has to be
    // escaped or the tags would be rendered instead of shown.
    EXPECT_TRUE(withInfo.infoMark()->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // The row took its own copy of the settings, so changing them here for the next row leaves the
    // first one as it is.
    is.name = QStringLiteral("cf_12");
    is.info = QString();
    AutoFormBuilderField noInfo(&form, is, &window, &clock);
    EXPECT_FALSE(noInfo.infoMark());
}

// A tag suggestion replaces the fragment at the caret by its token; a tag already present leaves
// the text as it is.
TEST(AutoFormBuilderField, TagSuggestionsReplaceTheFragment) {
    struct Case {
        QString typed;
        QString text;
        // The last report expected after the suggestion is taken; empty means that reports and
        // caret are not checked for the case.
        QString reported;
    };
    // The stored "a" shows as the token "<a>". Typing "inv" and taking the suggestion gives
    // "<a><invoice>", reported as "a,invoice"; typing "a" offers a tag already there, so the text
    // stays "<a>a".
    for (const Case& c :
         {Case{QStringLiteral("inv"), QStringLiteral("<a><invoice>"), QStringLiteral("a,invoice")},
          Case{QStringLiteral("a"), QStringLiteral("<a>a"), QString()}}) {
        SCOPED_TRACE(c.typed.toStdString());
        test::FakeClock clock;
        QWidget window;
        window.resize(500, 300);
        CVForm form;
        QList<QVariant> reports;
        QStringList asked;
        AutoFormBuilderSettings s;
        s.type = AutoFormFieldType::tags;
        s.name = QStringLiteral("cf_8");
        s.initialValue = QStringLiteral("a");
        s.onChanged = [&](const QVariant& v) { reports << v; };
        // Never awaits anything, so the answer is ready as soon as the call returns; the fragments
        // asked for are recorded to check what the row sends.
        s.suggestionsCallback =
            [&](QString fragment) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
            asked << fragment;
            std::vector<BackEndTagSuggestion> found;
            if (fragment == QStringLiteral("inv"))
                found.push_back({QStringLiteral("invoice"), {}, {}});
            if (fragment == QStringLiteral("a")) found.push_back({QStringLiteral("a"), {}, {}});
            co_return found;
        };
        AutoFormBuilderField field(&form, s, &window, &clock);
        window.show();
        // Keyboard focus is only held in the active window, and the focus check after the choice
        // depends on it.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(field.tagSuggestions());
        auto* edit = field.input()->findChild<TokenTextField*>();
        edit->setFocus();
        // The caret goes behind the existing token, so that the typed letters form a fragment of
        // their own.
        edit->setCursorPosition(int(edit->text().size()));
        QTest::keyClicks(edit, c.typed);
        ASSERT_TRUE(test::waitUntil([&] { return field.tagSuggestions()->panelShown(); }, 2000));
        // The lookup gets just the fragment, such as "inv", and not the tag in front of it.
        EXPECT_EQ(asked.last(), c.typed);
        // Drops what the typing itself may have reported, so the last entry can only come from
        // taking the suggestion.
        reports.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        // For the tags kind the input is the form field itself, not a wrapper around it, and both
        // casts rely on that.
        EXPECT_EQ(static_cast<TagsEditingController&>(
                      static_cast<CVFormTagsField*>(field.input())->controller())
                      .text(),
                  c.text);
        EXPECT_TRUE(edit->hasFocus());
        if (!c.reported.isEmpty()) {
            // The caret must land behind the new token: "<a><invoice>" has 12 characters, so
            // position 12, ready for the next tag.
            EXPECT_EQ(edit->cursorPosition(), int(c.text.size()));
            ASSERT_FALSE(reports.isEmpty());
            EXPECT_EQ(reports.last(), c.reported);
        }
    }
}

// A value set from outside replaces the select's drop-down at once: no second one stays in
// sight until the event loop deletes the old one.
TEST(AutoFormBuilderField, APatchedSelectShowsOneDropdown) {
    QWidget window;
    window.resize(400, 200);
    CVForm form;
    AutoFormBuilderSettings s;
    s.type = AutoFormFieldType::select;
    s.name = QStringLiteral("cf_7");
    s.initialValue = QStringLiteral("Open");
    s.dropdownItems = {{QStringLiteral("Open"), std::nullopt, 0, 1, std::nullopt},
                       {QStringLiteral("Closed"), std::nullopt, 1, 2, std::nullopt}};
    auto* field = new AutoFormBuilderField(&form, s, &window);
    window.show();
    // Counts the visible drop-downs and not the existing ones, since a replaced one can remain a
    // child of the row until its deferred deletion runs.
    const auto shown = [field] {
        int count = 0;
        for (auto* d : field->findChildren<CVDropdownButtonFormField*>())
            if (d->isVisible()) ++count;
        return count;
    };
    EXPECT_EQ(shown(), 1);
    form.patchValue({{QStringLiteral("cf_7"), QStringLiteral("Closed")}});
    // The new one shows with the next pass of the event loop; the old one's deletion may wait
    // longer (a patch from within a nested loop, a dialog's or a menu's).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(shown(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stops the test when no drop-down is left, because the next check uses the found pointer
    // without testing it.
    ASSERT_EQ(shown(), 1);
    EXPECT_EQ(field->findChild<CVDropdownButtonFormField*>()->selectedIndex(),
              std::optional<int>(1));
}

// Only the newest library choice acts; a failed lookup still reports the chosen library.
TEST(AutoFormBuilderField, LibraryChoiceNewestWinsAndFailuresReport) {
    // Each timer is the gate of one lookup: the lookup for "lib-1" waits for the first, that for
    // "lib-2" for the second, so starting a timer releases exactly that answer.
    QTimer first, second;
    first.setSingleShot(true);
    second.setSingleShot(true);
    QList<QVariant> reports;
    std::vector<BackEndTagSuggestion> mapped;
    CVForm form;
    AutoFormBuilderSettings s;
    s.type = AutoFormFieldType::librarySelection;
    s.name = QStringLiteral("cf_3");
    s.onChanged = [&](const QVariant& v) { reports << v; };
    s.onSuggestionSelected = [&](const BackEndTagSuggestion& x) { mapped.push_back(x); };
    s.suggestionsCallback = [&](QString id) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
        const bool broken = id == QStringLiteral("broken");
        // The exception is kept in the task and thrown again where the row awaits it, which makes
        // this a failed lookup and not a failed call.
        if (broken) throw std::runtime_error("offline");
        QTimer* gate = id == QStringLiteral("lib-1") ? &first : &second;
        co_await qCoro(gate, &QTimer::timeout);
        std::vector<BackEndTagSuggestion> found{
            {QStringLiteral("v"), 5, QStringLiteral("mapped-") + id}};
        co_return found;
    };
    AutoFormBuilderField field(&form, s);
    const LibrarySelectionItem one{
        QStringLiteral("t1"), QStringLiteral("lib-1"), {}, QStringLiteral("One"), {}};
    const LibrarySelectionItem two{
        QStringLiteral("t1"), QStringLiteral("lib-2"), {}, QStringLiteral("Two"), {}};
    // No timer runs yet, so both lookups are pending at their gates when the second choice
    // replaces the first.
    auto a = field.chooseLibrary(one);
    auto b = field.chooseLibrary(two);
    second.start(0);  // the newer answer lands first
    ASSERT_TRUE(test::waitUntil([&] { return reports.size() == 1; }));
    first.start(0);
    // The condition never holds, so this just runs the event loop for 30 ms and gives the outdated
    // answer its chance to arrive; the result is ignored because timing out is expected.
    test::waitUntil([] { return false; }, 30);
    ASSERT_EQ(reports.size(), 1);
    // The report carries the whole item, not its id; reading it back from the variant relies on
    // the metatype declared in the header.
    EXPECT_EQ(reports.first().value<LibrarySelectionItem>(), two);
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped.front().mappedValue, QStringLiteral("mapped-lib-2"));

    const LibrarySelectionItem broken{
        QStringLiteral("t1"), QStringLiteral("broken"), {}, QStringLiteral("B"), {}};
    test::runTask(field.chooseLibrary(broken));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.last().value<LibrarySelectionItem>(), broken);
    // Still one: a failed lookup has no suggestion to pass on, so only the item was reported.
    EXPECT_EQ(mapped.size(), 1u);
}

// The program's library choice replaces the kit's list while its hook lives: it gets the field's
// connection, choices and start value, and a choice it reports becomes the form's value and runs
// the same report and mapping as the kit's own list.
TEST(AutoFormBuilderField, TheProgramsLibraryChoiceIsUsedWhileItsHookLives) {
    const LibrarySelectionItem one{
        QStringLiteral("t1"), QStringLiteral("lib-1"), {}, QStringLiteral("One"), {}};
    // Keeps a copy of the arguments of each call, including onChanged, through which the test
    // later plays the part of the control.
    std::vector<AutoFormLibraryFieldArgs> built;
    // On the heap so that it can be deleted in the middle of the test, before the second row is
    // built.
    auto* hook = new AutoFormLibraryFieldHook(
        [&](const AutoFormLibraryFieldArgs& args, QWidget* parent) -> QWidget* {
            built.push_back(args);
            auto* control = new QWidget(parent);
            control->setObjectName(QStringLiteral("programsLibraryChoice"));
            return control;
        });
    CVForm form;
    QList<QVariant> reports;
    std::vector<BackEndTagSuggestion> mapped;
    AutoFormBuilderSettings s;
    s.type = AutoFormFieldType::librarySelection;
    s.name = QStringLiteral("cf_9");
    s.label = QStringLiteral("Library");
    s.initialValue = QStringLiteral("lib-0");
    s.required = true;
    // With this mode, setting an empty value below brings up the error without a call of
    // validate().
    s.autovalidateMode = AutovalidateMode::always;
    // The connection handed to the control is taken from the custom field, not from a setting of
    // its own.
    s.customField = BackEndcustomFieldResult{};
    s.customField->tenantId = QStringLiteral("t1");
    s.additionalTenantIds = {QStringLiteral("t2")};
    s.onChanged = [&](const QVariant& v) { reports << v; };
    s.onSuggestionSelected = [&](const BackEndTagSuggestion& x) { mapped.push_back(x); };
    s.suggestionsCallback = [](QString id) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
        co_return std::vector<BackEndTagSuggestion>{
            {QStringLiteral("v"), 5, QStringLiteral("mapped-") + id}};
    };
    {
        AutoFormBuilderField field(&form, s);
        ASSERT_EQ(built.size(), 1u);
        EXPECT_TRUE(field.input()->findChild<QWidget*>("programsLibraryChoice"));
        EXPECT_EQ(built[0].tenantId, QStringLiteral("t1"));
        EXPECT_EQ(built[0].additionalTenantIds, QStringList{QStringLiteral("t2")});
        EXPECT_EQ(built[0].initialValue, std::optional<QString>(QStringLiteral("lib-0")));
        EXPECT_FALSE(built[0].items.has_value()) << "no choices given: the control loads them";
        EXPECT_TRUE(built[0].enabled);
        EXPECT_EQ(field.field()->value().toString(), QStringLiteral("lib-0"));

        built[0].onChanged(std::nullopt);  // an initial value that matches nothing
        // None is passed over without a report, so a control that cannot find "lib-0" among its
        // choices does not look like a user's edit.
        EXPECT_TRUE(reports.isEmpty());
        built[0].onChanged(one);
        // The report follows the lookup of the mapped suggestion, which is a coroutine, so it is
        // waited for and not expected at once.
        ASSERT_TRUE(test::waitUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports.first().value<LibrarySelectionItem>(), one);
        // The form stores the item's id as text, while the callback got the item itself.
        EXPECT_EQ(field.field()->value().toString(), QStringLiteral("lib-1"));
        ASSERT_EQ(mapped.size(), 1u);
        EXPECT_EQ(mapped.front().mappedValue, QStringLiteral("mapped-lib-1"));

        // The form's error shows under the control.
        field.field()->rules = {requiredRule(QStringLiteral("Choose a library"))};
        field.field()->setValue(QVariant());
        auto* error = field.input()->findChild<QLabel*>("autoFormLibraryError");
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->isHidden());
        EXPECT_EQ(error->accessibleName(), QStringLiteral("Choose a library"));
    }
    // The first row is already gone at the end of its block, so the name "cf_9" is free again for
    // the row built without the hook.
    delete hook;
    AutoFormBuilderField plain(&form, s);
    EXPECT_EQ(built.size(), 1u) << "without the hook the kit's own list shows";
    EXPECT_FALSE(plain.input()->findChild<QWidget*>("programsLibraryChoice"));
}

// A long form builds its first rows at once and the rest later; what the user types, the
// callers patch and the form checks must not depend on whether a row is built yet.
struct LazyAutoForm {
    // Large enough that the rows from 100 on, which the cases use, are still unbuilt after
    // construction.
    static constexpr int kRows = 120;
    // Declared before the window and so destroyed after it: the rows, which belong to the window,
    // go while their form still lives.
    CVForm form;
    QWidget window;
    QScrollArea* area = nullptr;
    // Not owning: the column widget owns the rows, so a row deleted in a case leaves a dangling
    // pointer here that must not be used again.
    std::vector<AutoFormBuilderField*> rows;

    LazyAutoForm() {
        window.resize(400, 300);
        auto* outer = new QVBoxLayout(&window);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        outer->addWidget(area);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        for (int i = 0; i < kRows; ++i) {
            AutoFormBuilderSettings s;
            s.name = QStringLiteral("cf_%1").arg(i);
            s.label = QStringLiteral("Field %1").arg(i);
            // Row 115 is required and empty; the others hold a value.
            if (i != 115) s.initialValue = QStringLiteral("v%1").arg(i);
            s.required = i == 115;
            rows.push_back(new AutoFormBuilderField(&form, s));
            layout->addWidget(rows.back());
        }
        // Set once the column has its layout and rows, as a scroll area expects of its widget.
        area->setWidget(column);
    }
    // Going through input() builds the row, so a check that a row is unbuilt has to come before
    // this call.
    QLineEdit* edit(int row) { return rows[row]->input()->findChild<QLineEdit*>(); }
    // Accepts null, since there may be no focus widget at all.
    bool inRow(QWidget* w, int row) { return w && (w == rows[row] || rows[row]->isAncestorOf(w)); }
};

TEST(AutoFormBuilderField, LateRowsBuildWithoutLosingValuesOrOrder) {
    struct Case {
        const char* what;
        // Whether the window is shown before the case runs; without painting, the remaining rows
        // are not built in the background.
        bool shown;
        std::function<void(LazyAutoForm&)> run;
    };
    const std::vector<Case> cases{
        {"a value typed in a late row survives the rest of the form building", true,
         [](LazyAutoForm& f) {
             // A row standing in takes the height of a built row of its kind.
             EXPECT_EQ(f.rows[100]->height(), f.rows[0]->height());
             f.area->ensureWidgetVisible(f.rows[100]);
             ASSERT_TRUE(test::waitUntil([&] { return f.rows[100]->isBuilt(); }));
             QTest::keyClicks(f.edit(100), QStringLiteral("!"));
             // Scrolls away from the edited row, so that the other rows are built by the later
             // turns of the event loop and not by being painted.
             f.area->ensureWidgetVisible(f.rows[0]);
             ASSERT_TRUE(test::waitUntil([&] {
                 return std::all_of(f.rows.begin(), f.rows.end(),
                                    [](auto* r) { return r->isBuilt(); });
             }));
             f.form.save();
             EXPECT_EQ(f.form.value().value(QStringLiteral("cf_100")), QStringLiteral("v100!"));
             EXPECT_EQ(f.edit(100)->text(), QStringLiteral("v100!"));
         }},
        {"the required check and the form's value see an unbuilt row", false,
         [](LazyAutoForm& f) {
             const QVariantMap value = f.form.instantValue();
             // All 120 rows count, including the empty row 115, and reading the values builds none
             // of them.
             EXPECT_EQ(value.size(), LazyAutoForm::kRows);
             EXPECT_EQ(value.value(QStringLiteral("cf_114")), QStringLiteral("v114"));
             EXPECT_FALSE(f.rows[115]->isBuilt());
             EXPECT_FALSE(f.form.validate());
             // Checked before field() is called, which would build the row itself; here it has to
             // be the failed validation that built it, so that there is a control to show the
             // error.
             ASSERT_TRUE(f.rows[115]->isBuilt());
             EXPECT_TRUE(f.rows[115]->field()->hasError());
             EXPECT_FALSE(f.rows[114]->field()->hasError());
         }},
        {"Tab goes from the last built row into the next one and back", true,
         [](LazyAutoForm& f) {
             // Rows build from the top, so the count less one is the index of the last built row:
             // 20 built rows would give 19.
             const int last = int(std::count_if(f.rows.begin(), f.rows.end(),
                                                [](auto* r) { return r->isBuilt(); })) -
                              1;
             ASSERT_LT(last + 1, LazyAutoForm::kRows);
             ASSERT_FALSE(f.rows[last + 1]->isBuilt());
             f.window.activateWindow();
             f.edit(last)->setFocus(Qt::TabFocusReason);
             // The key is delivered directly, with no pass of the event loop, so the next row can
             // only have been built by the focus reaching it.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             EXPECT_TRUE(f.rows[last + 1]->isBuilt());
             EXPECT_TRUE(f.inRow(QApplication::focusWidget(), last + 1));
             EXPECT_EQ(f.edit(last + 1)->accessibleName(),
                       QStringLiteral("Field %1").arg(last + 1));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
             EXPECT_TRUE(f.inRow(QApplication::focusWidget(), last));
             // The row after the one built on the way comes next, not the end of the window.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             EXPECT_TRUE(f.inRow(QApplication::focusWidget(), last + 2));
         }},
        {"a value set before the row is built shows when it is built", false,
         [](LazyAutoForm& f) {
             // Lands in the field that stands in for the row, so the form has the new value
             // although there is no control yet.
             f.form.patchValue({{QStringLiteral("cf_105"), QStringLiteral("patched")}});
             EXPECT_FALSE(f.rows[105]->isBuilt());
             EXPECT_EQ(f.form.instantValue().value(QStringLiteral("cf_105")),
                       QStringLiteral("patched"));
             // Reading the edit builds the row, which has to take over the patched value and not
             // the "v105" from its settings.
             EXPECT_EQ(f.edit(105)->text(), QStringLiteral("patched"));
             EXPECT_EQ(f.form.field(QStringLiteral("cf_105")), f.rows[105]->field());
             f.form.reset();
             // The patch did not become the initial value: a reset after the late build still
             // returns to "v105".
             EXPECT_EQ(f.edit(105)->text(), QStringLiteral("v105"));
         }},
        {"a row put in place of an unbuilt one of the same name is the one that builds", false,
         [](LazyAutoForm& f) {
             AutoFormBuilderSettings s;
             s.name = QStringLiteral("cf_110");
             s.initialValue = QStringLiteral("new");
             // For a moment two rows share the name. Deleting the old one afterwards must not take
             // the new one's field out of the form.
             auto* again = new AutoFormBuilderField(&f.form, s, f.rows[110]->parentWidget());
             delete f.rows[110];
             EXPECT_FALSE(again->isBuilt());
             EXPECT_EQ(f.form.instantValue().value(QStringLiteral("cf_110")),
                       QStringLiteral("new"));
             CVFormField* looked = f.form.field(QStringLiteral("cf_110"));
             EXPECT_TRUE(again->isBuilt());
             EXPECT_EQ(looked, again->field());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a form of its own, because built rows, patches and deletions would carry
        // over.
        LazyAutoForm f;
        EXPECT_TRUE(f.rows.front()->isBuilt());
        EXPECT_FALSE(f.rows.back()->isBuilt());
        if (c.shown) {
            f.window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        }
        c.run(f);
    }
}

}  // namespace
}  // namespace corvanta
