#pragma once

// Records declare their fields once, in a table of field descriptors (JSON key, member,
// required or optional, how the value is coded), and their JSON reading, JSON writing (as a
// tree of either JSON kind, or as text straight into a JsonTextWriter), text form and hash all
// come from that table. Include this only in the .cpp files that define a record's functions:
// the headers of records declare them with CORVANTA_RECORD_FUNCTIONS.
//
// Reading is strict: a required key that is missing, a value of another type, an integer out of
// its member's range or a name outside an enumeration's table throws JsonFieldError naming the
// field's path ("files[3].size: expected an integer"). An optional key that is absent or null
// reads as empty (an optional member), as the field's fallback when it has one, or as the
// record's default-constructed value of that member.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "utils/boxed_optional.h"
#include "utils/json.h"
#include "utils/json_fields.h"
#include "utils/json_text_writer.h"
#include "utils/record_declarations.h"
#include "utils/record_text.h"

namespace corvanta::fields {

// ---- values ----------------------------------------------------------------------------------

// How one kind of value is read, written and shown. Every codec has:
//   read(const J& v, T& out)       v is never null for optional fields
//   tree<J>(const T&) -> J         the JSON value
//   text(JsonTextWriter&, const T&)
//   describe(const T&) -> QString  the value in a record's text form
//   hash(const T&) -> size_t
template <class T, class = void>
struct Codec;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<BoxedOptional<T>> : std::true_type {};

template <class J>
[[noreturn]] void expected(const char* what, const J&) {
    throw JsonFieldError(std::string("expected ") + what);
}

template <>
struct Codec<QString> {
    template <class J>
    static void read(const J& v, QString& out) {
        if (!v.is_string()) expected("a text", v);
        out = QString::fromStdString(v.template get_ref<const std::string&>());
    }
    template <class J>
    static J tree(const QString& s) {
        return J(utf8Text(s));
    }
    static void text(JsonTextWriter& w, const QString& s) { w.value(s); }
    static QString describe(const QString& s) { return s; }
    static std::size_t hash(const QString& s) { return qHash(s); }
};

template <>
struct Codec<bool> {
    template <class J>
    static void read(const J& v, bool& out) {
        if (!v.is_boolean()) expected("a boolean", v);
        out = v.template get<bool>();
    }
    template <class J>
    static J tree(bool b) {
        return J(b);
    }
    static void text(JsonTextWriter& w, bool b) { w.value(b); }
    static QString describe(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    static std::size_t hash(bool b) { return b ? 2 : 1; }
};

// Any JSON number, converted.
template <>
struct Codec<double> {
    template <class J>
    static void read(const J& v, double& out) {
        if (!v.is_number()) expected("a number", v);
        out = v.template get<double>();
    }
    template <class J>
    static J tree(double d) {
        return J(d);
    }
    static void text(JsonTextWriter& w, double d) { w.value(d); }
    static QString describe(double d) { return QString::number(d); }
    static std::size_t hash(double d) { return std::hash<double>()(d); }
};

// Integers keep their member's range: a value outside it is an error, never wrapped.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    template <class J>
    static void read(const J& v, T& out) {
        constexpr auto min = std::int64_t(std::numeric_limits<T>::min());
        constexpr auto max = std::int64_t(std::numeric_limits<T>::max());
        if (v.is_number_unsigned())
            out = T(checkedInteger(v.template get<std::uint64_t>(), min, max));
        else if (v.is_number_integer())
            out = T(checkedInteger(v.template get<std::int64_t>(), min, max));
        else
            expected("an integer", v);
    }
    template <class J>
    static J tree(T n) {
        return J(n);
    }
    static void text(JsonTextWriter& w, T n) { w.value((long long)n); }
    static QString describe(T n) { return QString::number(n); }
    static std::size_t hash(T n) { return std::size_t(n); }
};

// A date-time as ISO 8601 text with milliseconds (local times without a zone designator).
template <>
struct Codec<QDateTime> {
    template <class J>
    static void read(const J& v, QDateTime& out) {
        if (!v.is_string()) expected("a text", v);
        out = QDateTime::fromString(
            QString::fromStdString(v.template get_ref<const std::string&>()), Qt::ISODateWithMs);
        if (!out.isValid()) expected("an ISO 8601 date", v);
    }
    // An invalid date-time is written as null.
    template <class J>
    static J tree(const QDateTime& d) {
        return d.isValid() ? J(describe(d).toStdString()) : J(nullptr);
    }
    static void text(JsonTextWriter& w, const QDateTime& d) {
        if (d.isValid())
            w.value(describe(d));
        else
            w.null();
    }
    static QString describe(const QDateTime& d) { return d.toString(Qt::ISODateWithMs); }
    static std::size_t hash(const QDateTime& d) { return qHash(d); }
};

// Any JSON value, kept verbatim.
template <class T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, json> || std::is_same_v<T, ordered_json>>> {
    template <class J>
    static void read(const J& v, T& out) {
        out = T(v);
    }
    template <class J>
    static J tree(const T& value) {
        return J(value);
    }
    static void text(JsonTextWriter& w, const T& value) { w.value(value); }
    static QString describe(const T& value) { return QString::fromStdString(value.dump()); }
    static std::size_t hash(const T& value) { return std::hash<T>()(value); }
};

// A JSON object kept verbatim.
template <class T>
struct JsonObject : Codec<T> {
    template <class J>
    static void read(const J& v, T& out) {
        if (!v.is_object()) expected("an object", v);
        out = T(v);
    }
};

// The value or null; `Inner` codes the value, `O` holds it (std::optional or BoxedOptional).
template <class T, class Inner = Codec<T>, class O = std::optional<T>>
struct OptionalOf {
    template <class J>
    static void read(const J& v, O& out) {
        if (v.is_null()) return out.reset();
        if (!out) out.emplace();
        Inner::read(v, *out);
    }
    template <class J>
    static J tree(const O& value) {
        return value ? Inner::template tree<J>(*value) : J(nullptr);
    }
    static void text(JsonTextWriter& w, const O& value) {
        if (value)
            Inner::text(w, *value);
        else
            w.null();
    }
    static QString describe(const O& value) {
        return value ? Inner::describe(*value) : QStringLiteral("null");
    }
    static std::size_t hash(const O& value) { return value ? Inner::hash(*value) + 1 : 0; }
};
template <class T>
struct Codec<std::optional<T>> : OptionalOf<T> {};
template <class T>
struct Codec<BoxedOptional<T>> : OptionalOf<T, Codec<T>, BoxedOptional<T>> {};

// A list as a JSON array; `Element` codes each element, whose errors name its index.
template <class L, class Element = Codec<typename L::value_type>>
struct ListOf {
    template <class J>
    static void read(const J& v, L& out) {
        if (!v.is_array()) expected("a list", v);
        out.clear();
        std::size_t index = 0;
        for (const auto& item : v) {
            auto element = typename L::value_type();
            try {
                Element::read(item, element);
            } catch (JsonFieldError& e) {
                e.within(index);
                throw;
            }
            out.push_back(std::move(element));
            ++index;
        }
    }
    template <class J>
    static J tree(const L& list) {
        J out = J::array();
        for (const auto& item : list) out.push_back(Element::template tree<J>(item));
        return out;
    }
    static void text(JsonTextWriter& w, const L& list) {
        w.beginArray();
        for (const auto& item : list) Element::text(w, item);
        w.endArray();
    }
    static QString describe(const L& list) {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const auto& item : list) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += Element::describe(item);
        }
        return out + u']';
    }
    static std::size_t hash(const L& list) {
        RecordHash h(list.size());
        for (const auto& item : list) h.add(Element::hash(item));
        return h.value();
    }
};

template <class T>
concept ListType = requires(T list, typename T::value_type item) {
    list.push_back(std::move(item));
    list.begin();
    list.clear();
}
&&!std::is_same_v<T, QString> && !std::is_same_v<T, json> && !std::is_same_v<T, ordered_json>;

template <ListType L>
struct Codec<L> : ListOf<L> {};

// Records declare their functions with CORVANTA_RECORD_FUNCTIONS; their codec calls them.
template <class R>
concept RecordType = requires(JsonTextWriter& w, const R& r) {
    writeJsonText(w, r);
};

template <class R>
std::size_t recordHash(const R& r) {
    if constexpr (requires { hashValue(r); })
        return hashValue(r);
    else
        return qHash(r, 0);
}

template <RecordType R>
struct Codec<R> {
    template <class J>
    static void read(const J& v, R& out) {
        from_json(v, out);
    }
    template <class J>
    static J tree(const R& r) {
        J out;
        to_json(out, r);
        return out;
    }
    static void text(JsonTextWriter& w, const R& r) { writeJsonText(w, r); }
    static QString describe(const R& r) { return r.toString(); }
    static std::size_t hash(const R& r) { return recordHash(r); }
};

// ---- enumerations ----------------------------------------------------------------------------

template <class E>
struct EnumName {
    E value;
    // The JSON text.
    const char* name;
    // The member's name in text forms, when it differs from the JSON text.
    const char* member = nullptr;
};

template <class E, std::size_t N>
struct EnumTable {
    // The type's name in text forms ("AuthType.oauth2"); none: the member's name alone.
    const char* type;
    std::array<EnumName<E>, N> names;

    const EnumName<E>& entry(E value) const {
        for (const auto& e : names)
            if (e.value == value) return e;
        return names.front();
    }
    const char* nameOf(E value) const { return entry(value).name; }
    std::string supported() const {
        std::string out;
        for (const auto& e : names) out += (out.empty() ? "" : ", ") + std::string(e.name);
        return out;
    }
    QString describe(E value) const {
        const auto& e = entry(value);
        const QString name = QString::fromLatin1(e.member ? e.member : e.name);
        return type ? QString::fromLatin1(type) + u'.' + name : name;
    }
};

template <auto& Table>
struct EnumBase {
    template <class E>
    static QString describe(E value) {
        return Table.describe(value);
    }
    template <class E>
    static std::size_t hash(E value) {
        return std::size_t(value) + 1;
    }
};

// An enumeration written by the names of its table.
template <auto& Table>
struct ByName : EnumBase<Table> {
    template <class J, class E>
    static void read(const J& v, E& out) {
        if (v.is_string()) {
            const auto& text = v.template get_ref<const std::string&>();
            for (const auto& e : Table.names)
                if (text == e.name) return void(out = e.value);
        }
        throw RecordArgumentError("invalid value " + v.dump() +
                                  ", supported values: " + Table.supported());
    }
    template <class J, class E>
    static J tree(E value) {
        return J(Table.nameOf(value));
    }
    template <class E>
    static void text(JsonTextWriter& w, E value) {
        w.value(Table.nameOf(value));
    }
};

// An enumeration written by its position in the table (0, 1, ...).
template <auto& Table>
struct ByIndex : EnumBase<Table> {
    template <class J, class E>
    static void read(const J& v, E& out) {
        if (v.is_number_unsigned() ||
            (v.is_number_integer() && v.template get<std::int64_t>() >= 0)) {
            const auto index = v.template get<std::uint64_t>();
            if (index < Table.names.size()) return void(out = Table.names[index].value);
        }
        std::string supported;
        for (std::size_t i = 0; i < Table.names.size(); ++i)
            supported += (i ? ", " : "") + std::to_string(i);
        throw RecordArgumentError("invalid value " + v.dump() + ", supported values: " + supported);
    }
    template <class J, class E>
    static J tree(E value) {
        return J(indexOf(value));
    }
    template <class E>
    static void text(JsonTextWriter& w, E value) {
        w.value((long long)indexOf(value));
    }

private:
    template <class E>
    static int indexOf(E value) {
        for (std::size_t i = 0; i < Table.names.size(); ++i)
            if (Table.names[i].value == value) return int(i);
        return 0;
    }
};

// ---- fields and tables -----------------------------------------------------------------------

enum Flags : unsigned {
    // A missing or null key fails the read.
    required = 0,
    // An absent or null key reads as empty, the fallback, or the record's default.
    optional = 1,
    // Never leaves memory: written as null, checked but dropped on reading, not in the text form.
    secret = 2,
};

template <class Owner, class T, class C>
struct Field {
    using Value = T;
    using Coding = C;
    const char* key;
    T Owner::*member;
    unsigned flags;
    // The value of an absent or null optional key, when it is not the record's default.
    T (*fallback)() = nullptr;
};

// field("size", &FileManagerFile::size) codes the member by its type; field<Codec>(...) by the
// codec given.
template <class C = void, class Owner, class T>
constexpr auto field(const char* key, T Owner::*member, unsigned flags = required,
                     std::type_identity_t<T> (*fallback)() = nullptr) {
    using Coding = std::conditional_t<std::is_void_v<C>, Codec<T>, C>;
    return Field<Owner, T, Coding>{key, member, flags, fallback};
}

template <class... F>
struct Table {
    // The record's name in its text form.
    const char* type;
    std::tuple<F...> fields;
};

template <class... F>
constexpr Table<F...> table(const char* type, F... fields) {
    return {type, {fields...}};
}

template <class R>
const R& defaults() {
    static const R value = R();
    return value;
}

template <class R, class F, class J>
void readField(const F& f, const J& j, R& out) {
    using T = typename F::Value;
    const auto it = j.find(f.key);
    if (it == j.end() || it->is_null()) {
        if (!(f.flags & optional))
            throw JsonFieldError(f.key, it == j.end() ? "missing" : "expected a value, not null");
        if (f.flags & secret) return;
        if (f.fallback)
            out.*f.member = f.fallback();
        else if constexpr (IsOptional<T>::value)
            (out.*f.member).reset();
        else
            out.*f.member = defaults<R>().*f.member;
        return;
    }
    try {
        if (f.flags & secret) {
            T dropped = T();
            F::Coding::read(*it, dropped);
        } else {
            F::Coding::read(*it, out.*f.member);
        }
    } catch (JsonFieldError& e) {
        e.within(f.key);
        throw;
    }
}

// Reads `out` from the JSON object `j` by the table.
template <class R, class J, class... F>
void read(const Table<F...>& t, const J& j, R& out) {
    if (!j.is_object()) expected("an object", j);
    std::apply([&](const auto&... f) { (readField(f, j, out), ...); }, t.fields);
}

template <class R, class... F>
R read(const Table<F...>& t, const json& j) {
    R out = R();
    read(t, j, out);
    return out;
}

// The JSON object of `r`, keys in the table's order (for ordered_json).
template <class J, class R, class... F>
J tree(const Table<F...>& t, const R& r) {
    J out = J::object();
    std::apply(
        [&](const auto&... f) {
            ((out[f.key] = (f.flags & secret)
                               ? J(nullptr)
                               : std::decay_t<decltype(f)>::Coding::template tree<J>(r.*f.member)),
             ...);
        },
        t.fields);
    return out;
}

template <class R, class... F>
void text(const Table<F...>& t, JsonTextWriter& w, const R& r) {
    w.beginObject();
    std::apply(
        [&](const auto&... f) {
            ((w.key(f.key), (f.flags & secret)
                                ? void(w.null())
                                : std::decay_t<decltype(f)>::Coding::text(w, r.*f.member)),
             ...);
        },
        t.fields);
    w.endObject();
}

// "Type(field: value, ...)"; secrets are left out.
template <class R, class... F>
QString describe(const Table<F...>& t, const R& r) {
    RecordDescription d(t.type);
    std::apply(
        [&](const auto&... f) {
            ((f.flags & secret
                  ? void()
                  : void(d.add(f.key, std::decay_t<decltype(f)>::Coding::describe(r.*f.member)))),
             ...);
        },
        t.fields);
    return d.done();
}

template <class R, class... F>
std::size_t hash(const Table<F...>& t, const R& r, std::size_t seed = 0) {
    RecordHash h(seed);
    std::apply(
        [&](const auto&... f) {
            (h.add(std::decay_t<decltype(f)>::Coding::hash(r.*f.member)), ...);
        },
        t.fields);
    return h.value();
}

}  // namespace corvanta::fields

#define CORVANTA_RECORD_WRITERS(Type, table)                   \
    void to_json(json& j, const Type& value) {                 \
        j = fields::tree<json>(table, value);                  \
    }                                                          \
    void to_json(ordered_json& j, const Type& value) {         \
        j = fields::tree<ordered_json>(table, value);          \
    }                                                          \
    void writeJsonText(JsonTextWriter& w, const Type& value) { \
        fields::text(table, w, value);                         \
    }                                                          \
    std::size_t hashValue(const Type& value) {                 \
        return fields::hash(table, value);                     \
    }

// Defines the functions declared by CORVANTA_RECORD_FUNCTIONS from `table`.
#define CORVANTA_RECORD_JSON(Type, table)                \
    CORVANTA_RECORD_WRITERS(Type, table)                 \
    void from_json(const json& j, Type& value) {         \
        fields::read(table, j, value);                   \
    }                                                    \
    void from_json(const ordered_json& j, Type& value) { \
        fields::read(table, j, value);                   \
    }
