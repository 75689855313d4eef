#pragma once

// Reading rules of the backend records beyond the strict readers of json_fields.h, whose
// JsonFieldError is the type error of a required field that is missing or mistyped.
#include <QString>
#include <optional>
#include <stdexcept>

#include "utils/json_fields.h"

namespace corvanta {

using RecordTypeError = JsonFieldError;

// An enumeration value outside its table; names the value and the supported values.
class RecordArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace record {

// "Text form": the text of whatever value arrives; none for absent or null.
std::optional<QString> textForm(const json& j, const char* key);
// A list that may be absent or null (empty then); another type fails.
const json& listOrEmpty(const json& j, const char* key);

}  // namespace record
}  // namespace corvanta
