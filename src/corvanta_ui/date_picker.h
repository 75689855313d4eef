#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace corvanta {

// What a date field picks.
enum class DateFieldInputType { date, time, dateTime };

// The first and last day the calendar offers.
QDate firstPickableDate();
QDate lastPickableDate();
// A picked time as a value: that time of day on 1 January of year 1, local time.
QDateTime pickedTimeValue(QTime time);
// A picked day and time as one local date-time.
QDateTime combinePicked(QDate day, QTime time);

// The calendar in a dialog over `context`'s window, opening on `today`; none when cancelled.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate today,
                                                 std::optional<QDate> first = std::nullopt);
// The time of day in a dialog, opening at 12:00; none when cancelled.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context);
// The pickers a field of the input type needs, one after the other; none when any is cancelled.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget* context, DateFieldInputType type,
                                                   QDate today);

}  // namespace corvanta
