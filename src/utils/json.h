#pragma once

// JSON conversions shared by every record: QString as UTF-8 text, QDateTime as ISO 8601 text
// with milliseconds, std::optional as the value or null. Reading helpers never throw.
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace nlohmann {

template <>
struct adl_serializer<QString> {
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void from_json(const json& j, QString& s) {
        s = QString::fromStdString(j.get_ref<const std::string&>());
    }
};

template <>
struct adl_serializer<QDateTime> {
    static void to_json(json& j, const QDateTime& d) {
        if (d.isValid())
            j = d.toString(Qt::ISODateWithMs).toStdString();
        else
            j = nullptr;
    }
    static void from_json(const json& j, QDateTime& d) {
        d = QDateTime::fromString(QString::fromStdString(j.get_ref<const std::string&>()),
                                  Qt::ISODateWithMs);
        if (!d.isValid()) throw std::invalid_argument("not an ISO 8601 date");
    }
};

template <class T>
struct adl_serializer<std::optional<T>> {
    static void to_json(json& j, const std::optional<T>& v) {
        if (v)
            j = *v;
        else
            j = nullptr;
    }
    static void from_json(const json& j, std::optional<T>& v) {
        if (j.is_null())
            v.reset();
        else
            v = j.get<T>();
    }
};

}  // namespace nlohmann

namespace corvanta {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// The member `key` of `j` as T, or `fallback` when `j` is no object, the member is missing,
// null or of another type.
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

}  // namespace corvanta
