/*
 * Runs the pattern field against a fixed clock and checks the label prefix, the visibility of the
 * example, the number of patterns offered and the reported choice.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "corvanta_ui/date_format_field.h"
#include "support/fake_clock.h"

namespace corvanta {
namespace {

TEST(DateFormatTextField, OffersEveryPatternWithExamples) {
    test::FakeClock clock(QDateTime(QDate(2024, 5, 17), QTime(14, 30), Qt::LocalTime));
    struct Case {
        const char* what;
        DateFormatType type;
        std::optional<QString> initial;
        bool isPath;
        QString typed;
        int offered;
        bool example;
    };
    // The first case has no initial pattern and the last one an unclosed quote; both expect a
    // hidden example line, while the list still offers its full count.
    const std::vector<Case> cases = {
        {"time, nonsense typed", DateFormatType::time, std::nullopt, false, QStringLiteral("xyz"),
         5, false},
        {"date path", DateFormatType::date, QStringLiteral("dd.MM.yyyy"), true, {}, 15, true},
        {"date and time", DateFormatType::dateTime, QStringLiteral("yyyy"), false, {}, 15, true},
        {"open quote", DateFormatType::date, QStringLiteral("'abc"), false, {}, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(500, 600);
        auto* field = new DateFormatTextField(c.type, c.initial, c.isPath, &window, &clock);
        field->resize(300, 80);
        window.show();
        // Focus events need an active window, and the cases that type nothing depend on FocusIn to
        // open the list.
        QApplication::setActiveWindow(&window);
        std::vector<QString> reported;
        QObject::connect(field, &DateFormatTextField::changed,
                         [&](const QString& p) { reported.push_back(p); });
        // isVisibleTo() asks whether the label would show if the field did, so the result doesn't
        // depend on the window being on screen.
        EXPECT_EQ(field->example()->isVisibleTo(field), c.example);
        EXPECT_EQ(field->label().startsWith(QStringLiteral("Path: ")), c.isPath);
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), c.typed);
        ASSERT_TRUE(field->suggestions());
        EXPECT_EQ(field->suggestions()->count(), c.offered);
        // Picks the last row, such as index 14 of 15.
        field->choose(c.offered - 1);
        EXPECT_FALSE(field->suggestions());
        ASSERT_FALSE(reported.empty());
        // Typing has already reported each keystroke, so only the last report belongs to the
        // choice.
        EXPECT_EQ(reported.back(), field->edit()->text());
    }
    QWidget window;
    DateFormatTextField date(DateFormatType::date, QStringLiteral("dd.MM.yyyy"), false, &window,
                             &clock);
    EXPECT_EQ(date.example()->text(), QStringLiteral("17.05.2024"));
}

}  // namespace
}  // namespace corvanta
