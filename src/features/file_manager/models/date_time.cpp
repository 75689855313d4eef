#include "features/file_manager/models/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "utils/clock.h"

namespace corvanta {
namespace {

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

QString pad(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

DateTime::DateTime(const QDateTime& value)
    : micros_(value.toMSecsSinceEpoch() * 1000), utc_(value.timeSpec() != Qt::LocalTime) {}

DateTime DateTime::fromMicroseconds(qint64 microsecondsSinceEpoch, bool isUtc) {
    DateTime d;
    d.micros_ = microsecondsSinceEpoch;
    d.utc_ = isUtc;
    return d;
}

DateTime DateTime::nowLocal() {
    return DateTime(Clock::instance().now().toLocalTime());
}

std::optional<DateTime> DateTime::parse(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int micro = fraction.toInt();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, micro / 1000);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const bool hasZone = !m.captured(8).isEmpty();
    if (!hasZone) {
        const QDateTime local(date, time, Qt::LocalTime);
        return fromMicroseconds(local.toMSecsSinceEpoch() * 1000 + micro % 1000, false);
    }
    qint64 offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        offsetSeconds = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        if (m.captured(9) == QLatin1String("-")) offsetSeconds = -offsetSeconds;
    }
    const QDateTime utc(date, time, QTimeZone::utc());
    return fromMicroseconds((utc.toMSecsSinceEpoch() - offsetSeconds * 1000) * 1000 + micro % 1000,
                            true);
}

QDateTime DateTime::toQDateTime() const {
    const qint64 ms = floorDiv(micros_, 1000);
    return utc_ ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QString DateTime::toIso() const {
    const QDateTime value = toQDateTime();
    const QDate d = value.date();
    const QTime t = value.time();
    const qint64 micro = micros_ - floorDiv(micros_, 1000) * 1000;
    QString out = pad(d.year(), 4) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') +
                  pad(d.day(), 2) + QLatin1Char('T') + pad(t.hour(), 2) + QLatin1Char(':') +
                  pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) + QLatin1Char('.') +
                  pad(t.msec(), 3);
    if (micro != 0) out += pad(micro, 3);
    if (utc_) out += QLatin1Char('Z');
    return out;
}

}  // namespace corvanta
