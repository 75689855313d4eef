/*
 * Checks the date and number texts against fixed examples and against their own reverse functions.
 * The date tests write each offered pattern in both locales and read the numeric ones back, then
 * cover strict reading, masks and stored texts. The number tests cover patterns built from counts,
 * the plain text form, and typing, where each result is fed back as the old text of the next
 * keystroke.
 */
#include <gtest/gtest.h>

#include "corvanta_ui/formats.h"

namespace corvanta {
namespace {

// Chosen so that wrong output shows: 14:30 differs between the 24-hour and 12-hour clocks, and
// Friday and May have other names in German.
const QDateTime kFriday(QDate(2024, 5, 17), QTime(14, 30, 5));

TEST(DateFormats, EveryOfferedPatternInGermanAndAmericanEnglish) {
    for (DateFormatType type :
         {DateFormatType::dateTime, DateFormatType::date, DateFormatType::time}) {
        for (const QString& pattern : dateFormatPatterns(type)) {
            for (const QString& locale : {QStringLiteral("de"), QStringLiteral("en-US")}) {
                const QString text = formatDateTime(pattern, kFriday, locale);
                const std::string where = pattern.toStdString() + " / " + locale.toStdString();
                // Stops the test here, since the checks below would say nothing useful about an
                // empty text.
                ASSERT_FALSE(text.isEmpty()) << where;
                if (pattern.contains(QStringLiteral("yyyy"))) {
                    EXPECT_TRUE(text.contains("2024")) << where;
                }
                if (pattern.contains(QStringLiteral("HH"))) {
                    EXPECT_TRUE(text.contains("14")) << where;
                }
                // The comparison is case-sensitive, so "hh" finds only the 12-hour patterns, where
                // 14:30 must read 02:30.
                if (pattern.contains(QStringLiteral("hh"))) {
                    EXPECT_TRUE(text.contains("02:30")) << where;
                }
                if (pattern.contains(QStringLiteral("EEEE"))) {
                    EXPECT_TRUE(text.contains(locale == "de" ? "Freitag" : "Friday")) << where;
                }
                if (pattern.contains(QStringLiteral("MMMM"))) {
                    EXPECT_TRUE(text.contains(locale == "de" ? "Mai" : "May")) << where;
                }
                EXPECT_FALSE(text.contains(u'\'')) << where;  // quotes are literal marks only
                // Numeric patterns read their own text back to the minute.
                if (!pattern.contains(u'E') && !pattern.contains(QStringLiteral("MMM")) &&
                    !pattern.contains(u'\'') && type != DateFormatType::time) {
                    // Patterns with "yy" write only "24"; ICU places two-digit years from 80 years
                    // before to 20 years after the present, which gives 2024 again.
                    const auto back = parseDateTime(pattern, text, locale);
                    ASSERT_TRUE(back.has_value()) << where;
                    EXPECT_EQ(back->date(), kFriday.date()) << where;
                }
            }
        }
    }
    // 15 date-time, 15 date and 5 time patterns. Adding or removing one means changing this
    // number.
    EXPECT_EQ(dateFormatPatterns(DateFormatType::dateTime).size() +
                  dateFormatPatterns(DateFormatType::date).size() +
                  dateFormatPatterns(DateFormatType::time).size(),
              35);
}

TEST(DateFormats, StrictReadingAndBadPatterns) {
    // Parts the pattern does not name come back as zero, here midnight.
    EXPECT_EQ(parseDateTime("dd.MM.yyyy", "17.05.2024"),
              QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    EXPECT_FALSE(parseDateTime("dd.MM.yyyy", "31.02.2024"));  // not rolled over to March
    // Text cut off partway is refused at each stage, so a half-typed date never passes for a whole
    // one.
    EXPECT_FALSE(parseDateTime("dd.MM.yyyy", "17.05."));
    EXPECT_FALSE(parseDateTime("dd.MM.yyyy", "17.05"));
    EXPECT_FALSE(parseDateTime("dd.MM.yyyy", "1"));
    EXPECT_FALSE(parseDateTime("dd.MM.yyyy", "17.05.2024x"));
    // With only a time in the pattern, the day falls back to 1 January 1970.
    EXPECT_EQ(parseDateTime("HH:mm", "14:30"), QDateTime(QDate(1970, 1, 1), QTime(14, 30)));
    EXPECT_EQ(formatDateTime("'open quote dd", kFriday, "de"), QString());  // no crash, no text
    EXPECT_FALSE(parseDateTime("'open quote dd", "17"));
}

TEST(DateFormats, MaskFillsLiteralsAsDigitsArrive) {
    const QString mask = dateMask("dd.MM.yyyy");
    EXPECT_EQ(mask, QStringLiteral("##.##.####"));
    // "17" shows no dot yet, because a literal waits for the digit after it. Typed dots are
    // dropped and set again from the mask, the ninth digit of "17.05.20241" finds no slot, and the
    // letter in "1a7" vanishes.
    const struct {
        QString typed;
        QString shown;
    } cases[] = {{"1", "1"},
                 {"17", "17"},
                 {"170", "17.0"},
                 {"17052024", "17.05.2024"},
                 {"17.05.20241", "17.05.2024"},
                 {"1a7", "17"}};
    for (const auto& c : cases)
        EXPECT_EQ(applyDateMask(mask, c.typed), c.shown) << c.typed.toStdString();
    EXPECT_EQ(applyDateMask(dateMask("HH:mm"), "1430"), QStringLiteral("14:30"));
}

TEST(DateFormats, StoredTextsAndTextForm) {
    // Starts as true so that the first check proves the call itself clears it.
    bool unreadable = true;
    EXPECT_FALSE(readStoredDateTime("[TODAY]", &unreadable));
    EXPECT_FALSE(unreadable);
    EXPECT_FALSE(readStoredDateTime("", &unreadable));
    EXPECT_FALSE(readStoredDateTime("not a date", &unreadable));
    EXPECT_TRUE(unreadable);
    const auto utc = readStoredDateTime("2024-05-17T08:00:00Z");
    ASSERT_TRUE(utc);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(utc->toUTC(), QDateTime(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC));
    // A time stored under a placeholder day must keep its clock time; without an offset in the
    // text no zone shift applies.
    EXPECT_EQ(readStoredDateTime("0001-01-01 14:30:00.000")->time(), QTime(14, 30));
    EXPECT_EQ(dateTimeTextForm(QDateTime(QDate(2024, 5, 17), QTime(0, 0))),
              QStringLiteral("2024-05-17 00:00:00.000"));
}

TEST(NumberFormats, PatternsFromCountsAndBack) {
    EXPECT_EQ(generatePatternFromCount(2, 2), QStringLiteral(",#00.00"));
    // A count of 0 decimals still writes one; formatDouble() sets the real number of decimals on
    // the format.
    EXPECT_EQ(generatePatternFromCount(0, 4), QStringLiteral("0,000.0"));
    // A count of 0 leading zeros is raised to 1.
    EXPECT_EQ(generatePatternFromCount(2, 0), QStringLiteral(",##0.00"));
    EXPECT_EQ(getLeadingZerosCountFromPattern(std::nullopt), 2);
    // Only the zero before the point counts; the two decimals do not.
    EXPECT_EQ(getLeadingZerosCountFromPattern(QStringLiteral("#,##0.00")), 1);
    EXPECT_EQ(getLeadingZerosCountFromPattern(QStringLiteral("###.##")), 3);
    // With neither a point nor a comma there is no integer part to look at, so the result is 0.
    EXPECT_EQ(getLeadingZerosCountFromPattern(QStringLiteral("000")), 0);
    // Every count the tag editor offers, 1 to 10: its integer part, and read back as itself.
    const char* const integerParts[] = {",##0",         ",#00",         ",000",      "0,000",
                                        "00,000",       ",000,000",     "0,000,000", "00,000,000",
                                        ",000,000,000", "0,000,000,000"};
    // Three decimals are used throughout, so counting the zeros after the point by mistake would
    // make every n come back 3 too high.
    for (int n = 1; n <= 10; ++n) {
        const QString pattern = generatePatternFromCount(3, n);
        EXPECT_EQ(pattern, QString::fromLatin1(integerParts[n - 1]) + QStringLiteral(".000")) << n;
        EXPECT_EQ(getLeadingZerosCountFromPattern(pattern), n) << n;
    }
}

TEST(NumberFormats, TextFormOfNumbers) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{12, "12.0"},       {1234.5, "1234.5"},
                 {-0.25, "-0.25"},   {1e-7, "1e-7"},
                 {1e21, "1e+21"},    {0.000001, "0.000001"},
                 {123.45, "123.45"}, {1e20, "100000000000000000000.0"}};
    for (const auto& c : cases) EXPECT_EQ(numberTextForm(c.value), QLatin1String(c.text)) << c.text;
}

TEST(NumberFormats, KeystrokesEnterDigitsFromTheRight) {
    struct Case {
        const char* what;
        NumberFieldFormat format;
        std::vector<QString> shown;  // after each typed digit
    };
    // The numbers are the decimals, then the leading zeros.
    NumberFieldFormat english{NumberDisplayFormat::commaThousandsDotDecimals, 2, 2};
    NumberFieldFormat oneZero{NumberDisplayFormat::dotThousandsCommaDecimals, 2, 1};
    NumberFieldFormat standard;
    const std::vector<Case> cases = {
        {"one leading zero", oneZero, {"0,01", "0,12", "1,23"}},
        {"default field", standard, {"00,01", "00,12", "01,23"}},
        {"comma thousands", english, {"00.01", "00.12", "01.23", "12.34", "123.45"}},
    };
    for (const Case& c : cases) {
        QString text;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            // Step i types the digit i + 1 at the end of the text the step before produced, as a
            // user would.
            text = c.format.formatEdit(text, text + QChar(u'1' + int(i)));
            EXPECT_EQ(text, c.shown[i]) << c.what << " step " << i;
        }
    }
    // The deleted "3" was a digit, so nothing more is removed: "12" over 100 is 0.12.
    EXPECT_EQ(oneZero.formatEdit("1,23", "1,2"), QStringLiteral("0,12"));  // backspace
    // The minus is set aside while the digits are read, then put in front of the padded number.
    EXPECT_EQ(standard.formatEdit("", "-5"), QStringLiteral("-00,05"));
    EXPECT_EQ(standard.formatEdit("", "00"), QString());
    // Past 15 digits nothing more is taken in.
    const QString many = standard.formatEdit("", "1234567890123456789");
    // The first 15 digits are the ones kept, so all 19 typed give the same text as those 15.
    EXPECT_EQ(many, standard.formatEdit("", "123456789012345"));
    EXPECT_EQ(standard.formatDouble(1234.5), QStringLiteral("1.234,50"));
    // Two leading zeros in the pattern mean at least two digits before the comma.
    EXPECT_EQ(standard.formatDouble(5), QStringLiteral("05,00"));
    EXPECT_EQ(standard.stringToDouble("1.234,50"), 1234.5);
    // With no comma in the text, the dot is taken as the decimal mark even in the comma format.
    EXPECT_EQ(standard.stringToDouble("1234.5"), 1234.5);
    EXPECT_EQ(english.stringToDouble("1,234.50"), 1234.5);
    EXPECT_FALSE(standard.stringToDouble("abc"));
    EXPECT_EQ(sanitizeWholeNumber("12-3"), QStringLiteral("-123"));
}

}  // namespace
}  // namespace corvanta
