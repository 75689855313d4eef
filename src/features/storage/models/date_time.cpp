#include "features/storage/models/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>
#include <string_view>

namespace corvanta {
namespace {

constexpr qint64 kMsPerDay = 86400000;
// The Julian day of 1970-01-01, where QDate counts from.
constexpr qint64 kEpochJulianDay = 2440588;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, years counted as
// ISO 8601 counts them (year 0 is 1 BC).
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day) {
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yoe = year - era * 400;
    const qint64 doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year, month, day;
};

Civil civilFromDays(qint64 days) {
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(qint64 year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(qint64 year, qint64 month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The parts of a date-time text, read by either grammar and turned into an instant by one rule.
struct Parts {
    qint64 year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int micro = 0;
    bool hasZone = false;
    int offsetSign = 1, offsetHours = 0, offsetMinutes = 0;
};

std::optional<DateTime> instantOf(const Parts& p) {
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month) ||
        p.hour > 23 || p.minute > 59 || p.second > 59 || p.offsetHours > 23 || p.offsetMinutes > 59)
        return std::nullopt;
    const qint64 days = daysFromCivil(p.year, p.month, p.day);
    const qint64 msOfDay = ((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.micro / 1000;
    // Six-digit years stay far inside 64 bits in milliseconds; only microseconds can overflow.
    qint64 ms = days * kMsPerDay + msOfDay;
    if (!p.hasZone) {
        // A local time: the zone's offset at that wall-clock time.
        const QDate date = QDate::fromJulianDay(days + kEpochJulianDay);
        const QTime time(p.hour, p.minute, p.second, p.micro / 1000);
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        ms = local.toMSecsSinceEpoch();
    } else {
        ms -= qint64(p.offsetSign) * (p.offsetHours * 3600 + p.offsetMinutes * 60) * 1000;
    }
    // Near the lowest instant held, ms * 1000 alone is below the range while the sum with the
    // sub-millisecond part is not: a negative ms is scaled one millisecond nearer to zero.
    const qint64 sub = p.micro % 1000;
    const bool borrow = ms < 0 && sub > 0;
    qint64 micros = 0;
    if (__builtin_mul_overflow(borrow ? ms + 1 : ms, qint64(1000), &micros) ||
        __builtin_add_overflow(micros, borrow ? sub - 1000 : sub, &micros))
        return std::nullopt;
    return DateTime::fromMicroseconds(micros, p.hasZone);
}

// The common written form, "2024-03-05T13:07:09.120123Z" with an optional fraction of any
// length and a "Z", a numeric offset or no zone, read without a regular expression: a stored
// listing holds two dates per item. Nullopt: not of this form, the full grammar decides. Every
// text it takes, the full grammar takes too, with the same parts.
std::optional<Parts> commonFormParts(std::string_view t) {
    auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    auto number = [&](std::size_t at, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i) value = value * 10 + (t[at + std::size_t(i)] - '0');
        return value;
    };
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!digit(i)) return std::nullopt;
    if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
        t[16] != ':')
        return std::nullopt;
    Parts p;
    p.year = number(0, 4);
    p.month = number(5, 2);
    p.day = number(8, 2);
    p.hour = number(11, 2);
    p.minute = number(14, 2);
    p.second = number(17, 2);
    std::size_t at = 19;
    if (at < t.size() && (t[at] == '.' || t[at] == ',')) {
        if (!digit(++at)) return std::nullopt;
        int width = 0;
        for (; digit(at); ++at, ++width)
            if (width < 6) p.micro = p.micro * 10 + (t[at] - '0');
        for (; width < 6; ++width) p.micro *= 10;
    }
    if (at == t.size()) return p;
    p.hasZone = true;
    if (t[at] == 'Z' || t[at] == 'z') {
        ++at;
    } else if (t[at] == '+' || t[at] == '-') {
        p.offsetSign = t[at++] == '-' ? -1 : 1;
        if (!digit(at) || !digit(at + 1)) return std::nullopt;
        p.offsetHours = number(at, 2);
        at += 2;
        if (at < t.size()) {
            // Minutes, with or without a colon before them; a colon needs them.
            if (t[at] == ':') ++at;
            if (!digit(at) || !digit(at + 1)) return std::nullopt;
            p.offsetMinutes = number(at, 2);
            at += 2;
        }
    }
    if (at != t.size()) return std::nullopt;
    return p;
}

std::optional<Parts> fullGrammarParts(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    Parts p;
    p.year = m.captured(1).toLongLong();
    p.month = m.captured(2).toInt();
    p.day = m.captured(3).toInt();
    p.hour = m.captured(4).toInt();
    p.minute = m.captured(5).toInt();
    p.second = m.captured(6).toInt();
    p.micro = (m.captured(7) + QStringLiteral("000000")).left(6).toInt();
    p.hasZone = !m.captured(8).isEmpty();
    if (!m.captured(9).isEmpty()) {
        p.offsetSign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        p.offsetHours = m.captured(10).toInt();
        p.offsetMinutes = m.captured(11).toInt();
    }
    return p;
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

DateTime DateTime::nowLocal(const Clock& clock) {
    return DateTime(clock.now().toLocalTime());
}

std::optional<DateTime> DateTime::parseUtf8(std::string_view text) {
    if (auto parts = commonFormParts(text)) return instantOf(*parts);
    return parseFull(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<DateTime> DateTime::parse(const QString& text) {
    if (text.size() < 64) {
        char latin[64];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            ascii = text[i].unicode() < 128;
            latin[i] = char(text[i].unicode());
        }
        if (ascii) {
            if (auto parts = commonFormParts({latin, std::size_t(text.size())}))
                return instantOf(*parts);
        }
    }
    return parseFull(text);
}

std::optional<DateTime> DateTime::parseFull(const QString& text) {
    const auto parts = fullGrammarParts(text);
    if (!parts) return std::nullopt;
    return instantOf(*parts);
}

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
    const qint64 micro = micros_ - ms * 1000;
    // Local times are the UTC fields moved by the zone's offset at that instant.
    const qint64 offsetMs =
        utc_ ? 0 : qint64(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
    const qint64 shifted = ms + offsetMs;
    const qint64 days = floorDiv(shifted, kMsPerDay);
    const qint64 msOfDay = shifted - days * kMsPerDay;
    const Civil date = civilFromDays(days);

    IsoText out;
    char* p = out.data;
    auto digits = [&p](qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
        p += width;
    };
    if (date.year < 0) *p++ = '-';
    const qint64 year = std::llabs(date.year);
    int yearWidth = 4;
    for (qint64 rest = year / 10000; rest > 0; rest /= 10) ++yearWidth;
    digits(year, yearWidth);
    *p++ = '-';
    digits(date.month, 2);
    *p++ = '-';
    digits(date.day, 2);
    *p++ = 'T';
    digits(msOfDay / 3600000, 2);
    *p++ = ':';
    digits(msOfDay / 60000 % 60, 2);
    *p++ = ':';
    digits(msOfDay / 1000 % 60, 2);
    *p++ = '.';
    digits(msOfDay % 1000, 3);
    if (micro != 0) digits(micro, 3);
    if (utc_) *p++ = 'Z';
    out.size = std::size_t(p - out.data);
    return out;
}

}  // namespace corvanta
