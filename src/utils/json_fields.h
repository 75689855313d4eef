#pragma once

// Strict reading of record fields from JSON: a required key that is missing or holds a value of
// another type, or an optional key of another type, throws JsonFieldError naming the key. An
// absent or null optional key reads as empty.
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "utils/json.h"

namespace corvanta {

class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws unless `j` is an object; `what` names the record in the message.
void requireJsonObject(const json& j, const char* what);

QString requiredString(const json& j, const char* key);
std::optional<QString> optionalString(const json& j, const char* key);
std::optional<bool> optionalBool(const json& j, const char* key);
bool requiredBool(const json& j, const char* key);
int requiredInt(const json& j, const char* key);
std::optional<int> optionalInt(const json& j, const char* key);
// An array whose every element is text.
QStringList requiredStringList(const json& j, const char* key);
// The member itself; throws when it is missing or not an object.
const json& requiredObject(const json& j, const char* key);
const json& requiredArray(const json& j, const char* key);
// Null when absent or null, else the member, which must be an array.
const json* optionalArray(const json& j, const char* key);

}  // namespace corvanta
