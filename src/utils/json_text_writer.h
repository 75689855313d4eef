#pragma once

#include <QString>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace corvanta {

// Writes JSON text straight into one string, for values too large to build as a tree first.
// The caller opens and closes objects and arrays in order and gives a key before each member;
// commas are placed by the writer. Texts are written as UTF-8 with JSON escaping, so the result
// is always valid JSON (a lone surrogate of a QString becomes U+FFFD).
class JsonTextWriter {
public:
    // `expectedSize`: the text's expected length, reserved ahead.
    explicit JsonTextWriter(std::size_t expectedSize = 0);

    JsonTextWriter& beginObject();
    JsonTextWriter& endObject();
    JsonTextWriter& beginArray();
    JsonTextWriter& endArray();
    JsonTextWriter& key(std::string_view name);

    JsonTextWriter& value(const QString& text);
    // UTF-8 text.
    JsonTextWriter& value(std::string_view text);
    JsonTextWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonTextWriter& value(long long number);
    JsonTextWriter& value(long number) { return value((long long)number); }
    JsonTextWriter& value(int number) { return value((long long)number); }
    JsonTextWriter& value(double number);
    JsonTextWriter& value(bool flag);
    JsonTextWriter& null();
    // A value held as a tree, written in place.
    JsonTextWriter& value(const nlohmann::json& tree);
    JsonTextWriter& value(const nlohmann::ordered_json& tree);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();
    void appendEscaped(std::string_view utf8);

    std::string out_;
    // A value was written at this level, so the next one needs a comma.
    bool needComma_ = false;
};

// The UTF-8 form of `text` that the writer writes (a lone surrogate as U+FFFD), for values
// that must equal the written text.
std::string utf8Text(const QString& text);

}  // namespace corvanta
