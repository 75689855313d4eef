#include "utils/json_fields.h"

namespace corvanta {
namespace {

[[noreturn]] void fail(const char* key, const char* problem) {
    throw JsonFieldError(std::string("\"") + key + "\" " + problem);
}

const json* member(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

void requireJsonObject(const json& j, const char* what) {
    if (!j.is_object()) throw JsonFieldError(std::string(what) + " is not a JSON object");
}

QString requiredString(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) fail(key, "is missing");
    if (!value->is_string()) fail(key, "is not text");
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<QString> optionalString(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "is not text");
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> optionalBool(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(key, "is not a boolean");
    return value->get<bool>();
}

bool requiredBool(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) fail(key, "is missing");
    if (!value->is_boolean()) fail(key, "is not a boolean");
    return value->get<bool>();
}

int requiredInt(const json& j, const char* key) {
    if (!member(j, key)) fail(key, "is missing");
    return *optionalInt(j, key);
}

std::optional<int> optionalInt(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) fail(key, "is not an integer");
    return value->get<int>();
}

QStringList requiredStringList(const json& j, const char* key) {
    const json& array = requiredArray(j, key);
    QStringList out;
    out.reserve(static_cast<qsizetype>(array.size()));
    for (const json& item : array) {
        if (!item.is_string()) fail(key, "holds an element that is not text");
        out.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return out;
}

const json& requiredObject(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) fail(key, "is missing");
    if (!value->is_object()) fail(key, "is not an object");
    return *value;
}

const json& requiredArray(const json& j, const char* key) {
    const json* value = member(j, key);
    if (!value) fail(key, "is missing");
    if (!value->is_array()) fail(key, "is not an array");
    return *value;
}

const json* optionalArray(const json& j, const char* key) {
    const json* value = member(j, key);
    if (value && !value->is_array()) fail(key, "is not an array");
    return value;
}

}  // namespace corvanta
