#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"

namespace corvanta {

enum class NumberDisplayFormat { dotThousandsCommaDecimals, commaThousandsDotDecimals };
enum class EmailOption { subject, from, to, cc, date };
enum class AIScanType { all, first, last };
enum class TagType { documentType, customField, tag };

// The format forms use when a field has none.
inline constexpr NumberDisplayFormat kDefaultNumberDisplayFormat =
    NumberDisplayFormat::dotThousandsCommaDecimals;

// Server text: "DOT_THOUSANDS_COMMA_DECIMALS" gives the first member, any other text the second.
std::optional<NumberDisplayFormat> numberDisplayFormatFromServer(
    const std::optional<QString>& text);
// Local JSON and editor numbers (0 or 1); reading throws RecordArgumentError outside the table.
std::optional<NumberDisplayFormat> numberDisplayFormatFromJson(const json& value);
std::optional<EmailOption> emailOptionFromJson(const json& value);
std::optional<AIScanType> aiScanTypeFromJson(const json& value);
TagType tagTypeFromJson(const json& value);

std::string aiScanTypeText(AIScanType type);
std::string tagTypeText(TagType type);

}  // namespace corvanta
