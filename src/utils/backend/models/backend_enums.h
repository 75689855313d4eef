#pragma once

#include <QString>
#include <optional>

namespace corvanta {

enum class NumberDisplayFormat { dotThousandsCommaDecimals, commaThousandsDotDecimals };
enum class EmailOption { subject, from, to, cc, date };
enum class AIScanType { all, first, last };
enum class TagType { documentType, customField, tag };

// The format forms use when a field has none.
inline constexpr NumberDisplayFormat kDefaultNumberDisplayFormat =
    NumberDisplayFormat::dotThousandsCommaDecimals;

}  // namespace corvanta
