#pragma once

// What a record's header declares for the functions that its field table defines (see
// record_fields.h, which only the record's .cpp includes).
#include <cstddef>

#include <nlohmann/json_fwd.hpp>

namespace corvanta {
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
class JsonTextWriter;
}  // namespace corvanta

// Declares, in a record's header, the functions that CORVANTA_RECORD_JSON and its kin define
// from the table: the JSON conversions found by nlohmann's get<T>() and json(value), the JSON
// text, and the hash.
#define CORVANTA_RECORD_FUNCTIONS(Type)                  \
    void to_json(json& j, const Type& value);            \
    void to_json(ordered_json& j, const Type& value);    \
    void from_json(const json& j, Type& value);          \
    void from_json(const ordered_json& j, Type& value);  \
    void writeJsonText(JsonTextWriter& w, const Type& value); \
    std::size_t hashValue(const Type& value);

// The same for a record that is only ever written.
#define CORVANTA_WRITTEN_RECORD_FUNCTIONS(Type)                    \
    void to_json(json& j, const Type& value);                      \
    void to_json(ordered_json& j, const Type& value);              \
    void writeJsonText(JsonTextWriter& w, const Type& value); \
    std::size_t hashValue(const Type& value);

