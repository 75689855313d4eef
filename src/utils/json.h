#pragma once

// JSON conversions shared by every record: QString as UTF-8 text, QDateTime as ISO 8601 text
// with milliseconds, std::optional as the value or null. Reading helpers never throw.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace nlohmann {

// Templates over the JSON type, so that records written with ordered_json (keys in a fixed
// order) convert the same values.
template <>
struct adl_serializer<QString> {
    template <class Json>
    static void to_json(Json& j, const QString& s) {
        j = s.toStdString();
    }
    template <class Json>
    static void from_json(const Json& j, QString& s) {
        s = QString::fromStdString(j.template get_ref<const std::string&>());
    }
};

template <>
struct adl_serializer<QDateTime> {
    template <class Json>
    static void to_json(Json& j, const QDateTime& d) {
        if (d.isValid())
            j = d.toString(Qt::ISODateWithMs).toStdString();
        else
            j = nullptr;
    }
    template <class Json>
    static void from_json(const Json& j, QDateTime& d) {
        d = QDateTime::fromString(QString::fromStdString(j.template get_ref<const std::string&>()),
                                  Qt::ISODateWithMs);
        if (!d.isValid()) throw std::invalid_argument("not an ISO 8601 date");
    }
};

template <class T>
struct adl_serializer<std::optional<T>> {
    template <class Json>
    static void to_json(Json& j, const std::optional<T>& v) {
        if (v)
            j = *v;
        else
            j = nullptr;
    }
    template <class Json>
    static void from_json(const Json& j, std::optional<T>& v) {
        if (j.is_null())
            v.reset();
        else
            v = j.template get<T>();
    }
};

}  // namespace nlohmann

namespace corvanta {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Texts as a JSON array of strings, in their order.
inline json textArray(const QStringList& list) {
    json out = json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// The member `key` of `j` as T, or `fallback` when `j` is no object, the member is missing,
// null or of another type: for peeking into protocol messages, which are dropped when they do
// not fit. Records are read by their field tables (record_fields.h).
template <class T, class Json>
T jsonValue(const Json& j, const char* key, T fallback = T()) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    try {
        return it->template get<T>();
    } catch (const std::exception&) {
        return fallback;
    }
}

// Parses JSON text; nullopt for text that is not JSON.
std::optional<json> parseJson(const std::string& text);
// The same, read from the bytes as they are (an answer's body is not copied first).
std::optional<json> parseJson(const QByteArray& text);

}  // namespace corvanta
