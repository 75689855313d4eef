/*
 * Drives the pickers through DateTextField as a user would: it clicks the calendar button, finds
 * the dialog by object name, changes its input and presses Ok or Cancel. A table of cases gives
 * the expected value, field text and whether a report is due. Dialogs and reports are polled for
 * with a time limit, because the picking goes on in coroutines after the click. A separate test
 * covers the disabled field.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimeEdit>

#include "corvanta_ui/controls.h"
#include "corvanta_ui/date_picker.h"
#include "corvanta_ui/dialog.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

// Polls for up to three seconds and returns null when no dialog turns up, which is why callers
// assert on the result. Only visible dialogs count, as a finished one may still exist until its
// deferred deletion.
CorvantaDialog* waitForPicker(QWidget& window, const QString& name) {
    CorvantaDialog* found = nullptr;
    test::waitUntil(
        [&] {
            for (auto* d : window.findChildren<CorvantaDialog*>(name))
                if (d->isVisible()) found = d;
            return found != nullptr;
        },
        3000);
    return found;
}

// Finds the button by the object name runPicker() gives its action, so the press takes the same
// path as a real one.
void answerPicker(CorvantaDialog* dialog, bool ok) {
    auto* button = dialog->findChild<CVButton*>(ok ? QStringLiteral("pickerOk")
                                                   : QStringLiteral("pickerCancel"));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The calendar button runs the pickers the input type needs; a choice is reported once, a
// cancelled picker changes nothing.
TEST(DatePicker, PicksByInputTypeAndReportsOnce) {
    struct Case {
        const char* name;
        DateFieldInputType type;
        QString pattern;
        bool cancelTime;
        std::optional<QDateTime> expected;
        QString shown;
    };
    const std::vector<Case> cases{
        {"date", DateFieldInputType::date, QStringLiteral("dd.MM.yyyy"), false,
         QDateTime(QDate(2024, 5, 17), QTime(0, 0)), QStringLiteral("17.05.2024")},
        {"time", DateFieldInputType::time, QStringLiteral("HH:mm"), false,
         QDateTime(QDate(1, 1, 1), QTime(14, 30)), QStringLiteral("14:30")},
        {"date and time", DateFieldInputType::dateTime, QStringLiteral("dd.MM.yyyy HH:mm"), false,
         QDateTime(QDate(2024, 5, 17), QTime(14, 30)), QStringLiteral("17.05.2024 14:30")},
        {"time cancelled", DateFieldInputType::dateTime, QStringLiteral("dd.MM.yyyy HH:mm"), true,
         std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        QWidget window;
        window.resize(800, 700);
        auto* field = new DateTextField(c.pattern, std::nullopt, &window);
        field->setInputType(c.type);
        // Has to be set before the click, because the calendar's opening day is compared with this
        // clock.
        field->setClock(&clock);
        std::vector<std::optional<QDateTime>> reports;
        QObject::connect(field, &DateTextField::changed,
                         [&](std::optional<QDateTime> v) { reports.push_back(v); });
        window.show();
        // Returns while the picker is still showing, since the dialog is opened with open() and
        // doesn't block; the steps below can then operate it.
        QTest::mouseClick(field->calendarButton(), Qt::LeftButton);
        // The date-time cases pass through both blocks in this order, the calendar first; the
        // other types skip one of them.
        if (c.type != DateFieldInputType::time) {
            CorvantaDialog* days = waitForPicker(window, QStringLiteral("datePicker"));
            ASSERT_TRUE(days);
            auto* calendar = days->findChild<QCalendarWidget*>();
            EXPECT_EQ(calendar->selectedDate(),
                      clock.now().toLocalTime().date());  // opens on today
            EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
            EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
            calendar->setSelectedDate(QDate(2024, 5, 17));
            answerPicker(days, true);
        }
        if (c.type != DateFieldInputType::date) {
            CorvantaDialog* times = waitForPicker(window, QStringLiteral("timePicker"));
            ASSERT_TRUE(times);
            auto* time = times->findChild<QTimeEdit*>();
            EXPECT_EQ(time->time(), QTime(12, 0));
            // Also set when the time is about to be cancelled, so that case shows that an edited
            // time is thrown away.
            time->setTime(QTime(14, 30));
            answerPicker(times, !c.cancelTime);
        }
        // When no report is expected, the wait simply gives a wrong one 200 ms to appear.
        test::waitUntil([&] { return !reports.empty(); }, c.expected ? 3000 : 200);
        if (c.expected) {
            // One report even for a date and time, although two dialogs were answered.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front(), c.expected);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // After a cancelled picker the value is still empty and the text blank, as at the start.
        EXPECT_EQ(field->value(), c.expected);
        EXPECT_EQ(field->edit()->text(), c.shown);
    }
}

TEST(DatePicker, DisabledFieldOpensNothing) {
    QWidget window;
    auto* field = new DateTextField(QStringLiteral("dd.MM.yyyy"), std::nullopt, &window);
    field->setEnabled(false);
    window.show();
    QTest::mouseClick(field->calendarButton(), Qt::LeftButton);
    // Calling pick() directly goes around the button, so the field's own handling of the disabled
    // state is covered as well as the ignored click.
    test::runTask(field->pick());
    EXPECT_TRUE(window.findChildren<CorvantaDialog*>().isEmpty());
}

}  // namespace
}  // namespace corvanta
