/*
 * Checks the highlight arithmetic, the suggestion panel and the type-ahead field that uses it,
 * with real widgets and simulated keys and clicks. The panel tests share a fixture whose source
 * holds each answer behind a timer, so a test decides when and in what order answers land. The
 * type-ahead test instead answers without waiting and steps a fake clock by hand to reach the
 * delays after a choice. Focus matters throughout, because the panel shows only while its field
 * has it.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "corvanta_ui/autocomplete.h"
#include "corvanta_ui/type_ahead_field.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

TEST(AutocompleteHighlight, WrapsBothWays) {
    struct Case {
        int index, count, expected;
    };
    // Covers one step past either end, jumps of more than a whole round and an empty list. For -7
    // of 5 the remainder is -2, and adding 5 gives 3; a count of 0 gives 0 whatever the index.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{-1, 1, 0}, Case{3, 3, 0},
                         Case{-1, 3, 2}, Case{4, 2, 0}, Case{4, 0, 0}, Case{-7, 5, 3}}) {
        EXPECT_EQ(wrapHighlight(c.index, c.count), c.expected) << c.index << "/" << c.count;
    }
}

// A suggestion source whose answers the test releases one by one, in any order.
struct PendingAnswers {
    struct Question {
        QString text;
        std::unique_ptr<QTimer> gate = std::make_unique<QTimer>();
    };
    // Questions stay here after they are answered, so the size counts all that were asked. settle
    // and the caret check rely on that.
    std::vector<std::unique_ptr<Question>> asked;
    // Offers the words that start with the text: "al" gives alpha and alpine, "b" gives beta, "ab"
    // gives nothing.
    std::function<QVariantList(const QString&)> answerFor = [](const QString& text) {
        QVariantList out;
        for (const char* word : {"alpha", "alpine", "beta"})
            if (QString::fromLatin1(word).startsWith(text)) out << QString::fromLatin1(word);
        return out;
    };
    CvAutocomplete::Source source() {
        return [this](QString text, int) -> QCoro::Task<QVariantList> {
            auto question = std::make_unique<Question>();
            question->text = text;
            question->gate->setSingleShot(true);
            // Taken before the move below, which leaves question empty. The timer itself stays at
            // the same address when the vector grows.
            QTimer* gate = question->gate.get();
            asked.push_back(std::move(question));
            // Nothing has started the timer yet, so the answer stays pending until release or
            // releaseAll does. The text was passed by value and is still there afterwards.
            co_await qCoro(gate, &QTimer::timeout);
            co_return answerFor(text);
        };
    }
    // Starting a gate does not deliver the answer at once: the timeout fires when the event loop
    // next runs, so callers must wait after releasing.
    void release(const QString& text) {
        for (auto& q : asked)
            if (q->text == text && !q->gate->isActive()) q->gate->start(0);
    }
    void releaseAll() {
        // Also restarts gates that have already fired. Each coroutine awaits a single timeout, so
        // this yields no second answer.
        for (auto& q : asked) q->gate->start(0);
    }
};

struct AutocompleteFixture {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    PendingAnswers answers;
    CvAutocomplete* complete = nullptr;
    QVariantList chosen;
    AutocompleteFixture() {
        window.resize(400, 400);
        other->move(0, 300);
        // Without a parent argument the completer belongs to edit, and is deleted with it when the
        // window goes.
        complete = new CvAutocomplete(edit, answers.source(),
                                      [](const QVariant& v) { return v.toString(); });
        QObject::connect(complete, &CvAutocomplete::optionSelected,
                         [this](const QVariant& v) { chosen << v; });
        window.show();
        // A field reports focus only in the active window, and without focus the panel would stay
        // hidden.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    // Answers every question, also those asked meanwhile, until no new one comes (a fixed wait
    // missed questions asked late on a loaded machine).
    void settle() {
        std::size_t seen = 0;
        for (int round = 0; round < 100; ++round) {
            answers.releaseAll();
            // The condition never holds, so this is a plain wait that gives the released answers
            // time to land.
            test::waitUntil([&] { return false; }, 10);
            // Runs at least four rounds, then stops once a round has brought no new question. The
            // limit of 100 ends the loop even if questions keep coming.
            if (round >= 3 && answers.asked.size() == seen) break;
            seen = answers.asked.size();
        }
    }
};

TEST(Autocomplete, KeysMoveHighlightHideAndChoose) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int highlight;
        bool panelShown;
        QVariantList chosen;
        QString text;
    };
    // Typing "alp" leaves alpha at row 0 and alpine at row 1. Two Downs go 0, 1, 0, and one Up
    // goes from 0 to -1, which wraps to 1.
    const std::vector<Case> cases{
        {"down wraps", {Qt::Key_Down, Qt::Key_Down}, 0, true, {}, QStringLiteral("alp")},
        {"up from first", {Qt::Key_Up}, 1, true, {}, QStringLiteral("alp")},
        {"escape hides", {Qt::Key_Escape}, 0, false, {}, QStringLiteral("alp")},
        {"down after escape shows, keeps highlight",
         {Qt::Key_Escape, Qt::Key_Down},
         0,
         true,
         {},
         QStringLiteral("alp")},
        {"enter while hidden chooses nothing",
         {Qt::Key_Escape, Qt::Key_Return},
         0,
         false,
         {},
         QStringLiteral("alp")},
        // The choice's own text leaves one option, so the highlight wraps to it.
        {"enter chooses highlighted",
         {Qt::Key_Down, Qt::Key_Return},
         0,
         false,
         {QStringLiteral("alpine")},
         QStringLiteral("alpine")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no highlight, hidden state or choice carries over.
        AutocompleteFixture f;
        QTest::keyClicks(f.edit, QStringLiteral("alp"));
        f.settle();
        // The expected rows hold only for two options, so the case stops here if the list differs.
        ASSERT_EQ(f.complete->options().size(), 2);
        ASSERT_TRUE(f.complete->panelShown());
        for (int key : c.keys) QTest::keyClick(f.edit, Qt::Key(key));
        // A choice rewrites the text and thereby asks again; the highlight is read after that
        // answer has landed.
        f.settle();
        EXPECT_EQ(f.complete->highlighted(), c.highlight);
        EXPECT_EQ(f.complete->panelShown(), c.panelShown);
        EXPECT_EQ(f.chosen, c.chosen);
        EXPECT_EQ(f.edit->text(), c.text);
    }
}

TEST(Autocomplete, ChoiceClickFocusAndAnswerOrder) {
    AutocompleteFixture f;
    QTest::keyClicks(f.edit, QStringLiteral("a"));
    QTest::keyClicks(f.edit, QStringLiteral("l"));
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClicks(f.edit, QStringLiteral("b"));  // "ab": no options
    // The answers land newest first, then the older ones: only the newest applies.
    f.answers.release(QStringLiteral("ab"));
    test::waitUntil([&] { return false; }, 30);
    f.answers.releaseAll();
    test::waitUntil([&] { return false; }, 30);
    // The late answers for "a" and "al" would have brought alpha and alpine back.
    EXPECT_TRUE(f.complete->options().isEmpty());
    EXPECT_FALSE(f.complete->panelShown());

    // A click on a row chooses it and leaves the focus in the field.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClicks(f.edit, QStringLiteral("b"));
    f.settle();
    ASSERT_TRUE(f.complete->panelShown());
    QListWidget* panel = f.complete->panel();
    // Item views take mouse events on their viewport, and visualItemRect gives its rectangle in
    // the same coordinates.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                      panel->visualItemRect(panel->item(0)).center());
    EXPECT_EQ(f.chosen, QVariantList{QStringLiteral("beta")});
    EXPECT_EQ(f.edit->text(), QStringLiteral("beta"));
    EXPECT_EQ(f.edit->cursorPosition(), 4);
    EXPECT_TRUE(f.edit->hasFocus());
    f.settle();
    EXPECT_FALSE(f.complete->panelShown());  // stays closed while the text is the choice
    // The same choice again neither rewrites nor reports.
    f.complete->select(QStringLiteral("beta"));
    EXPECT_EQ(f.chosen.size(), 1);

    // Losing focus hides the panel; focus brings it back.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    // The text is now "bet", which no longer matches the choice, so the choice is dropped and beta
    // is offered again.
    f.settle();
    EXPECT_TRUE(f.complete->panelShown());
    f.other->setFocus();
    // No wait is needed, since the focus events are handled within setFocus. The options are kept
    // meanwhile, so the panel can return without a new answer.
    EXPECT_FALSE(f.complete->panelShown());
    f.edit->setFocus();
    EXPECT_TRUE(f.complete->panelShown());
    // A caret move asks again but keeps the hidden state.
    QTest::keyClick(f.edit, Qt::Key_Escape);
    const size_t asked = f.answers.asked.size();
    QTest::keyClick(f.edit, Qt::Key_Left);
    f.settle();
    // The caret went from 3 to 2 with the text unchanged. That is a new question, but only a
    // changed text clears the hidden state.
    EXPECT_GT(f.answers.asked.size(), asked);
    EXPECT_FALSE(f.complete->panelShown());
}

TEST(TypeAheadField, SuggestionsCleanTextAndReadOnly) {
    test::FakeClock clock;
    CVForm form;
    QWidget window;
    QStringList changes;
    QStringList asked;
    std::vector<BackEndTagSuggestion> announced;
    FormBuilderTypeAheadField::Settings settings;
    settings.name = QStringLiteral("cf_7");
    settings.label = QStringLiteral("Customer");
    settings.initialValue = QStringLiteral("Stored Text");
    // Gives the same single suggestion for any text and never suspends, so this test needs no
    // gates.
    settings.suggestionsCallback =
        [&](QString text) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
        asked << text;
        std::vector<BackEndTagSuggestion> found{
            {QStringLiteral("ACME Corp"), 9, QStringLiteral("Berlin")}};
        co_return found;
    };
    settings.onSuggestionSelected = [&](const BackEndTagSuggestion& s) { announced.push_back(s); };
    settings.onChanged = [&](const QString& t) { changes << t; };
    auto* field = new FormBuilderTypeAheadField(&form, settings, &window, &clock);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(form.instantValue().value(QStringLiteral("cf_7")), QStringLiteral("Stored Text"));
    EXPECT_EQ(field->edit()->accessibleName(), QStringLiteral("Customer"));

    field->edit()->setFocus();
    // The typed letters replace the stored text instead of being added to it.
    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), QStringLiteral("AC"));
    // Sends a zero-width space as a key event of its own, between "AC" and "m". The text expected
    // below is "ACm", without it.
    QKeyEvent zeroWidth(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x200B)));
    QApplication::sendEvent(field->edit(), &zeroWidth);
    QTest::keyClicks(field->edit(), QStringLiteral("m"));
    test::waitUntil([&] { return field->autocomplete()->panelShown(); }, 1000);
    EXPECT_EQ(field->edit()->text(), QStringLiteral("ACm"));
    EXPECT_EQ(changes.last(), QStringLiteral("ACm"));
    EXPECT_EQ(asked.last(), QStringLiteral("acm"));  // asked in lower case
    ASSERT_TRUE(field->autocomplete()->panelShown());
    QTest::keyClick(field->edit(), Qt::Key_Return);
    // The value settles after 100 ms, the caller hears of the suggestion after 150 ms.
    clock.advance(99ms);
    // One millisecond before the delay ends, the field must still show what was typed.
    EXPECT_EQ(field->edit()->text(), QStringLiteral("ACm"));
    clock.advance(1ms);
    EXPECT_EQ(field->edit()->text(), QStringLiteral("ACME Corp"));
    EXPECT_EQ(form.instantValue().value(QStringLiteral("cf_7")), QStringLiteral("ACME Corp"));
    EXPECT_TRUE(announced.empty());
    // Brings the total to 150 ms. The form already had the value at 100, while the caller had
    // heard nothing.
    clock.advance(50ms);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front().mappedValue, QStringLiteral("Berlin"));
    // The list stays closed over the chosen value, also when the field is entered again, until
    // the user edits the text.
    test::waitUntil([&] { return false; }, 50);
    EXPECT_FALSE(field->autocomplete()->panelShown());
    field->edit()->clearFocus();
    field->edit()->setFocus();
    test::waitUntil([&] { return false; }, 50);
    EXPECT_FALSE(field->autocomplete()->panelShown());
    // The edit moves the text away from the chosen value, which ends the choice and lets the panel
    // open again.
    QTest::keyClicks(field->edit(), QStringLiteral("x"));
    EXPECT_TRUE(test::waitUntil([&] { return field->autocomplete()->panelShown(); }, 1000));

    // A patch shows the new value.
    form.patchValue({{QStringLiteral("cf_7"), QStringLiteral("patched")}});
    EXPECT_EQ(field->edit()->text(), QStringLiteral("patched"));

    // Read-only and empty: no focus, no suggestions.
    FormBuilderTypeAheadField::Settings locked = settings;
    // Both fields live in the same form, so the second needs a name of its own to keep its value
    // apart.
    locked.name = QStringLiteral("locked");
    locked.initialValue.reset();
    locked.readOnly = true;
    // The copied settings still write to this list, so it is emptied to count the read-only
    // field's questions alone.
    asked.clear();
    // Declared after the window, so it is destroyed first and the window does not delete a stack
    // object as its child.
    FormBuilderTypeAheadField readOnly(&form, locked, &window, &clock);
    EXPECT_EQ(readOnly.edit()->focusPolicy(), Qt::NoFocus);
    // Asks directly, without focus or an edit, so the empty list below cannot be put down to the
    // field merely lacking focus.
    readOnly.autocomplete()->refresh();
    test::waitUntil([&] { return false; }, 30);
    EXPECT_TRUE(readOnly.autocomplete()->options().isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

}  // namespace
}  // namespace corvanta
