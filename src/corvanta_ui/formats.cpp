/*
 * Turns dates and numbers into field text and back. Localized text goes through ICU: dateFormat()
 * and decimalFormat() hand out cached formats, which the date functions and
 * NumberFieldFormat::formatDouble() use at once and do not keep. Stored forms, masks and number
 * patterns are built by hand and do not depend on a locale. While a number is typed, formatEdit()
 * reduces the text to its digits, scales them to a value and has formatDouble() write it anew. The
 * caches are unlocked statics, so the ICU-backed functions belong on one thread.
 */
#include "corvanta_ui/formats.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QHash>
#include <charconv>
#include <cmath>
#include <memory>

#include "utils/localization.h"

namespace corvanta {

namespace {

// Both string types hold UTF-16, so the units are copied as they are. The length is passed along,
// so the text need not end at a null.
icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// getBuffer() does not promise a terminating null, hence the explicit length.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& locale) {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(locale.toStdString(), status);
}

// A quote that opens literal text and is never closed ("''" is a quote mark itself).
bool hasOpenQuote(const QString& pattern) {
    // Flips at each single quote: "'Es ist' HH' Uhr'" flips four times and ends closed, "'open
    // quote dd" flips once and ends open.
    bool open = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'\'') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            ++i;
            continue;
        }
        open = !open;
    }
    return open;
}

// Building an ICU format loads its locale's data and compiles its pattern, which costs more
// than formatting a hundred values; a form of many date or number fields asks for the same few
// formats again and again. They are kept here (the UI thread's, like every caller), a few
// dozen at most.
template <class Format>
class KeptFormats {
public:
    // The cache owns the result. A later get() may clear the cache and delete it, so callers must
    // use the pointer before asking this cache again. make() returns a raw pointer whose ownership
    // passes to the cache; a null result is stored like any other and found again by its key.
    template <class Make>
    const Format* get(const QString& key, Make&& make) {
        if (const auto it = kept_.constFind(key); it != kept_.constEnd()) return it->get();
        // Checked only on a miss and before inserting, so the cache never exceeds 64 entries.
        // Dropping all of them costs only a rebuild and needs no record of use.
        if (kept_.size() >= kMostKept) kept_.clear();
        std::shared_ptr<const Format> made(make());
        kept_.insert(key, made);
        return made.get();
    }

private:
    static constexpr qsizetype kMostKept = 64;
    // QHash copies its values when it detaches, which rules out unique_ptr.
    QHash<QString, std::shared_ptr<const Format>> kept_;
};

// Null for a pattern ICU refuses, kept as well so that it is not built again.
const icu::SimpleDateFormat* dateFormat(const QString& pattern, const QString& locale) {
    // Refused before ICU is asked; formatDateTime() then gives the empty text and parseDateTime()
    // none.
    if (pattern.isEmpty() || hasOpenQuote(pattern)) return nullptr;
    static KeptFormats<icu::SimpleDateFormat> kept;
    // The line break keeps locale and pattern apart in the key. The return type is spelled out
    // because the lambda returns both nullptr and a pointer, which cannot be deduced to one type.
    return kept.get(locale + u'\n' + pattern, [&]() -> icu::SimpleDateFormat* {
        UErrorCode status = U_ZERO_ERROR;
        auto format =
            std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icuLocale(locale), status);
        if (U_FAILURE(status)) return nullptr;
        // A lenient format would roll 31.02.2024 over to 2 March instead of failing.
        format->setLenient(false);
        return format.release();
    });
}

const icu::DecimalFormat* decimalFormat(const QString& pattern, const QString& locale,
                                        int decimalDigits) {
    static KeptFormats<icu::DecimalFormat> kept;
    const QString key = locale + u'\n' + QString::number(decimalDigits) + u'\n' + pattern;
    return kept.get(key, [&]() -> icu::DecimalFormat* {
        UErrorCode status = U_ZERO_ERROR;
        // The format adopts the symbols, so they are not deleted here. ICU calls do nothing once
        // the status holds a failure, so one check after both calls is enough.
        auto* symbols = new icu::DecimalFormatSymbols(icuLocale(locale), status);
        auto format = std::make_unique<icu::DecimalFormat>(toIcu(pattern), symbols, status);
        if (U_FAILURE(status)) return nullptr;
        // Overrides the decimals in the pattern, which has at least one even when none are wanted:
        // for 0 decimals and 2 leading zeros the pattern is ",#00.0", yet 5 is written "05".
        format->setMinimumFractionDigits(decimalDigits);
        format->setMaximumFractionDigits(decimalDigits);
        return format.release();
    });
}

}  // namespace

QString uiDateLocale() {
    return Localization::instance().locale() == QStringLiteral("de") ? QStringLiteral("de")
                                                                     : QStringLiteral("en-US");
}

QString formatDateTime(const QString& pattern, const QDateTime& value, const QString& locale) {
    const auto* format = dateFormat(pattern, locale);
    if (!format || !value.isValid()) return {};
    icu::UnicodeString out;
    // UDate counts milliseconds since 1970 in UTC, the same scale as toMSecsSinceEpoch().
    format->format(UDate(value.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

std::optional<QDateTime> parseDateTime(const QString& pattern, const QString& text,
                                       const QString& locale) {
    const auto* format = dateFormat(pattern, locale);
    if (!format || text.isEmpty()) return std::nullopt;
    icu::ParsePosition position(0);
    const icu::UnicodeString input = toIcu(text);
    const UDate date = format->parse(input, position);
    // ICU stops quietly at the first character it does not need, so the whole input must have been
    // used: "17.05.2024x" stops at 10 of 11 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(date));
}

QString dateMask(const QString& pattern) {
    QString mask;
    for (QChar c : pattern) mask += (c.isLetterOrNumber() && c.unicode() < 128) ? u'#' : c;
    return mask;
}

QString applyDateMask(const QString& mask, const QString& typed) {
    QString digits;
    for (QChar c : typed)
        if (c.isDigit()) digits += c;
    QString out;
    int next = 0;
    // Ends with the last digit, so no literal is left trailing. For "##.##.####", "17" stays "17",
    // while "170" becomes "17.0" because a digit is still waiting when the dot is reached.
    for (int i = 0; i < mask.size() && next < digits.size(); ++i) {
        if (mask[i] == u'#')
            out += digits[next++];
        else
            out += mask[i];  // a literal, reached because a digit follows
    }
    return out;
}

QString dateTimeTextForm(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> readStoredDateTime(const QString& text, bool* unreadable) {
    if (unreadable) *unreadable = false;
    const QString trimmed = text.trimmed();
    // No date is a legitimate state, so `unreadable` stays false here.
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("[today]"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QString iso = trimmed;
    // An ISO day such as "2024-05-17" takes ten characters, so index 10 is the separator; this
    // lets the text from dateTimeTextForm() be read back.
    if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(iso, Qt::ISODate);
    if (!parsed.isValid()) {
        // The last attempt takes a day alone, as midnight local time.
        const QDate day = QDate::fromString(iso, Qt::ISODate);
        if (day.isValid()) parsed = QDateTime(day, QTime(0, 0));
    }
    if (!parsed.isValid()) {
        if (unreadable) *unreadable = true;
        return std::nullopt;
    }
    // Text with an offset or "Z" is shifted to local time; text without one was already read as
    // local and stays the same.
    return parsed.toLocalTime();
}

QString generatePatternFromCount(int decimalDigits, int leadingZeros) {
    // At least one zero, so that 0.5 does not lose its leading digit.
    const int zeros = std::max(1, leadingZeros);
    QString pattern;
    if (zeros > 3) {
        // The remainder comes first, then whole groups: 7 gives "0" and two times ",000", so
        // "0,000,000"; 6 has no remainder and starts with the comma.
        pattern = QString(zeros % 3, u'0') + QStringLiteral(",000").repeated(zeros / 3);
    } else {
        pattern = QStringLiteral(",") + QString(3 - zeros, u'#') + QString(zeros, u'0');
    }
    return pattern + u'.' + QString(std::max(1, decimalDigits), u'0');
}

int getLeadingZerosCountFromPattern(const std::optional<QString>& pattern) {
    const QString p = pattern.value_or(QStringLiteral("00.00"));
    // A missing mark gives -1, so the maximum picks the one that is there. Only what stands before
    // it counts: "#,##0.00" gives 1, not 3. Without zeros the "#" are counted, so "###.##" gives
    // 3.
    const qsizetype end = std::max(p.lastIndexOf(u'.'), p.lastIndexOf(u','));
    if (end < 0) return 0;
    const QString head = p.left(end + 1);
    const int zeros = int(head.count(u'0'));
    return zeros > 0 ? zeros : int(head.count(u'#'));
}

QString numberTextForm(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // -0.0 equals 0, so only the sign bit tells them apart.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // That is at most 24 characters, so the buffer cannot run out.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    const std::string sci(buffer, end);  // "-1.2345e+03"
    const auto e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::stoi(sci.substr(e + 1));
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    // The digits without the point; the exponent then says where the point goes. 1234.5 is
    // "1.2345e+03": digits "12345", exponent 3, so the point follows the fourth digit.
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const double magnitude = std::fabs(value);
    std::string out;
    if (magnitude < 1e-6 || magnitude >= 1e21) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "e";
        out += exponent >= 0 ? "+" : "-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // 0.000001 has exponent -6, so five zeros go between the point and the "1".
        out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (std::size_t(exponent + 1) >= digits.size()) {
        // Whole numbers are padded up to the point: 1e20 has one digit and gets twenty zeros, then
        // ".0".
        out = digits + std::string(std::size_t(exponent + 1) - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, std::size_t(exponent + 1)) + "." +
              digits.substr(std::size_t(exponent + 1));
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

QString NumberFieldFormat::locale() const {
    return display == NumberDisplayFormat::commaThousandsDotDecimals ? QStringLiteral("en-US")
                                                                     : QStringLiteral("de");
}

QString NumberFieldFormat::formatDouble(double value) const {
    const auto* format = decimalFormat(pattern(), locale(), decimalDigits);
    if (!format) return numberTextForm(value);
    icu::UnicodeString out;
    // The sign is taken off and put back by hand, so it stands in front whatever the locale.
    format->format(std::fabs(value), out);
    return (value < 0 ? QStringLiteral("-") : QString()) + fromIcu(out);
}

std::optional<double> NumberFieldFormat::stringToDouble(const QString& input) const {
    QString text = input;
    if (display == NumberDisplayFormat::commaThousandsDotDecimals) {
        if (text.contains(u',') && text.lastIndexOf(u',') < text.indexOf(u'.')) text.remove(u',');
    } else {
        if (text.contains(u'.') && text.lastIndexOf(u'.') < text.indexOf(u',')) text.remove(u'.');
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0) text[comma] = u'.';
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString NumberFieldFormat::formatEdit(const QString& oldText, const QString& newText) const {
    const bool negative = newText.startsWith(u'-');
    QString digits;
    for (QChar c : newText)
        if (c.isDigit()) digits += c;
    // The last character was deleted and it was no digit. Formatting would only put it back, so
    // the digit before it goes instead.
    if (newText.size() + 1 == oldText.size() && oldText.startsWith(newText) &&
        !oldText.back().isDigit() && !digits.isEmpty())
        digits.chop(1);
    if (digits.size() > 15) digits.truncate(15);
    // Deleting the end of "0,01" or "00,01" leaves the digits "00" or "000"; the field empties
    // rather than showing a zero that cannot be deleted.
    if (digits.isEmpty() || digits == QStringLiteral("00") || digits == QStringLiteral("000"))
        return negative ? QStringLiteral("-") : QString();
    // With 2 decimals, typing "2" after "0,01" gives the digits "0012", so 12 / 100, shown as
    // "0,12".
    const double value = digits.toDouble() / std::pow(10.0, decimalDigits);
    return (negative ? QStringLiteral("-") : QString()) + formatDouble(value);
}

QString sanitizeWholeNumber(const QString& text) {
    if (!text.contains(u'-')) return text;
    QString rest = text;
    // A "-" typed anywhere moves to the front: "12-3" becomes "-123". Other characters pass
    // through untouched.
    rest.remove(u'-');
    return u'-' + rest;
}

const QStringList& dateFormatPatterns(DateFormatType type) {
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const QStringList dateTime = {
        "yyyy-MM-dd HH:mm",      "dd.MM.yy HH:mm",         "dd.MM.yyyy HH:mm:ss",
        "dd-MMM-yy HH:mm",       "dd-MMM-yyyy HH:mm",      "dd-MM-yy HH:mm",
        "dd-MM-yyyy HH:mm",      "MM/dd/yy hh:mm a",       "MM/dd/yyyy hh:mm a",
        "yy/MM/dd HH:mm",        "yyyy/MM/dd HH:mm",       "MMM dd yy HH:mm",
        "EEE, MMMM dd yy HH:mm", "EEEE, MMMM dd yy HH:mm", "'Heute ist' EEEE 'es ist' HH:mm 'Uhr'"};
    static const QStringList date = {
        "yyyy-MM-dd", "dd.MM.yy",    "dd.MM.yyyy",      "dd-MMM-yy",        "dd-MM-yy",
        "dd-MM-yyyy", "dd-MMM-yyyy", "MM/dd/yy",        "MM/dd/yyyy",       "yy/MM/dd",
        "yyyy/MM/dd", "MMM dd yy",   "EEE, MMMM dd yy", "EEEE, MMMM dd yy", "'Heute ist' EEEE"};
    static const QStringList time = {"HH:mm", "HH:mm:ss", "hh:mm a", "hh:mm:ss a",
                                     "'Es ist' HH' Uhr'"};
    switch (type) {
        case DateFormatType::dateTime:
            return dateTime;
        case DateFormatType::date:
            return date;
        case DateFormatType::time:
            break;
    }
    return time;
}

}  // namespace corvanta
