#pragma once

// Strict readers and writers shared by the item records' JSON forms: a required key that is
// missing or of the wrong kind throws, an optional one may be missing or null.
//
// Each record has one writer, a template over a sink that takes the members in their fixed
// order: `TreeSink` builds the JSON tree (either kind), `TextSink` writes JSON text straight
// into a `JsonTextWriter`, so a large listing is stored without a tree.
#include <QString>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>

#include "features/file_manager/models/date_time.h"
#include "features/file_manager/models/file_user.h"
#include "utils/json.h"
#include "utils/json_text_writer.h"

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
J textOrNull(const std::optional<QString>& v) {
    return v ? J(v->toStdString()) : J(nullptr);
}

// A list of values; texts and JSON values are not taken as lists of their parts.
template <class T>
concept ValueList = std::ranges::range<T> && !std::is_same_v<T, QString> &&
                    !std::is_same_v<T, json> && !std::is_same_v<T, ordered_json>;

// Sets the members of a JSON object of kind J.
template <class J>
class TreeSink {
public:
    explicit TreeSink(J& j) : j_(j) { j_ = J::object(); }

    template <class T>
    void field(const char* key, const T& value) {
        j_[key] = tree(value);
    }

private:
    static J tree(const QString& text) { return J(utf8Text(text)); }
    static J tree(const DateTime& date) { return J(date.isoText().view()); }
    template <class T>
    static J tree(const std::optional<T>& value) {
        return value ? tree(*value) : J(nullptr);
    }
    template <class T>
    static J tree(const T* value) {
        return value ? tree(*value) : J(nullptr);
    }
    template <ValueList L>
    static J tree(const L& list) {
        J out = J::array();
        for (const auto& item : list) out.push_back(tree(item));
        return out;
    }
    // Numbers, flags, JSON values and records (through their to_json).
    template <class T>
    static J tree(const T& value) {
        return J(value);
    }

    J& j_;
};

// Writes the members of the JSON object the writer has open.
class TextSink {
public:
    explicit TextSink(JsonTextWriter& w) : w_(w) {}

    template <class T>
    void field(const char* key, const T& value) {
        w_.key(key);
        put(value);
    }

private:
    void put(const QString& text) { w_.value(text); }
    void put(const DateTime& date) { w_.value(date.isoText().view()); }
    void put(bool flag) { w_.value(flag); }
    void put(int number) { w_.value(number); }
    void put(qint64 number) { w_.value(number); }
    void put(const json& value) { w_.value(value); }
    void put(const ordered_json& value) { w_.value(value); }
    template <class T>
    void put(const std::optional<T>& value) {
        if (value)
            put(*value);
        else
            w_.null();
    }
    template <class T>
    void put(const T* value) {
        if (value)
            put(*value);
        else
            w_.null();
    }
    template <ValueList L>
    void put(const L& list) {
        w_.beginArray();
        for (const auto& item : list) put(item);
        w_.endArray();
    }
    // Records, through the writeJsonText declared beside each.
    template <class T>
    void put(const T& record) {
        writeJsonText(w_, record);
    }

    JsonTextWriter& w_;
};

// Writes one object through `write(sink)`.
template <class Write>
void writeTextObject(JsonTextWriter& w, Write&& write) {
    w.beginObject();
    TextSink sink(w);
    write(sink);
    w.endObject();
}

}  // namespace corvanta::itemjson

// The conversions of a record, for both JSON kinds and the text writer, from its one writer
// (a template over the sink) and its templated reader.
#define CORVANTA_RECORD_JSON(Type, write, read)                                          \
    void to_json(json& j, const Type& v) {                                               \
        itemjson::TreeSink<json> sink(j);                                                \
        write(sink, v);                                                                  \
    }                                                                                    \
    void to_json(ordered_json& j, const Type& v) {                                       \
        itemjson::TreeSink<ordered_json> sink(j);                                        \
        write(sink, v);                                                                  \
    }                                                                                    \
    void writeJsonText(JsonTextWriter& w, const Type& v) {                               \
        itemjson::writeTextObject(w, [&](itemjson::TextSink& sink) { write(sink, v); }); \
    }                                                                                    \
    void from_json(const json& j, Type& v) {                                             \
        read(j, v);                                                                      \
    }                                                                                    \
    void from_json(const ordered_json& j, Type& v) {                                     \
        read(j, v);                                                                      \
    }
