#pragma once

#include <QString>
#include <functional>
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
    // Hands the text to `sink` in pieces of up to `pieceSize` bytes instead of keeping it whole,
    // for a text written straight to a file; the last piece goes with flush(). Once `sink`
    // answers false it is not called again and flush() answers false.
    // `buffer`: room of an earlier writer (from take()) to write into, so that a writer made
    // again and again allocates and frees no large block each time.
    JsonTextWriter(std::size_t pieceSize, std::function<bool(std::string_view)> sink,
                   std::size_t expectedSize = 0, std::string buffer = {});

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

    const std::string& text() const;
    std::string take();
    // Whether a sink was handed a piece yet: until then the whole text is in text().
    bool flushed() const { return flushed_; }
    // Hands what is written to the sink; false when it refused a piece.
    bool flush();

private:
    // Room for `bytes` more at the write position.
    char* room(std::size_t bytes) {
        if (std::size_t(end_ - at_) < bytes) grow(bytes);
        return at_;
    }
    void grow(std::size_t bytes);
    void put(char c) { *room(1) = c, ++at_; }
    void put(std::string_view bytes);
    void separate() {
        char* p = room(1);
        if (needComma_) *p++ = ',';
        at_ = p;
        needComma_ = true;
    }
    void appendEscaped(std::string_view utf8);

    // The text is written straight into the string's bytes up to `at_`; the string is longer,
    // its length being the room reserved, and is cut to the text when handed out. Appending
    // through the string instead checks its room and ends it with a zero on every piece.
    mutable std::string out_;
    mutable char* at_ = nullptr;
    mutable char* end_ = nullptr;
    // A value was written at this level, so the next one needs a comma.
    bool needComma_ = false;
    std::function<bool(std::string_view)> sink_;
    std::size_t pieceSize_ = 0;
    bool flushed_ = false;
    bool sinkFailed_ = false;
};

// The UTF-8 form of `text` that the writer writes (a lone surrogate as U+FFFD), for values
// that must equal the written text.
std::string utf8Text(const QString& text);

}  // namespace corvanta
