#pragma once

// Strict readers and writers shared by the item records' JSON forms: a required key that is
// missing or of the wrong kind throws, an optional one may be missing or null.
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

#include "features/file_manager/models/date_time.h"
#include "features/file_manager/models/file_user.h"
#include "utils/json.h"

namespace corvanta::itemjson {

[[noreturn]] void fail(const char* key, const char* expected);

template <class J>
const J* member(const J& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

template <class J>
const J& required(const J& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) fail(key, "a value");
    return *it;
}

template <class J>
QString text(const J& v, const char* key) {
    if (!v.is_string()) fail(key, "a text");
    return QString::fromStdString(v.template get_ref<const std::string&>());
}

template <class J>
QString reqText(const J& j, const char* key) {
    return text(required(j, key), key);
}

template <class J>
std::optional<QString> optText(const J& j, const char* key) {
    const J* v = member(j, key);
    if (!v) return std::nullopt;
    return text(*v, key);
}

template <class J>
bool reqBool(const J& j, const char* key) {
    const J& v = required(j, key);
    if (!v.is_boolean()) fail(key, "a boolean");
    return v.template get<bool>();
}

template <class J>
bool optBool(const J& j, const char* key, bool fallback) {
    const J* v = member(j, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(key, "a boolean");
    return v->template get<bool>();
}

template <class J>
qint64 integer(const J& v, const char* key) {
    if (!v.is_number_integer()) fail(key, "an integer");
    return v.template get<qint64>();
}

template <class J>
qint64 reqInt(const J& j, const char* key) {
    return integer(required(j, key), key);
}

template <class J>
std::optional<qint64> optInt(const J& j, const char* key) {
    const J* v = member(j, key);
    if (!v) return std::nullopt;
    return integer(*v, key);
}

template <class J>
DateTime date(const J& v, const char* key) {
    if (!v.is_string()) fail(key, "a text");
    auto parsed = DateTime::parseUtf8(v.template get_ref<const std::string&>());
    if (!parsed) fail(key, "an ISO 8601 date");
    return *parsed;
}

template <class J>
DateTime reqDate(const J& j, const char* key) {
    return date(required(j, key), key);
}

template <class J>
std::optional<DateTime> optDate(const J& j, const char* key) {
    const J* v = member(j, key);
    if (!v) return std::nullopt;
    return date(*v, key);
}

template <class J>
std::optional<FileUser> optUser(const J& j, const char* key) {
    const J* v = member(j, key);
    if (!v) return std::nullopt;
    return v->template get<FileUser>();
}

template <class J>
J userOrNull(const std::optional<FileUser>& v) {
    return v ? J(*v) : J(nullptr);
}

template <class J>
J textOrNull(const std::optional<QString>& v) {
    return v ? J(v->toStdString()) : J(nullptr);
}

template <class J>
J dateOrNull(const std::optional<DateTime>& v) {
    return v ? J(v->toIso().toStdString()) : J(nullptr);
}

}  // namespace corvanta::itemjson

// The four conversions of a record, for both JSON kinds, from its templated writer and reader.
#define CORVANTA_RECORD_JSON(Type, write, read)      \
    void to_json(json& j, const Type& v) {           \
        write(j, v);                                 \
    }                                                \
    void to_json(ordered_json& j, const Type& v) {   \
        write(j, v);                                 \
    }                                                \
    void from_json(const json& j, Type& v) {         \
        read(j, v);                                  \
    }                                                \
    void from_json(const ordered_json& j, Type& v) { \
        read(j, v);                                  \
    }
