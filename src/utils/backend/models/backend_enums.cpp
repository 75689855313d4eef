/*
 * Converts the backend enumerations from and to the values used in JSON. Most readers reject a
 * value outside their table with a RecordArgumentError, while the reader of the server's number
 * format accepts whatever text comes. The two text functions give back the spellings that the
 * matching readers accept.
 */
#include "utils/backend/models/backend_enums.h"

#include "utils/backend/models/record_reading.h"

namespace corvanta {
namespace {

// Being noreturn, it can end a reader without a return after it. A mail option of 7 reports
// "invalid value 7, supported values: 0, 1, 2, 3, 4".
[[noreturn]] void outsideTable(const json& value, const char* supported) {
    throw RecordArgumentError("invalid value " + value.dump() + ", supported values: " + supported);
}

}  // namespace

std::optional<NumberDisplayFormat> numberDisplayFormatFromServer(
    const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Any other text, even an unknown or empty one, selects the second format instead of failing.
    return *text == QLatin1String("DOT_THOUSANDS_COMMA_DECIMALS")
               ? NumberDisplayFormat::dotThousandsCommaDecimals
               : NumberDisplayFormat::commaThousandsDotDecimals;
}

std::optional<NumberDisplayFormat> numberDisplayFormatFromJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    // Compares as JSON numbers, so the text "0" does not match and is rejected.
    if (value == 0) return NumberDisplayFormat::dotThousandsCommaDecimals;
    if (value == 1) return NumberDisplayFormat::commaThousandsDotDecimals;
    outsideTable(value, "0, 1");
}

std::optional<EmailOption> emailOptionFromJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    // The cast relies on the enumerators' order: 0 is subject and 4 is date. A value such as 2.5
    // or "2" is no JSON integer and is rejected.
    if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() <= 4)
        return static_cast<EmailOption>(value.get<int>());
    outsideTable(value, "0, 1, 2, 3, 4");
}

std::optional<AIScanType> aiScanTypeFromJson(const json& value) {
    if (value.is_null()) return std::nullopt;
    if (value == "ALL") return AIScanType::all;
    if (value == "FIRST") return AIScanType::first;
    if (value == "LAST") return AIScanType::last;
    outsideTable(value, "ALL, FIRST, LAST");
}

// Has no branch for null, so null throws like an unknown text; a tag type is required.
TagType tagTypeFromJson(const json& value) {
    if (value == "documentType") return TagType::documentType;
    if (value == "customField") return TagType::customField;
    if (value == "tag") return TagType::tag;
    outsideTable(value, "documentType, customField, tag");
}

std::string aiScanTypeText(AIScanType type) {
    switch (type) {
        case AIScanType::all:
            return "ALL";
        case AIScanType::first:
            return "FIRST";
        case AIScanType::last:
            return "LAST";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "ALL";
}

std::string tagTypeText(TagType type) {
    switch (type) {
        case TagType::documentType:
            return "documentType";
        case TagType::customField:
            return "customField";
        case TagType::tag:
            return "tag";
    }
    return "tag";
}

}  // namespace corvanta
