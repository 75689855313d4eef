/*
 * Asks for a day, a time of day or both in modal dialogs, written as coroutines that resume when a
 * dialog finishes. showDatePicker() and showTimePicker() each create an input widget and pass it
 * to runPicker(), which wraps it in a dialog and tells whether Ok was pressed. The answer is
 * copied out while the Ok press is being handled, since the widget is gone once the dialog is
 * deleted. pickDateTime() chains the two pickers according to the input type.
 */
#include "corvanta_ui/date_picker.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <functional>

#include "corvanta_ui/dialog.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// A picker body in the standard dialog with Cancel and Ok; true when Ok was pressed. `read`
// takes the answer from the body when Ok is pressed, before the dialog deletes it.
QCoro::Task<bool> runPicker(QWidget* context, QWidget* body, const QString& name,
                            std::function<void()> read) {
    QWidget* window = context ? context->window() : nullptr;
    // Declared ahead of the actions because their lambdas capture it by reference and the dialog
    // is created only after them. It lives in the coroutine frame, which stays in place while the
    // dialog is awaited.
    QPointer<CorvantaDialog> dialog;
    std::vector<CorvantaDialogAction> actions;
    actions.push_back({corvanta::tr("common.cancel"),
                       std::nullopt,
                       ButtonType::outlined,
                       [&dialog] {
                           if (dialog) dialog->done(CorvantaDialog::declined);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("pickerCancel")});
    actions.push_back({QStringLiteral("Ok"),
                       std::nullopt,
                       ButtonType::elevated,
                       [&dialog, read] {
                           // Must come before done(), which starts the closing that ends in the
                           // body's deletion.
                           read();
                           if (dialog) dialog->done(CorvantaDialog::confirmed);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("pickerOk")});
    dialog = new CorvantaDialog(nullptr, body, std::move(actions), {}, window);
    dialog->setObjectName(name);
    dialog->setWindowTitle(body->accessibleName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks the parent window; without a parent the whole application is blocked
    // instead.
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int code = co_await dialogFinished(dialog.data());
    // Any other code, such as declined from Cancel, counts as no answer.
    co_return code == CorvantaDialog::confirmed;
}

}  // namespace

QDate firstPickableDate() {
    return {1900, 1, 1};
}

QDate lastPickableDate() {
    return {2100, 1, 1};
}

QDateTime pickedTimeValue(QTime time) {
    // Seconds are dropped: 14:30:45 is stored as 14:30:00.
    return QDateTime(QDate(1, 1, 1), QTime(time.hour(), time.minute()));
}

QDateTime combinePicked(QDate day, QTime time) {
    return QDateTime(day, QTime(time.hour(), time.minute()));
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate today,
                                                 std::optional<QDate> first) {
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setAccessibleName(corvanta::tr("common.date_today"));
    // An absent or invalid `first` falls back to the general lower limit.
    calendar->setMinimumDate(first && first->isValid() ? *first : firstPickableDate());
    calendar->setMaximumDate(lastPickableDate());
    // Set after the range, which bounds it: with `first` on 20 May and today on 17 May, the
    // calendar opens on the 20th.
    calendar->setSelectedDate(today);
    QDate chosen;
    const QString name = QStringLiteral("datePicker");
    // The lambda writes to a local of this coroutine, which stays suspended here until runPicker()
    // is done, so the reference holds.
    const bool ok = co_await runPicker(context, calendar, name,
                                       [&chosen, calendar] { chosen = calendar->selectedDate(); });
    if (!ok || !chosen.isValid()) co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context) {
    auto* time = new QTimeEdit(QTime(12, 0));
    time->setObjectName(QStringLiteral("timePickerEdit"));
    time->setAccessibleName(QStringLiteral("HH:mm"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    QTime chosen;
    const QString name = QStringLiteral("timePicker");
    const bool ok =
        co_await runPicker(context, time, name, [&chosen, time] { chosen = time->time(); });
    if (!ok || !chosen.isValid()) co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget* context, DateFieldInputType type,
                                                   QDate today) {
    // The context can be destroyed while the calendar is open; this pointer then becomes null and
    // the second picker is skipped.
    QPointer<QWidget> self(context);
    if (type == DateFieldInputType::time) {
        const std::optional<QTime> time = co_await showTimePicker(context);
        co_return time ? std::optional(pickedTimeValue(*time)) : std::nullopt;
    }
    const std::optional<QDate> day = co_await showDatePicker(context, today);
    if (!day) co_return std::nullopt;
    // A plain day is reported as local midnight.
    if (type == DateFieldInputType::date) co_return QDateTime(*day, QTime(0, 0));
    if (!self) co_return std::nullopt;
    const std::optional<QTime> time = co_await showTimePicker(context);
    // Cancelling the time also discards the day already picked.
    if (!time) co_return std::nullopt;
    co_return combinePicked(*day, *time);
}

}  // namespace corvanta
