/*
 * Builds the tags, e-mail, date and number fields on a CVForm, drives them with simulated keys,
 * clicks and focus changes, and compares what the user sees with what the form holds. The two may
 * differ on purpose: an unedited field shows a cleaned or formatted text while the form keeps the
 * stored one. The tests read `instantValue()` straight after an edit or patch, and `value()` after
 * `save()`. Patches and resets travel the other way, from the form into the field. The people
 * field gets its time, search and photos from the test, so its delayed steps run when the test
 * says so.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/form_fields.h"
#include "corvanta_ui/token_controllers.h"
#include "support/fake_clock.h"
#include "support/fake_user_photos.h"
#include "support/test_support.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// An untouched form saves every stored text as it was, readable or not.
TEST(FormFields, UntouchedFormSavesStoredTextsUnchanged) {
    // `stored` repeats the text that `build` hands to the field, so a change to one must be made
    // in the other too.
    struct Case {
        const char* what;
        std::function<QWidget*(CVForm*, QWidget*)> build;
        QString stored;
    };
    const std::vector<Case> cases = {
        {"tags",
         [](CVForm* f, QWidget* p) {
             return new CVFormTagsField(f, QStringLiteral("k"), {}, QStringLiteral("a,b"), p);
         },
         QStringLiteral("a,b")},
        {"tags the field shows cleaned",
         [](CVForm* f, QWidget* p) {
             // The field shows this text as the tags email, x and y, without the hyphen and with x
             // once, yet the form must save the raw text. It would fail if a field reported its
             // cleaned tags on construction.
             return new CVFormTagsField(f, QStringLiteral("k"), {}, QStringLiteral("e-mail,x y,x"),
                                        p);
         },
         QStringLiteral("e-mail,x y,x")},
        {"e-mail written oddly",
         [](CVForm* f, QWidget* p) {
             return new CVFormEmailField(f, QStringLiteral("k"), {},
                                         QStringLiteral("A@x.org,b@y.org"), p);
         },
         QStringLiteral("A@x.org,b@y.org")},
        {"unreadable date",
         [](CVForm* f, QWidget* p) {
             return new CVFormDateField(f, QStringLiteral("k"), QStringLiteral("dd.MM.yyyy"),
                                        QStringLiteral("next tuesday"), p);
         },
         QStringLiteral("next tuesday")},
        {"date",
         [](CVForm* f, QWidget* p) {
             return new CVFormDateField(f, QStringLiteral("k"), QStringLiteral("dd.MM.yyyy"),
                                        QStringLiteral("2024-05-17 00:00:00.000"), p);
         },
         QStringLiteral("2024-05-17 00:00:00.000")},
        {"number",
         [](CVForm* f, QWidget* p) {
             return new CVFormNumberField(f, QStringLiteral("k"), {}, NumberFieldFormat{},
                                          QStringLiteral("1234.5"), p);
         },
         QStringLiteral("1234.5")},
        {"unreadable number",
         [](CVForm* f, QWidget* p) {
             // "12,x" gives no number, so the edit is empty while the form still holds the text.
             // An empty display alone must not wipe a stored value.
             return new CVFormNumberField(f, QStringLiteral("k"), {}, NumberFieldFormat{},
                                          QStringLiteral("12,x"), p);
         },
         QStringLiteral("12,x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page is declared after the form and therefore destroyed first, together with the
        // field it owns as a child, so the field never outlives the form it was given.
        CVForm form;
        QWidget page;
        c.build(&form, &page);
        form.save();
        EXPECT_EQ(form.value().value(QStringLiteral("k")), QVariant(c.stored));
    }
}

// The stored text goes through the same cleaning as a patch: a comma is added so that the last
// word ends as well, which makes "a, b,,c" three tags, the empty item dropped. Typed text takes
// the path from `textEdited` to the form, and `reset()` comes back through `valueSet`, which loads
// the initial text into the controller again.
TEST(FormFields, TagsHoldInitialTagsAndTypedTagsBecomeChips) {
    CVForm form;
    CVFormTagsField stored(&form, QStringLiteral("stored"), {}, QStringLiteral("a, b,,c"));
    EXPECT_EQ(stored.tags(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    CVFormTagsField tags(&form, QStringLiteral("tags"), QStringLiteral("Tags"),
                         QStringLiteral("x"));
    EXPECT_EQ(tags.tags(), QStringList{QStringLiteral("x")});
    tags.show();
    tags.edit()->setFocus();
    // Puts the caret behind the chip of x without selecting it, so the typed words follow x
    // instead of replacing it.
    tags.edit()->end(false);
    QTest::keyClicks(tags.edit(), QStringLiteral("a b,"));
    EXPECT_EQ(tags.tags(),
              (QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(form.instantValue().value(QStringLiteral("tags")), QStringLiteral("x,a,b"));
    form.reset();
    EXPECT_EQ(tags.tags(), QStringList{QStringLiteral("x")});
}

// Stored tags show cleaned, each tag once and none as stray text, and an edit adds to them
// without losing one.
TEST(FormFields, StoredTagsShowCleanedAndOnce) {
    // `shown` is the controller's text, in which a tag stands in angle brackets; `afterTypingZ` is
    // the form's value, the same tags joined with commas. Text outside the brackets would be a
    // word that has not become a tag.
    struct Case {
        QString stored;
        QString shown;
        QString afterTypingZ;
    };
    // A repeated tag keeps its last place: "a,b,a" becomes b, a and not a, b. The order counts,
    // because the first edit writes it to the form, here as "b,a,z".
    const Case cases[] = {
        {QStringLiteral("e-mail,x y"), QStringLiteral("<email><x><y>"),
         QStringLiteral("email,x,y,z")},
        {QStringLiteral("a,b,a"), QStringLiteral("<b><a>"), QStringLiteral("b,a,z")},
        {QStringLiteral(" a , ,b "), QStringLiteral("<a><b>"), QStringLiteral("a,b,z")},
        {QString(), QString(), QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        CVForm form;
        QWidget window;
        auto* tags = new CVFormTagsField(&form, QStringLiteral("t"), {}, c.stored, &window);
        window.show();
        EXPECT_EQ(tags->controller().text(), c.shown);
        tags->edit()->setFocus();
        tags->edit()->end(false);
        QTest::keyClicks(tags->edit(), QStringLiteral("z,"));
        EXPECT_EQ(form.instantValue().value(QStringLiteral("t")), c.afterTypingZ);
        // A patch is cleaned the same way.
        form.patchValue({{QStringLiteral("t"), c.stored + QStringLiteral(",p")}});
        // The patch replaces the whole value, so the z typed before is gone. With "a,b,a" stored,
        // the patch "a,b,a,p" shows `<b><a><p>`; with nothing stored, ",p" shows `<p>` alone.
        EXPECT_EQ(tags->controller().text(), c.shown + QStringLiteral("<p>"));
    }
}

// The words still being typed become tags when the field is left, in the tags field and in the
// auto form's tags kind; a word that repeats a tag stays out.
TEST(FormFields, LeavingTheTagsFieldKeepsTheWordsBeingTyped) {
    struct Case {
        const char* what;
        QString typed;
        QStringList tags;
    };
    const Case cases[] = {
        {"two words", QStringLiteral("x y"), {QStringLiteral("x"), QStringLiteral("y")}},
        {"one word", QStringLiteral("x"), {QStringLiteral("x")}},
        {"a repeat", QStringLiteral("x x"), {QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVForm form;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* tags = new CVFormTagsField(&form, QStringLiteral("t"), {}, QString());
        column->addWidget(tags);
        auto* other = new QLineEdit;
        column->addWidget(other);
        window.show();
        // The focus change itself is under test here, and Qt moves the keyboard focus between
        // widgets in the active window, so the window is activated before `setFocus()`.
        QApplication::setActiveWindow(&window);
        tags->edit()->setFocus();
        QTest::keyClicks(tags->edit(), c.typed);
        // Losing the focus makes the edit emit `left`. The handler turns the remaining words into
        // tags and reports them to the form, so `save()` below finds "x,y" for the typed "x y"
        // although no comma was typed.
        other->setFocus();
        EXPECT_EQ(tags->tags(), c.tags);
        form.save();
        EXPECT_EQ(form.value().value(QStringLiteral("t")), c.tags.join(QLatin1Char(',')));
    }
}

// Follows one date field from a stored text it cannot read, through a valid and an impossible
// typed date, to a patch. The unreadable mark falls with the first change the user makes, while
// the validation rule asks the date field itself whether its text is valid.
TEST(FormFields, DateTypedDigitsUnreadableTextAndMark) {
    CVForm form;
    CVFormDateField date(&form, QStringLiteral("d"), QStringLiteral("dd.MM.yyyy"),
                         QStringLiteral("garbage"));
    EXPECT_TRUE(date.storedTextUnreadable());
    EXPECT_TRUE(date.date()->value() == std::nullopt);
    date.show();
    date.date()->edit()->setFocus();
    // Only digits are typed; the field puts in the dots of the pattern. The form receives the
    // date's stored form with a time of midnight, not the text on screen.
    QTest::keyClicks(date.date()->edit(), QStringLiteral("17052024"));
    EXPECT_EQ(date.date()->edit()->text(), QStringLiteral("17.05.2024"));
    EXPECT_FALSE(date.storedTextUnreadable());
    EXPECT_EQ(form.instantValue().value(QStringLiteral("d")),
              QStringLiteral("2024-05-17 00:00:00.000"));
    EXPECT_TRUE(form.validate());
    // A day that does not exist is kept as typed, has no value and fails validation.
    date.date()->edit()->clear();
    QTest::keyClicks(date.date()->edit(), QStringLiteral("31022024"));
    // No key or focus change ends the edit here, so the signal that Return or leaving the field
    // would send is emitted by hand.
    Q_EMIT date.date()->edit()->editingFinished();
    EXPECT_EQ(date.date()->edit()->text(), QStringLiteral("31.02.2024"));
    // An impossible day reaches the form as an empty text, just as no date would. Only the
    // validation rule tells the two apart, which is why `validate()` is checked as well.
    EXPECT_EQ(form.instantValue().value(QStringLiteral("d")), QString());
    EXPECT_FALSE(form.validate());
    form.patchValue({{QStringLiteral("d"), QStringLiteral("2024-01-02 00:00:00.000")}});
    EXPECT_TRUE(date.date()->value().has_value());
}

// The digits fill the number from the right, the last two being decimals: 12345 shows as "123,45"
// and the form gets "123.45". The field reformats the whole text on an edit and then reads the
// number back from the formatted text. Deleting everything leaves no number, so the form's value
// becomes empty rather than zero.
TEST(FormFields, NumberKeystrokesKeepPlainDecimalText) {
    CVForm form;
    CVFormNumberField number(&form, QStringLiteral("n"), {}, NumberFieldFormat{}, QString());
    number.show();
    number.edit()->setFocus();
    QTest::keyClicks(number.edit(), QStringLiteral("12345"));
    EXPECT_EQ(form.instantValue().value(QStringLiteral("n")), QStringLiteral("123.45"));
    EXPECT_EQ(number.edit()->text(), QStringLiteral("123,45"));
    number.edit()->selectAll();
    QTest::keyClick(number.edit(), Qt::Key_Backspace);
    EXPECT_EQ(form.instantValue().value(QStringLiteral("n")), QString());
    form.patchValue({{QStringLiteral("n"), QStringLiteral("1234.5")}});
    EXPECT_EQ(number.edit()->text(), QStringLiteral("1.234,50"));
}

// A stored number is read with the field's own marks: it shows formatted, the form keeps the
// stored text until an edit, and the same text patched into an empty field shows the same and
// becomes plain decimal text.
TEST(FormFields, NumberFieldReadsStoredTextWithItsOwnMarks) {
    const NumberFieldFormat german{};
    const NumberFieldFormat english{NumberDisplayFormat::commaThousandsDotDecimals, 2, 2};
    // `shown` must come out the same whether the text was there at construction or patched in
    // later. The form's value differs: construction leaves `stored` alone, a patch turns it into
    // `patched`.
    struct Case {
        QString stored;
        NumberFieldFormat format;
        QString shown;
        QString patched;  // the form's value after patching `stored` into an empty field
    };
    // The German format reads both "1234.5" and "1.234,50" as the same number. "5" is padded to
    // "05,00" on screen, and its plain text after a patch is "5.0".
    const Case cases[] = {
        {QStringLiteral("1234.5"), german, QStringLiteral("1.234,50"), QStringLiteral("1234.5")},
        {QStringLiteral("1.234,50"), german, QStringLiteral("1.234,50"), QStringLiteral("1234.5")},
        {QStringLiteral("12,5"), german, QStringLiteral("12,50"), QStringLiteral("12.5")},
        {QStringLiteral("-0,25"), german, QStringLiteral("-00,25"), QStringLiteral("-0.25")},
        {QStringLiteral("5"), german, QStringLiteral("05,00"), QStringLiteral("5.0")},
        {QStringLiteral("1,234.50"), english, QStringLiteral("1,234.50"), QStringLiteral("1234.5")},
        {QStringLiteral("12.5"), english, QStringLiteral("12.50"), QStringLiteral("12.5")},
        {QStringLiteral("12,x"), german, QString(), QString()},
        {QString(), german, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        CVForm form;
        CVFormNumberField stored(&form, QStringLiteral("n"), {}, c.format, c.stored);
        EXPECT_EQ(stored.edit()->text(), c.shown);
        EXPECT_EQ(form.instantValue().value(QStringLiteral("n")), QVariant(c.stored));

        CVForm patchedForm;
        CVFormNumberField empty(&patchedForm, QStringLiteral("n"), {}, c.format, QString());
        patchedForm.patchValue({{QStringLiteral("n"), c.stored}});
        EXPECT_EQ(empty.edit()->text(), c.shown);
        // For "12,x" the empty edit already matches what would be shown, but the handler does not
        // stop there, because the text is neither readable nor empty; it goes on and empties the
        // form's value. `toString()` lets a null value compare equal to an empty text.
        EXPECT_EQ(patchedForm.instantValue().value(QStringLiteral("n")).toString(), c.patched);
    }
}

// The people field: Enter makes a chip of a valid address only, a chip's remove button takes
// its address out, and the panel above the field offers the people found for the text typed,
// asked once the typing rests, without those already chosen.
TEST(FormFields, PeopleFieldEnterChipsAndPeopleFound) {
    using namespace std::chrono_literals;
    // The clock and the form are declared before the window, which comes to own the field through
    // its layout. They are destroyed after it, so the field's timer and form pointer stay valid
    // for the field's whole life.
    test::FakeClock clock;
    CVForm form;
    QWidget window;
    window.resize(500, 400);
    auto* column = new QVBoxLayout(&window);
    column->addStretch();
    QStringList asked;
    const std::vector<FileUser> people{
        {QStringLiteral("bob@example.org"),
         QStringLiteral("u2"),
         QStringLiteral("Bob Stone"),
         {},
         QStringLiteral("drive-1")},
        {QStringLiteral("ada@example.org"), QStringLiteral("u1"), QStringLiteral("Ada"), {}, {}},
        {std::nullopt, QStringLiteral("u3"), QStringLiteral("No Mail"), {}, {}},
    };
    // The coroutine never suspends, so an answer is in the panel as soon as the search has
    // started, with no event loop to run. The exception for "zz" is kept in the task and thrown
    // again where the field awaits it. The lambda works on `asked` and `people` by reference.
    auto search = [&](QString text) -> QCoro::Task<std::vector<FileUser>> {
        asked << text;
        if (text == QLatin1String("zz")) throw std::runtime_error("Save the document first.");
        co_return people;
    };
    auto* field = new CVFormEmailField(&form, QStringLiteral("p"), QStringLiteral("People"),
                                       QString(), nullptr, search, &clock);
    test::FakeUserPhotos photos;
    field->setPhotos(&photos);
    column->addWidget(field);
    auto* other = new QLineEdit;
    column->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit* edit = field->edit();
    const auto value = [&] { return form.instantValue().value(QStringLiteral("p")).toString(); };

    edit->setFocus();
    // Gaining the focus searches at once, without the typing delay, even with an empty text at the
    // caret.
    EXPECT_EQ(asked, QStringList{QString()});
    QTest::keyClicks(edit, QStringLiteral("mara"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field->controller().text(), QStringLiteral("mara")) << "no address: no chip";
    EXPECT_EQ(value(), QString());
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("ada@example.org"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field->controller().text(), QStringLiteral("<ada@example.org>"));
    EXPECT_EQ(value(), QStringLiteral("ada@example.org"));

    // The search waits for the typing to rest.
    asked.clear();
    // Each key starts the field's 500 ms timer anew, and the fake clock stands still meanwhile.
    // The request is due exactly 500 ms after the o, and asks for "bo" once, never for "b".
    QTest::keyClicks(edit, QStringLiteral("bo"));
    clock.advance(499ms);
    EXPECT_TRUE(asked.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(asked, QStringList{QStringLiteral("bo")});
    QListWidget* panel = field->peoplePanel();
    ASSERT_TRUE(panel && panel->isVisible());
    // Ada is chosen already; two rows of 50 above the field.
    ASSERT_EQ(panel->count(), 2);
    EXPECT_EQ(panel->item(0)->data(Qt::AccessibleTextRole), QStringLiteral("Bob Stone"));
    // The height is 50 per row, capped at 200, plus the frame above and below: two rows give 100,
    // and from the fifth row on the list has to scroll.
    EXPECT_EQ(panel->height(), 100 + 2 * panel->frameWidth());
    EXPECT_LE(panel->geometry().bottom(), edit->mapTo(&window, QPoint(0, 0)).y());
    // A person of a library shows the photo the service has for them in that library, the
    // initials until it arrives.
    auto* bob = panel->itemWidget(panel->item(0))->findChild<SharePointAvatar*>();
    ASSERT_TRUE(bob);
    ASSERT_FALSE(photos.asked.empty());
    EXPECT_EQ(photos.asked.back().key, QStringLiteral("u2"));
    EXPECT_EQ(photos.asked.back().libraryId, QStringLiteral("drive-1"));
    EXPECT_FALSE(bob->hasPhoto());
    photos.deliver(QStringLiteral("u2"));
    EXPECT_TRUE(bob->hasPhoto());
    window.grab().save(test::screensDir(QStringLiteral("fields")) +
                       QStringLiteral("/people_found.png"));
    // The choice puts Bob's chip in place of the typed "bo" and searches again at once. That
    // refills the panel, so `bob` and item pointers from before are not to be used after this
    // click; the panel itself is reused.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                      panel->visualItemRect(panel->item(0)).center());
    // The panel takes no focus. If the click moved it, the field's focus-out handling would hide
    // the panel.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(field->controller().text(), QStringLiteral("<ada@example.org><bob@example.org>"));
    EXPECT_EQ(value(), QStringLiteral("ada@example.org,bob@example.org"));
    // A person without an address adds nothing.
    ASSERT_EQ(panel->count(), 1);
    // With Ada and Bob chosen, the row left is the person without an address, and choosing them
    // returns before anything is added.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                      panel->visualItemRect(panel->item(0)).center());
    EXPECT_EQ(value(), QStringLiteral("ada@example.org,bob@example.org"));

    // Each chip's remove button takes its address out.
    QCoreApplication::processEvents();
    const QList<CVButton*> removes = field->edit()->removeButtons();
    ASSERT_EQ(removes.size(), 2);
    window.grab().save(test::screensDir(QStringLiteral("fields")) +
                       QStringLiteral("/people_chips.png"));
    EXPECT_EQ(removes[0]->accessibleName(),
              tr("pickers.remove_item", {QStringLiteral("ada@example.org")}));
    // The click runs from the edit's `removeRequested` to the controller, whose callback redraws
    // the chips and hands the shorter list to the form.
    QTest::mouseClick(removes[0], Qt::LeftButton);
    EXPECT_EQ(field->controller().text(), QStringLiteral("<bob@example.org>"));
    EXPECT_EQ(value(), QStringLiteral("bob@example.org"));

    // A search that cannot be made says why, as plain text that chooses nothing.
    QTest::keyClicks(edit, QStringLiteral("zz"));
    clock.advance(500ms);
    EXPECT_EQ(asked.last(), QStringLiteral("zz"));
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->count(), 1);
    EXPECT_EQ(panel->item(0)->text(), QStringLiteral("Save the document first."));
    EXPECT_EQ(field->searchError(), QStringLiteral("Save the document first."));
    // The row with the reason is enabled and can be clicked, but the list of people found is
    // empty, so row 0 is out of its range and the handler returns.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                      panel->visualItemRect(panel->item(0)).center());
    EXPECT_EQ(value(), QStringLiteral("bob@example.org"));
    window.grab().save(test::screensDir(QStringLiteral("fields")) +
                       QStringLiteral("/people_search_failed.png"));

    // Leaving hides the panel; the form keeps the chips.
    other->setFocus();
    // Focus-out also stops the typing timer and raises the search number, so a late answer cannot
    // bring the panel back.
    EXPECT_FALSE(panel->isVisible());
    form.save();
    EXPECT_EQ(form.value().value(QStringLiteral("p")), QStringLiteral("bob@example.org"));
}

}  // namespace
}  // namespace corvanta
