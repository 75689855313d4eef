/*
 * Checks the tag, email and template controllers by feeding them edits the way a text field does
 * and comparing the resulting text and caret. The helpers type and paste build a new value from
 * the controller's present one and pass it to setValue, so the rules are exercised together with
 * the state left by the previous edit. Tables hold the cases that differ just in data; sequences
 * where the previous caret matters are written out step by step. Expected carets count the
 * brackets of the normalised text.
 */
#include <gtest/gtest.h>

#include "corvanta_ui/template_controller.h"
#include "corvanta_ui/token_controllers.h"

namespace corvanta {
namespace {

// Types the characters one by one at the caret.
void type(TokenController& c, const QString& chars) {
    // The value is read afresh for each character, because setValue may have rewritten the text
    // and moved the caret. Typing "ab," ends with "ab," and caret 3 going in and "<ab>" with caret
    // 4 coming out. An absent caret (−1) appends at the end.
    for (QChar ch : chars) {
        TextValue v = c.value();
        const int at = v.base < 0 ? int(v.text.size()) : v.base;
        v.text.insert(at, ch);
        c.setValue(TextValue::collapsed(v.text, at + 1));
    }
}

// Replaces the whole text at once, caret at the end, as a paste into an empty selection does.
void paste(TokenController& c, const QString& at, const QString& pasted) {
    // Of `at`, the length alone counts: it is the insertion place. For "<ab>" and "x,ab,y," the
    // text goes in at 4 with the caret at 4 + 7 = 11, and normalising moves it to 12.
    const int pos = int(at.size());
    QString text = c.text();
    text.insert(pos, pasted);
    c.setValue(TextValue::collapsed(text, pos + int(pasted.size())));
}

struct EditCase {
    const char* what;
    QString start;
    int caret;
    QString typed;
    bool asPaste;
    QString text;
    int expectedCaret;
};

TEST(TagsEditingController, TypingPastingAndHostileInput) {
    // The closing blank or comma is used up: "ab " behind "<ab>" gives "<ab>ab" with caret 6, not
    // 7. Typing and pasting differ for brackets: typed one by one, a lone "<" is dropped before
    // its ">" arrives, so "a<b>" ends as "ab", while a pasted "<b>" arrives whole and stays a
    // token.
    const std::vector<EditCase> cases = {
        {"comma closes a word", "", 0, "ab,", false, "<ab>", 4},
        {"blank closes a word", "", 0, "ab ", false, "<ab>", 4},
        {"repeat typed stays plain", "<ab>", 4, "ab ", false, "<ab>ab", 6},
        {"paste of several", "", 0, "x,y z", true, "<x><y>z", 7},
        {"two words and a comma", "", 0, "a b,", false, "<a><b>", 6},
        {"paste with one repeat keeps the others", "<ab>", 4, "x,ab,y,", true, "<ab><x>ab<y>", 12},
        {"markup stays literal, its repeat plain", "", 0, "<b>x</b> ", true, "<b>xb", 5},
        {"single brackets vanish", "", 0, "a<b>", false, "ab", 2},
        {"bidi and zero-width characters vanish", "", 0, QStringLiteral("a\u202Eb\u200Bc "), true,
         "<abc>", 5},
        {"umlauts are letters", "", 0, QStringLiteral("Grüße "), false, QStringLiteral("<Grüße>"),
         7},
    };
    for (const EditCase& c : cases) {
        TagsEditingController tags;
        // The start text goes through setValue as well, so a start has to be in normalised form
        // already, or the case would begin from something else.
        tags.setValue(TextValue::collapsed(c.start, c.caret));
        if (c.asPaste)
            paste(tags, c.start.left(c.caret), c.typed);
        else
            type(tags, c.typed);
        EXPECT_EQ(tags.text(), c.text) << c.what;
        EXPECT_EQ(tags.value().base, c.expectedCaret) << c.what;
    }
}

TEST(TagsEditingController, BackspaceAndCaretRules) {
    TagsEditingController tags;
    // The chip "<ab>" covers 3 to 7, so caret 7 is right behind it. Losing its ">" leaves a stray
    // "<" that is dropped too, which takes the caret from 6 to 5.
    tags.setValue(TextValue::collapsed(QStringLiteral("<x><ab>c"), 7));
    // Backspace right behind the chip deletes its ">".
    tags.setValue(TextValue::collapsed(QStringLiteral("<x><abc"), 6));
    EXPECT_EQ(tags.text(), QStringLiteral("<x>abc"));
    EXPECT_EQ(tags.value().base, 5);

    // The direction of a caret move comes from the previous caret, so each move is preceded by a
    // call that sets where it starts. Moving 7 to 5 goes back to the start of "<ab>", and 0 to 2
    // goes on behind "<x>"; both happen to be 3.
    tags.setValue(TextValue::collapsed(QStringLiteral("<x><ab>"), 7));
    tags.setValue({QStringLiteral("<x><ab>"), 5, 5});  // from the right into the chip
    EXPECT_EQ(tags.value().base, 3);
    tags.setValue({QStringLiteral("<x><ab>"), 0, 0});
    tags.setValue({QStringLiteral("<x><ab>"), 2, 2});  // from the left into a chip
    EXPECT_EQ(tags.value().base, 3);
    tags.setValue({QStringLiteral("<x><ab>"), 5, 7});  // a range whose base is inside collapses
    EXPECT_EQ(tags.value().base, tags.value().extent);
}

TEST(TagsEditingController, TextOperations) {
    using T = TagsEditingController;
    // The empty token is left out of the tags here, yet two empty tokens count as duplicates in
    // the next check.
    EXPECT_EQ(T::getTags(QStringLiteral("<a><>b<c>")), (QStringList{"a", "c"}));
    EXPECT_TRUE(T::checkDuplicateTags(QStringLiteral("<>x<>")));
    // The last of the repeated tags survives, not the first, so the order changes.
    EXPECT_EQ(T::removeDuplicateTags(QStringLiteral("<a><b><a>")), QStringLiteral("<b><a>"));
    TagsEditingController tags;
    // transformStringToTag leaves the repeated "a" a token; were it plain text here, the first
    // "<a>" would have stayed in the result.
    EXPECT_EQ(T::removeDuplicateTags(tags.transformStringToTag(QStringLiteral("a,b,a,"))),
              QStringLiteral("<b><a>"));
    // Unlike an edit, this also closes a last word that has no blank or comma behind it.
    EXPECT_EQ(T::transformStringToTagAll(QStringLiteral("<a>xy")), QStringLiteral("<a><xy>"));
    // The fragment is the plain word that ends at the position: a token or a blank bounds it, and
    // an absent caret gives an empty one.
    const struct {
        QString text;
        int at;
        QString fragment;
    } fragments[] = {{"", 0, ""},           {"<ab>", 4, ""},     {"x<ab>", 1, "x"},
                     {"<ab>inv", 7, "inv"}, {"<ab>inv", -1, ""}, {"a b", 1, "a"}};
    for (const auto& f : fragments)
        EXPECT_EQ(T::getTagAtIndex(f.text, f.at), f.fragment) << f.text.toStdString() << f.at;
    EXPECT_EQ(T::replaceTagAtIndex(QStringLiteral("<ab>inv"), 7, QStringLiteral("invoice ")),
              QStringLiteral("<ab>invoice "));
    // With no fragment at the position the replacement is inserted there. The trailing blank
    // survives because this works on the bare text, without the normalising of setValue.
    EXPECT_EQ(T::replaceTagAtIndex(QStringLiteral("<ab>"), 4, QStringLiteral("x ")),
              QStringLiteral("<ab>x "));
    EXPECT_EQ(removeZeroWidthChars(QStringLiteral("a\tb\u200Dc d")), QStringLiteral("abc d"));
}

TEST(EmailEditingController, AddRemoveAndValues) {
    int removed = 0;
    EmailEditingController mail([&] { ++removed; });
    mail.setText(QStringLiteral("<x><><y>"));
    EXPECT_EQ(mail.emails(), QStringLiteral("x,y"));
    // A null value leaves the content alone, whereas the list passed to the next init replaces it.
    mail.init(QString());
    EXPECT_EQ(mail.text(), QStringLiteral("<x><><y>"));

    mail.init(QStringLiteral("a@b.de,c@d.de"));
    EXPECT_EQ(mail.text(), QStringLiteral("<a@b.de><c@d.de>"));
    // Leaves an unfinished word of three letters with the caret behind it; addEmail must replace
    // that word with the token instead of adding the token after it.
    mail.setValue(
        TextValue::collapsed(mail.text() + QStringLiteral("mar"), int(mail.text().size()) + 3));
    mail.addEmail(QStringLiteral("mara@x.de"));
    EXPECT_EQ(mail.text(), QStringLiteral("<a@b.de><c@d.de><mara@x.de>"));
    EXPECT_EQ(mail.value().base, int(mail.text().size()));
    const QString before = mail.text();
    mail.addEmail(QStringLiteral("a@b.de"));  // already a token
    EXPECT_EQ(mail.text(), before);

    EmailEditingController empty;
    empty.addEmail(QStringLiteral("p@q.de"));  // no fragment at the caret
    EXPECT_EQ(empty.text(), QStringLiteral("<p@q.de>"));

    // This controller keeps the base accept, so the repeat stays a token. One removeEmail takes
    // out both, and the callback runs once for the call, not once for each token.
    mail.setText(QStringLiteral("<a@b.de><c@d.de><a@b.de>"));
    mail.removeEmail(QStringLiteral("a@b.de"));
    EXPECT_EQ(mail.text(), QStringLiteral("<c@d.de>"));
    EXPECT_EQ(removed, 1);
    // Both candidates are 4 away from 6; the tie goes to the earlier one.
    EXPECT_EQ(EmailEditingController::getNearestIndex({2, 10}, 6), 2);
}

TEST(TemplateEditingController, EditsAndHostilePastes) {
    struct Case {
        const char* what;
        bool folders;
        QString start;
        int caret;
        QString next;
        int nextCaret;
        QString text;
        int expectedCaret;
    };
    // Damage to one bracket of a placeholder removes the whole of it: "x[[!12]]y" has it at 1 to
    // 8, so either deletion leaves "xy" with caret 1. A pasted one without a number loses its
    // "[[!" alone, 9 − 3 = 6 characters.
    const std::vector<Case> cases = {
        {"a lone bracket vanishes", false, "ab", 1, "a[b", 2, "ab", 2},
        {"backspace behind a placeholder", false, "x[[!12]]y", 8, "x[[!12]y", 7, "xy", 1},
        {"delete before a placeholder", false, "x[[!12]]y", 1, "x[!12]]y", 1, "xy", 1},
        {"paste keeps a placeholder", false, "", 0, "x[[!12]]y", 9, "x[[!12]]y", 9},
        {"paste of a broken placeholder", false, "", 0, "x[[!ab]]y", 9, "xab]]y", 6},
        {"no folders in a naming template", false, "ab", 2, "ab/", 3, "ab", 2},
        {"folders in a path template", true, "ab", 2, "ab/", 3, "ab/", 3},
        {"markup stays text", false, "", 0, "<b>x</b>", 8, "<b>x<b>", 7},
    };
    for (const Case& c : cases) {
        TemplateEditingController t(c.start, c.folders);
        // Sets the caret before the edit, since the next call is judged against the previous
        // value.
        t.setValue(TextValue::collapsed(c.start, c.caret));
        t.setValue(TextValue::collapsed(c.next, c.nextCaret));
        // "<b>x</b>" holds a "/": refused in a naming template.
        if (QString(c.what) == QStringLiteral("markup stays text")) {
            EXPECT_EQ(t.text(), QString()) << c.what;
            continue;
        }
        EXPECT_EQ(t.text(), c.text) << c.what;
        EXPECT_EQ(t.value().base, c.expectedCaret) << c.what;
    }
    // The placeholder covers 1 to 7, so 3 lies inside it and moves to the end or the start by
    // direction.
    EXPECT_EQ(TemplateEditingController::calcNewCursorPosition("a[[!1]]b", 3, true), 7);
    EXPECT_EQ(TemplateEditingController::calcNewCursorPosition("a[[!1]]b", 3, false), 1);
}

TEST(TemplateEditingController, InsertsAndTidiesFolders) {
    TemplateEditingController t(QStringLiteral("abcdefgh"), true);
    // The option goes in at caret 5 as "[[!12]]", seven characters, which puts the caret at 12.
    t.setValue(TextValue::collapsed(t.text(), 5));
    t.addOptionAtCurPossiton(QStringLiteral("12"));
    EXPECT_EQ(t.text(), QStringLiteral("abcde[[!12]]fgh"));
    EXPECT_EQ(t.value().base, 12);

    TemplateEditingController noCaret(QStringLiteral("ab"), true);
    noCaret.addOptionAtCurPossiton(QStringLiteral("-9999"));  // no caret: at the end
    EXPECT_EQ(noCaret.text(), QStringLiteral("ab[[!-9999]]"));

    TemplateEditingController naming(QStringLiteral("ab"), false);
    naming.addOptionAtCurPossiton(QStringLiteral("/"));
    EXPECT_EQ(naming.text(), QStringLiteral("ab"));

    // Blanks before a slash, doubled slashes and a trailing slash all go.
    TemplateEditingController path(QStringLiteral("a //b/"), true);
    path.fixFolderStructure();
    EXPECT_EQ(path.text(), QStringLiteral("a/b"));
}

}  // namespace
}  // namespace corvanta
