/*
 * Keeps an instant as microseconds since 1970 with a flag for UTC or local, and converts it to and
 * from ISO text. Both parse and parseUtf8 try a cheap reader for the common form first and fall
 * back to parseFull, whose regular expression takes the wider grammar. Writing goes through
 * isoText, which works out the calendar fields by integer arithmetic for years 1 to 9999 and
 * leaves the rest to Qt. Qt's times stop at milliseconds, so the last three digits of the
 * microseconds travel beside them in both directions.
 */
#include "features/file_manager/models/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstring>
#include <string_view>


namespace corvanta {
namespace {

// C++ division rounds toward zero, which would put instants before 1970 in the wrong unit. Here -1
// / 1000 gives -1 and not 0, so the remainder -1 - (-1000) = 999 is not negative.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

QString pad(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

// The instant survives whatever the zone of the value, but a value with a fixed offset or a named
// zone is flagged as UTC, so its own zone is dropped.
DateTime::DateTime(const QDateTime& value)
    : micros_(value.toMSecsSinceEpoch() * 1000), utc_(value.timeSpec() != Qt::LocalTime) {}

DateTime DateTime::fromMicroseconds(qint64 microsecondsSinceEpoch, bool isUtc) {
    DateTime d;
    d.micros_ = microsecondsSinceEpoch;
    d.utc_ = isUtc;
    return d;
}

DateTime DateTime::nowLocal(const Clock& clock) {
    return DateTime(clock.now().toLocalTime());
}

namespace {

// The common written form, "2024-03-05T13:07:09.120123Z" with an optional fraction of any
// length and a "Z", a numeric offset or no zone, read without a regular expression: a stored
// listing holds two dates per item. Nullopt: not of this form, the full grammar decides.
std::optional<DateTime> parseCommonForm(std::string_view t) {
    // Checks the bounds itself, so it may be asked about positions past the end; number does not,
    // and may only read places that digit has accepted.
    auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    auto number = [&](std::size_t at, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i) value = value * 10 + (t[at + std::size_t(i)] - '0');
        return value;
    };
    // Passing this loop also proves that the text has at least 19 characters, which makes the
    // fixed indexes below valid.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!digit(i)) return std::nullopt;
    if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
        t[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    int micro = 0;
    if (at < t.size() && (t[at] == '.' || t[at] == ',')) {
        if (!digit(++at)) return std::nullopt;
        int width = 0;
        // The width keeps counting past six, so further digits are consumed but cut, not rounded,
        // and the padding loop is then skipped. ".12" gives 12 with width 2 and is padded to
        // 120000.
        for (; digit(at); ++at, ++width)
            if (width < 6) micro = micro * 10 + (t[at] - '0');
        for (; width < 6; ++width) micro *= 10;
    }
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), micro / 1000);
    // Without a zone the fields are local time, and QDateTime applies the system's zone rules for
    // that date.
    if (at == t.size()) {
        if (!date.isValid() || !time.isValid()) return std::nullopt;
        const QDateTime local(date, time, Qt::LocalTime);
        return DateTime::fromMicroseconds(local.toMSecsSinceEpoch() * 1000 + micro % 1000, false);
    }
    qint64 offsetSeconds = 0;
    if (t[at] == 'Z' || t[at] == 'z') {
        ++at;
    } else if (t[at] == '+' || t[at] == '-') {
        const bool negative = t[at++] == '-';
        if (!digit(at) || !digit(at + 1)) return std::nullopt;
        offsetSeconds = number(at, 2) * 3600;
        at += 2;
        if (at < t.size() && t[at] == ':') ++at;
        if (at < t.size()) {
            if (!digit(at) || !digit(at + 1)) return std::nullopt;
            offsetSeconds += number(at, 2) * 60;
            at += 2;
        }
        if (negative) offsetSeconds = -offsetSeconds;
    }
    // Catches trailing text as well as a character that starts no zone, such as the space in
    // "09.120 Z", which the full grammar accepts.
    if (at != t.size()) return std::nullopt;
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // The offset is what local time is ahead of UTC, so it is subtracted: 15:07:09 with +02:00
    // becomes 13:07:09 UTC.
    const qint64 ms = days * 86400000 + time.msecsSinceStartOfDay() - offsetSeconds * 1000;
    return DateTime::fromMicroseconds(ms * 1000 + micro % 1000, true);
}

}  // namespace

// An empty result of the fast reader is no verdict on the text, so the full grammar is always
// asked before giving up.
std::optional<DateTime> DateTime::parseUtf8(std::string_view text) {
    if (auto common = parseCommonForm(text)) return common;
    return parseFull(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<DateTime> DateTime::parse(const QString& text) {
    // The fast reader wants bytes, so short ASCII text is narrowed into a stack buffer without
    // allocating. Longer or non-ASCII text goes straight to the full grammar.
    if (text.size() < 64) {
        char latin[64];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            ascii = text[i].unicode() < 128;
            latin[i] = char(text[i].unicode());
        }
        if (ascii) {
            if (auto common = parseCommonForm({latin, std::size_t(text.size())})) return common;
        }
    }
    return parseFull(text);
}

std::optional<DateTime> DateTime::parseFull(const QString& text) {
    // Groups 1 to 7 are the date, time and fraction, 8 the whole zone, 9 to 11 its sign, hours and
    // minutes. The zone is nested in the time part, so a bare date cannot have one and means local
    // midnight. The separators are optional: in "20240305" the year group gives digits back until
    // "2024", "03" and "05" fit.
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
    // Padding before cutting gives six digits for a fraction of any length: "12" becomes 120000
    // and "1204567" becomes 120456.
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

// Drops the microseconds below a millisecond, rounding toward the past, also before 1970.
QDateTime DateTime::toQDateTime() const {
    const qint64 ms = floorDiv(micros_, 1000);
    return utc_ ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QString DateTime::toIso() const {
    const IsoText text = isoText();
    return QString::fromLatin1(text.data, qsizetype(text.size));
}

DateTime::IsoText DateTime::isoText() const {
    const qint64 ms = floorDiv(micros_, 1000);
    // Lies between 0 and 999 even for negative instants, because ms was rounded down.
    const qint64 micro = micros_ - ms * 1000;
    // Local times are the UTC fields moved by the zone's offset at that instant.
    const qint64 offsetMs =
        utc_ ? 0 : qint64(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
    const qint64 shifted = ms + offsetMs;
    const qint64 days = floorDiv(shifted, 86400000);
    const qint64 msOfDay = shifted - days * 86400000;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const qint64 z = days + 719468;
    // The count now starts at 0000-03-01, so a leap day falls at the end of its counted year. An
    // era is 400 years or 146097 days.
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For 1970-01-01, z is 719468, era 4, doe
    // 135080, yoe 369 and doy 306; that gives mp 10, hence day 1 of month 1.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, so they need
    // one more: 369 + 1600 + 1 = 1970.
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    IsoText out;
    if (year < 1 || year > 9999) {
        // Outside four-digit years Qt's calendar (which has no year 0) sets the form.
        const QDateTime value = toQDateTime();
        const QDate d = value.date();
        const QTime t = value.time();
        QString text = pad(d.year(), 4) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') +
                       pad(d.day(), 2) + QLatin1Char('T') + pad(t.hour(), 2) + QLatin1Char(':') +
                       pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) +
                       QLatin1Char('.') + pad(t.msec(), 3);
        if (micro != 0) text += pad(micro, 3);
        if (utc_) text += QLatin1Char('Z');
        const QByteArray latin = text.toLatin1().left(sizeof out.data);
        std::memcpy(out.data, latin.constData(), std::size_t(latin.size()));
        out.size = std::size_t(latin.size());
        return out;
    }
    char* p = out.data;
    // Fills a fixed width from the right with leading zeros and moves p past it. The value must
    // not be negative, which the rounded-down parts above ensure.
    auto digits = [&p](qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
        p += width;
    };
    digits(year, 4);
    *p++ = '-';
    digits(month, 2);
    *p++ = '-';
    digits(day, 2);
    *p++ = 'T';
    digits(msOfDay / 3600000, 2);
    *p++ = ':';
    digits(msOfDay / 60000 % 60, 2);
    *p++ = ':';
    digits(msOfDay / 1000 % 60, 2);
    *p++ = '.';
    digits(msOfDay % 1000, 3);
    // The three extra digits appear only when needed, so a time in whole milliseconds keeps the
    // short form ".120".
    if (micro != 0) digits(micro, 3);
    if (utc_) *p++ = 'Z';
    out.size = std::size_t(p - out.data);
    return out;
}

}  // namespace corvanta
