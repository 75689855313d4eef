#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>
#include <string_view>

#include "utils/clock.h"

namespace corvanta {

// An instant with microsecond precision that remembers whether it is a local or a UTC time.
// Item records keep what the connector produced and write it back in the same form.
class DateTime {
public:
    DateTime() = default;
    // Takes the QDateTime's instant; UTC and fixed-offset values count as UTC.
    DateTime(const QDateTime& value);  // NOLINT: connectors hand QDateTime values over
    static DateTime fromMicroseconds(qint64 microsecondsSinceEpoch, bool isUtc);
    // The clock's current local time.
    static DateTime nowLocal(const Clock& clock);

    // ISO 8601: the written form, a Z suffix or a numeric offset up to 23:59 (giving UTC), or
    // no zone designator (a local time); years of four to six digits with an optional sign,
    // counted as ISO 8601 counts them (0 is 1 BC). Nullopt for any other text and for instants
    // outside the range held (about the years -290000 to 290000).
    static std::optional<DateTime> parse(const QString& text);
    static std::optional<DateTime> parseUtf8(std::string_view text);
    // The same by the full grammar alone, without the fast path of the common form.
    static std::optional<DateTime> parseFull(const QString& text);

    // 2024-03-05T14:07:09.120 (local) or 2024-03-05T13:07:09.120Z (UTC); three more digits
    // follow the milliseconds when the microsecond part is not zero. Years past 9999 take as
    // many digits as they need, years before 0 a minus sign and at least four digits.
    QString toIso() const;
    // The same text in a fixed buffer, written without Qt's date types when it can be: the
    // stored form of a large listing writes two dates per item.
    struct IsoText {
        char data[48];
        std::size_t size = 0;
        std::string_view view() const { return {data, size}; }
    };
    IsoText isoText() const;
    QDateTime toQDateTime() const;

    qint64 microsecondsSinceEpoch() const { return micros_; }
    bool isUtc() const { return utc_; }

    // Equal when the instant and the local/UTC flag are equal; ordered by instant alone.
    bool operator==(const DateTime&) const = default;
    std::strong_ordering compareInstant(const DateTime& other) const {
        return micros_ <=> other.micros_;
    }

private:
    qint64 micros_ = 0;
    bool utc_ = true;
};

}  // namespace corvanta
