/*
 * Drives the field with key events, inserts and focus changes inside a window and compares the
 * controller's text and the caret with fixed expectations. One test runs a table of edits, each on
 * a fresh field, mostly around the placeholder of id 12. The other follows one field from gaining
 * focus to losing it and then checks a read-only one. Both take their options from the same
 * helper.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "corvanta_ui/template_text_field.h"

namespace corvanta {
namespace {

// The id 12 gives the placeholder "[[!12]]", which is 7 characters long, so in "a[[!12]]b" it
// spans positions 1 to 8. The carets expected below rest on these numbers.
TemplateTextField::Options templateOptions(const QString& text, bool folders) {
    TemplateTextField::Options o;
    o.options = {{QStringLiteral("Meta"), std::nullopt},
                 {QStringLiteral("File name"), QStringLiteral("-9999")},
                 {QStringLiteral("Invoice no."), QStringLiteral("12")}};
    o.fallbackLabel = [](const QString&) { return QStringLiteral("removed"); };
    o.initialText = text;
    o.allowFolders = folders;
    return o;
}

TEST(TemplateTextField, KeysPastesAndInsertsKeepPlaceholdersWhole) {
    struct Case {
        const char* what;
        QString initial;
        bool folders;
        int caret;
        std::function<void(TemplateTextField&)> act;
        QString text;
        int caretAfter;  // −1: not checked
    };
    const std::vector<Case> cases = {
        {"typed [", QStringLiteral("ab"), false, 1,
         [](TemplateTextField& f) { QTest::keyClicks(&f, QStringLiteral("[")); },
         QStringLiteral("ab"), -1},
        {"backspace behind a placeholder", QStringLiteral("a[[!12]]b"), false, 8,
         [](TemplateTextField& f) { QTest::keyClick(&f, Qt::Key_Backspace); }, QStringLiteral("ab"),
         1},
        {"delete before a placeholder", QStringLiteral("a[[!12]]b"), false, 1,
         [](TemplateTextField& f) { QTest::keyClick(&f, Qt::Key_Delete); }, QStringLiteral("ab"),
         1},
        {"right arrow jumps over", QStringLiteral("a[[!12]]b"), false, 1,
         [](TemplateTextField& f) { QTest::keyClick(&f, Qt::Key_Right); },
         QStringLiteral("a[[!12]]b"), 8},
        {"left arrow jumps over", QStringLiteral("a[[!12]]b"), false, 8,
         [](TemplateTextField& f) { QTest::keyClick(&f, Qt::Key_Left); },
         QStringLiteral("a[[!12]]b"), 1},
        {"paste of a placeholder", QString(), false, 0,
         [](TemplateTextField& f) {
             f.insert(QStringLiteral("x[[!12]]y"));
             Q_EMIT f.textEdited(f.text());
         },
         QStringLiteral("x[[!12]]y"), 9},
        {"paste of a broken placeholder", QString(), false, 0,
         [](TemplateTextField& f) {
             // Only the opener "[[!" is expected to go: "xab]]y" has 6 characters and the caret
             // stands behind the last one.
             f.insert(QStringLiteral("x[[!ab]]y"));
             Q_EMIT f.textEdited(f.text());
         },
         QStringLiteral("xab]]y"), 6},
        {"slash refused in a name", QStringLiteral("ab"), false, 2,
         [](TemplateTextField& f) { QTest::keyClicks(&f, QStringLiteral("/")); },
         QStringLiteral("ab"), 2},
        {"slash kept in a path", QStringLiteral("ab"), true, 2,
         [](TemplateTextField& f) { QTest::keyClicks(&f, QStringLiteral("/")); },
         QStringLiteral("ab/"), 3},
        {"insert at the caret", QStringLiteral("ab"), false, 1,
         [](TemplateTextField& f) {
             // The label "x" belongs to no option of the field; only the id reaches the text. The
             // caret moves from 1 by the 7 inserted characters to 8.
             f.insertOption({QStringLiteral("x"), QStringLiteral("12")});
         },
         QStringLiteral("a[[!12]]b"), 8},
    };
    for (const Case& c : cases) {
        // The checks below do not stop the loop, so the trace tells which row a failure belongs
        // to.
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* field = new TemplateTextField(templateOptions(c.initial, c.folders), &window);
        field->resize(300, 30);
        window.resize(400, 500);
        window.show();
        field->setFocus();
        // Placed after the focus is given, so that the action starts at this caret whatever taking
        // the focus did to it.
        field->setCursorPosition(c.caret);
        c.act(*field);
        EXPECT_EQ(field->controller().text(), c.text);
        if (c.caretAfter >= 0) {
            EXPECT_EQ(field->cursorPosition(), c.caretAfter);
        }
    }
}

TEST(TemplateTextField, PanelOnFocusAndTidyOnLeave) {
    QWidget window;
    window.resize(400, 500);
    auto* field =
        new TemplateTextField(templateOptions(QStringLiteral(" a // b /"), true), &window);
    field->setGeometry(20, 400, 300, 30);
    auto* other = new QLineEdit(&window);
    other->setGeometry(20, 450, 100, 30);
    window.show();
    // Qt delivers focus events only within the active window, and the panel depends on them.
    QApplication::setActiveWindow(&window);
    std::vector<QString> reported;
    QObject::connect(field, &TemplateTextField::templateChanged,
                     [&](const QString& t) { reported.push_back(t); });
    field->setFocus();
    ASSERT_TRUE(field->panel());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: the panel ends at
    // row 391 and rows 392 to 399 form the gap of 8 above the field at 400.
    EXPECT_EQ(field->panel()->geometry().bottom(), 400 - 8 - 1);
    EXPECT_EQ(field->labelFor(QStringLiteral("12")),
              std::pair(QStringLiteral("Invoice no."), false));
    EXPECT_EQ(field->labelFor(QStringLiteral("77")), std::pair(QStringLiteral("removed"), true));
    other->setFocus();
    EXPECT_FALSE(field->panel());
    EXPECT_EQ(field->controller().text(), QStringLiteral("a/b"));
    // Calling back() on an empty vector is undefined, so this check has to end the test.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), QStringLiteral("a/b"));

    TemplateTextField::Options readOnly = templateOptions(QString(), false);
    readOnly.readOnly = true;
    auto* locked = new TemplateTextField(readOnly, &window);
    // A child added to a window that is already shown stays hidden until it is shown itself, and a
    // hidden widget would not take the focus.
    locked->show();
    locked->setFocus();
    EXPECT_FALSE(locked->panel());
}

}  // namespace
}  // namespace corvanta
