#pragma once

// Reading rules shared by the backend records: "text form" fields take the text of whatever
// value arrives; required fields that are missing or mistyped fail the read with a type error.
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "utils/json.h"

namespace corvanta {

// A required field is missing or has the wrong type.
class RecordTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An enumeration value outside its table; names the value and the supported values.
class RecordArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace record {

// The text of whatever value arrives; none for absent or null.
std::optional<QString> textForm(const json& j, const char* key);
QString requiredText(const json& j, const char* key);
int requiredInt(const json& j, const char* key);
bool requiredBool(const json& j, const char* key);
const json& requiredObject(const json& j, const char* key);
const json& requiredList(const json& j, const char* key);
std::optional<int> optionalInt(const json& j, const char* key);
std::optional<bool> optionalBool(const json& j, const char* key);
std::optional<QString> optionalText(const json& j, const char* key);
// A list that may be absent or null (empty then); another type fails.
const json& listOrEmpty(const json& j, const char* key);

json toJson(const std::optional<QString>& v);
json toJson(const std::optional<int>& v);
json toJson(const std::optional<bool>& v);

}  // namespace record
}  // namespace corvanta
