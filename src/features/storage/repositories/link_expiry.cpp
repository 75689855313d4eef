/*
 * Turns a picked day into the last millisecond of that day, shifted from local time to UTC.
 */
#include "features/storage/repositories/link_expiry.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace corvanta {

std::optional<QString> linkExpiryUtc(const QString& day) {
    static const QRegularExpression form(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    if (!form.match(day).hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(day, QStringLiteral("dd.MM.yyyy"));
    // The pattern lets 31.02.2025 through; the calendar check refuses it here.
    if (!date.isValid()) return std::nullopt;
    const QDateTime end(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    return end.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace corvanta
