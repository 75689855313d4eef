/*
 * Drives the dropdown field and the form through real widgets, with simulated clicks and key
 * presses, and checks what both the user and the owning code would see. The dropdown tests open
 * the menu, pick a row and watch the change signal, with letters() supplying the items. The form
 * tests check the required rule by itself, then walk one form through saving, editing, patching
 * and resetting, where later steps build on the values earlier ones left behind.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "corvanta_ui/dropdown_form_field.h"
#include "corvanta_ui/form.h"

namespace corvanta {
namespace {

// Item i carries the value 'A' + i and the label "Letter i", so a value's index can be read off
// the alphabet: "C" is 2, "T" is 19.
std::vector<CVDropdownButtonFormField::Item> letters(int count) {
    std::vector<CVDropdownButtonFormField::Item> items;
    for (int i = 0; i < count; ++i)
        items.push_back({QString(QChar(u'A' + i)), QStringLiteral("Letter %1").arg(i), {}});
    return items;
}

TEST(CVDropdownButtonFormField, EnabledSelectionAndPick) {
    QWidget window;
    window.resize(400, 700);
    auto* field = new CVDropdownButtonFormField(
        letters(5), QVariant(QStringLiteral("C")),
        {QStringLiteral("Letter"), {}, {}, true, true, {}, 0}, &window);
    field->setGeometry(20, 300, 200, 56);
    window.show();
    EXPECT_EQ(field->selectedIndex(), 2);
    std::vector<QVariant> reported;
    QObject::connect(field, &CVDropdownButtonFormField::changed,
                     [&](const QVariant& v) { reported.push_back(v); });
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->menu());
    EXPECT_EQ(field->menu()->currentRow(), 2);
    // The selected row lies over the field: the menu starts above it.
    const QWidget* popup = field->menu()->window();
    EXPECT_LT(popup->geometry().top(), field->mapToGlobal(QPoint(0, 0)).y());
    // The signal is emitted directly, so the pick does not depend on where row 4 lies on the
    // screen.
    Q_EMIT field->menu()->itemClicked(field->menu()->item(4));
    QCoreApplication::processEvents();
    // processEvents() alone does not deliver deferred deletes outside a running event loop, so
    // they are sent by hand; otherwise a menu waiting for deletion could still be there at the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(field->menu());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], QVariant(QStringLiteral("E")));
    EXPECT_EQ(field->value(), QVariant(QStringLiteral("E")));
    // The owner's new value replaces the shown one without a report.
    field->setValue(QVariant(QStringLiteral("A")));
    EXPECT_EQ(field->selectedIndex(), 0);
    EXPECT_EQ(reported.size(), 1u);
    // A value no item holds selects nothing.
    field->setValue(QVariant(QStringLiteral("Z")));
    EXPECT_FALSE(field->selectedIndex());
}

// Two separate reasons keep the menu shut: an empty list stays non-interactive even after
// setInteractive(true), and with three items the flag being off is enough. "A" exists in the
// second case, so a missing selection is not what blocks it.
TEST(CVDropdownButtonFormField, DisabledCasesCannotOpen) {
    struct Case {
        const char* what;
        int items;
        bool interactive;
    };
    for (const Case& c : {Case{"empty list", 0, true}, Case{"no change handler", 3, false}}) {
        SCOPED_TRACE(c.what);
        CVDropdownButtonFormField field(letters(c.items), QVariant(QStringLiteral("A")), {});
        field.setInteractive(c.interactive);
        field.show();
        EXPECT_FALSE(field.isInteractive());
        EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(&field, Qt::LeftButton);
        EXPECT_FALSE(field.menu());
    }
}

TEST(CVDropdownButtonFormField, LongMenuOpensScrolledToTheSelection) {
    QWidget window;
    window.resize(400, 500);
    // "T" is row 19 of 26, far enough down that the list must scroll to show it; a menu opened at
    // its top would leave the scroll bar at 0.
    auto* field =
        new CVDropdownButtonFormField(letters(26), QVariant(QStringLiteral("T")), {}, &window);
    field->setGeometry(20, 200, 200, 56);
    window.show();
    field->openMenu();
    ASSERT_TRUE(field->menu());
    const QWidget* popup = field->menu()->window();
    // 500 is the window's height, so the menu may be at most 404 pixels tall.
    EXPECT_LE(popup->height(), 500 - 96);
    EXPECT_GT(field->menu()->verticalScrollBar()->value(), 0);
    field->closeMenu();
}

// Whitespace alone counts as missing, while false and 0 are real answers and must pass. The rule
// has to agree with isMissingValue() on each row, giving an error exactly where the value is
// missing.
TEST(CVForm, RequiredRuleTable) {
    struct Case {
        const char* what;
        QVariant value;
        bool missing;
    };
    const std::vector<Case> cases = {
        {"none", QVariant(), true},
        {"empty text", QString(), true},
        {"blanks", QStringLiteral("  \t"), true},
        {"empty list", QVariantList(), true},
        {"empty map", QVariantMap(), true},
        {"text", QStringLiteral(" x "), false},
        {"false flag", false, false},
        {"zero", 0, false},
    };
    const FieldRule rule = requiredRule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isMissingValue(c.value), c.missing);
        EXPECT_EQ(rule(c.value).has_value(), c.missing);
    }
}

TEST(CVForm, PatchResetSaveAndValidate) {
    // Declared before the page so that it outlives the fields placed there: locals are destroyed
    // in reverse order.
    CVForm form;
    QWidget page;
    auto* name = new CVFormTextField(&form, QStringLiteral("name"), QStringLiteral("Name"),
                                     QStringLiteral("1234.5"), &page);
    auto* flag = new CVFormCheckbox(&form, QStringLiteral("flag"), QStringLiteral("Flag"),
                                    QVariant(), &page);
    auto* choice = new CVFormDropdown(&form, QStringLiteral("choice"), QStringLiteral("Choice"),
                                      {{QStringLiteral("a"), QStringLiteral("A"), {}},
                                       {QStringLiteral("b"), QStringLiteral("B"), {}}},
                                      QStringLiteral("unknown"), &page);
    name->field()->rules.push_back(requiredRule(QStringLiteral("needed")));
    // With this mode the error expected after the key press comes from the edit itself; no
    // validating call stands in between.
    name->field()->autovalidateMode = AutovalidateMode::onUserInteraction;
    std::vector<QString> changes;
    QObject::connect(&form, &CVForm::changed,
                     [&](const QString& key, const QVariant&) { changes.push_back(key); });

    // Untouched fields give back what they were given, unknown choices included.
    form.save();
    EXPECT_EQ(form.value(), (QVariantMap{{QStringLiteral("name"), QStringLiteral("1234.5")},
                                         {QStringLiteral("flag"), QVariant()},
                                         {QStringLiteral("choice"), QStringLiteral("unknown")}}));
    EXPECT_FALSE(choice->dropdown()->selectedIndex());
    EXPECT_FALSE(flag->box()->isChecked());

    // A user edit validates on interaction.
    name->edit()->selectAll();
    QTest::keyClick(name->edit(), Qt::Key_Delete);
    EXPECT_EQ(name->field()->error(), QStringLiteral("needed"));
    EXPECT_FALSE(form.isValid());

    // The patch leaves out "flag" and names "later", which has no field yet.
    form.patchValue({{QStringLiteral("name"), QStringLiteral("x")},
                     {QStringLiteral("choice"), QStringLiteral("b")},
                     {QStringLiteral("later"), QStringLiteral("kept")}});
    EXPECT_EQ(name->edit()->text(), QStringLiteral("x"));
    EXPECT_EQ(choice->dropdown()->selectedIndex(), 1);
    // The patched "x" satisfies the required rule again, so this passes and also stores the values
    // read next.
    EXPECT_TRUE(form.saveAndValidate());
    EXPECT_EQ(form.value().value(QStringLiteral("choice")), QStringLiteral("b"));
    // A value patched before its field exists reaches it when it registers.
    CVFormTextField later(&form, QStringLiteral("later"), {}, QVariant());
    EXPECT_EQ(later.edit()->text(), QStringLiteral("kept"));

    flag->box()->click();
    EXPECT_EQ(form.instantValue().value(QStringLiteral("flag")), QVariant(true));
    form.reset();
    // Reset returns to the values given at construction, not to the patched or saved ones:
    // "1234.5", not "x".
    EXPECT_EQ(name->edit()->text(), QStringLiteral("1234.5"));
    EXPECT_FALSE(flag->box()->isChecked());
    // An unchecked box looks the same for null and false, so the value is checked too: the flag
    // must be unanswered again.
    EXPECT_TRUE(form.instantValue().value(QStringLiteral("flag")).isNull());
    EXPECT_TRUE(form.isValid());
    EXPECT_FALSE(changes.empty());
}

}  // namespace
}  // namespace corvanta
