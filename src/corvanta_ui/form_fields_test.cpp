#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "corvanta_ui/controls.h"
#include "corvanta_ui/form_fields.h"

namespace corvanta {
namespace {

// An untouched form saves every stored text as it was, readable or not.
TEST(FormFields, UntouchedFormSavesStoredTextsUnchanged) {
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
             return new CVFormNumberField(f, QStringLiteral("k"), {}, NumberFieldFormat{},
                                          QStringLiteral("12,x"), p);
         },
         QStringLiteral("12,x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVForm form;
        QWidget page;
        c.build(&form, &page);
        form.save();
        EXPECT_EQ(form.value().value(QStringLiteral("k")), QVariant(c.stored));
    }
}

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
    tags.edit()->end(false);
    QTest::keyClicks(tags.edit(), QStringLiteral("a b,"));
    EXPECT_EQ(tags.tags(),
              (QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(form.instantValue().value(QStringLiteral("tags")), QStringLiteral("x,a,b"));
    form.reset();
    EXPECT_EQ(tags.tags(), QStringList{QStringLiteral("x")});
}

TEST(FormFields, DateTypedDigitsUnreadableTextAndMark) {
    CVForm form;
    CVFormDateField date(&form, QStringLiteral("d"), QStringLiteral("dd.MM.yyyy"),
                         QStringLiteral("garbage"));
    EXPECT_TRUE(date.storedTextUnreadable());
    EXPECT_TRUE(date.date()->value() == std::nullopt);
    date.show();
    date.date()->edit()->setFocus();
    QTest::keyClicks(date.date()->edit(), QStringLiteral("17052024"));
    EXPECT_EQ(date.date()->edit()->text(), QStringLiteral("17.05.2024"));
    EXPECT_FALSE(date.storedTextUnreadable());
    EXPECT_EQ(form.instantValue().value(QStringLiteral("d")),
              QStringLiteral("2024-05-17 00:00:00.000"));
    EXPECT_TRUE(form.validate());
    // A day that does not exist is kept as typed, has no value and fails validation.
    date.date()->edit()->clear();
    QTest::keyClicks(date.date()->edit(), QStringLiteral("31022024"));
    Q_EMIT date.date()->edit()->editingFinished();
    EXPECT_EQ(date.date()->edit()->text(), QStringLiteral("31.02.2024"));
    EXPECT_EQ(form.instantValue().value(QStringLiteral("d")), QString());
    EXPECT_FALSE(form.validate());
    form.patchValue({{QStringLiteral("d"), QStringLiteral("2024-01-02 00:00:00.000")}});
    EXPECT_TRUE(date.date()->value().has_value());
}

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

}  // namespace
}  // namespace corvanta
