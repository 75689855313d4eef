#include "utils/backend/models/record_reading.h"

namespace corvanta::record {
namespace {

[[noreturn]] void typeError(const char* key, const char* expected, const json& j) {
    const auto it = j.is_object() ? j.find(key) : j.end();
    const std::string got = !j.is_object() || it == j.end() ? "nothing" : it->type_name();
    throw RecordTypeError(std::string("type error: \"") + key + "\" must be " + expected +
                          ", got " + got);
}

const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

const json& emptyList() {
    static const json empty = json::array();
    return empty;
}

}  // namespace

std::optional<QString> textForm(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return QString::fromStdString(v->get_ref<const std::string&>());
    return QString::fromStdString(v->dump());
}

QString requiredText(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v || !v->is_string()) typeError(key, "a text", j);
    return QString::fromStdString(v->get_ref<const std::string&>());
}

int requiredInt(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v || !v->is_number_integer()) typeError(key, "an integer", j);
    return v->get<int>();
}

bool requiredBool(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v || !v->is_boolean()) typeError(key, "a boolean", j);
    return v->get<bool>();
}

const json& requiredObject(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v || !v->is_object()) typeError(key, "an object", j);
    return *v;
}

const json& requiredList(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v || !v->is_array()) typeError(key, "a list", j);
    return *v;
}

std::optional<int> optionalInt(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) typeError(key, "an integer", j);
    return v->get<int>();
}

std::optional<bool> optionalBool(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) typeError(key, "a boolean", j);
    return v->get<bool>();
}

std::optional<QString> optionalText(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a text", j);
    return QString::fromStdString(v->get_ref<const std::string&>());
}

const json& listOrEmpty(const json& j, const char* key) {
    const json* v = member(j, key);
    if (!v) return emptyList();
    if (!v->is_array()) typeError(key, "a list", j);
    return *v;
}

json toJson(const std::optional<QString>& v) {
    return v ? json(v->toStdString()) : json();
}
json toJson(const std::optional<int>& v) {
    return v ? json(*v) : json();
}
json toJson(const std::optional<bool>& v) {
    return v ? json(*v) : json();
}

}  // namespace corvanta::record
