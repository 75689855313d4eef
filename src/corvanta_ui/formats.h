#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "utils/backend/models/backend_enums.h"

namespace corvanta {

// Date-time text by LDML pattern ("dd.MM.yyyy", "EEEE", "hh:mm a") in a locale ("de", "en-US");
// the empty text for a pattern that cannot be used (an open quote, for example).
QString formatDateTime(const QString& pattern, const QDateTime& value, const QString& locale);
// Reads text written with the pattern, strictly: exactly as the pattern writes it, no rolled-over
// days (31.02.2024 is unreadable). Missing date parts take 1 January 1970. None when unreadable.
std::optional<QDateTime> parseDateTime(const QString& pattern, const QString& text,
                                       const QString& locale = QStringLiteral("de"));
// The locale the program's texts use, for names of days and months ("de" or "en-US").
QString uiDateLocale();

// The input mask of a pattern: every letter and digit is a digit slot ("#"), everything else
// a literal.
QString dateMask(const QString& pattern);
// Fills typed text into the mask: digits only, a literal inserted when the digit after it is
// typed; extra digits are dropped.
QString applyDateMask(const QString& mask, const QString& typed);

// The stored text form of a date-time: "2024-05-17 00:00:00.000".
QString dateTimeTextForm(const QDateTime& value);
// A stored date value: "[today]" in any case or the empty text give none, else ISO 8601 (a blank
// may stand for the "T"), turned into local time. `unreadable` tells a text that could not be
// read.
std::optional<QDateTime> readStoredDateTime(const QString& text, bool* unreadable = nullptr);

// The number pattern of a count of decimals and leading zeros (",#00.00" for 2 and 2).
QString generatePatternFromCount(int decimalDigits, int leadingZeros);
// How many leading zeros a pattern asks for; none counts as "00.00".
int getLeadingZerosCountFromPattern(const std::optional<QString>& pattern);

// The shortest decimal text that reads back as the same number, with ".0" after whole numbers
// and exponent form below 0.000001 or from 1e21 on: 12.0, 1234.5, 1e-7.
QString numberTextForm(double value);

// The number formatting of a number field: its pattern, display format and decimals.
struct NumberFieldFormat {
    NumberDisplayFormat display = kDefaultNumberDisplayFormat;
    int decimalDigits = 2;
    int leadingZeros = 2;
    QString pattern() const { return generatePatternFromCount(decimalDigits, leadingZeros); }
    QString locale() const;
    // The number written with the pattern and the locale's marks, sign first.
    QString formatDouble(double value) const;
    // Reads a number typed with either mark; none when unreadable.
    std::optional<double> stringToDouble(const QString& text) const;
    // As-you-type formatting: digits enter from the right. At most 15 digits are kept, so no
    // digit is shown that a number cannot hold.
    QString formatEdit(const QString& oldText, const QString& newText) const;
};

// Whole-number input: at most one "-", in front.
QString sanitizeWholeNumber(const QString& text);

// The date patterns a date format field offers, by kind.
enum class DateFormatType { dateTime, date, time };
const QStringList& dateFormatPatterns(DateFormatType type);

}  // namespace corvanta
