#include "utils/json_text_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace corvanta {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Characters that JSON text cannot hold as they are.
inline bool needsEscape(unsigned c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// The index of the first character at or after `from` that needs an escape; `text.size()` when
// none does. Eight characters are checked at once: escapes are rare, and a large state is
// mostly plain names and ids.
constexpr std::uint64_t kEveryByteOne = 0x0101010101010101ULL;

// Whether one of the eight bytes of `v` may need an escape. A byte below 0x20, a zero byte of
// `quote` or of `backslash` sets its high bit; a byte above one that does may be set too,
// which only sends the eight to the exact check.
inline bool mayNeedEscape(std::uint64_t v) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t quote = v ^ (kEveryByteOne * '"');
    const std::uint64_t backslash = v ^ (kEveryByteOne * '\\');
    const std::uint64_t found = ((v - kEveryByteOne * 0x20) & ~v) |
                                ((quote - kEveryByteOne) & ~quote) |
                                ((backslash - kEveryByteOne) & ~backslash);
    return (found & kHigh) != 0;
}

std::size_t nextEscape(std::string_view text, std::size_t from) {
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, 8);
        if (mayNeedEscape(v)) break;
    }
    if (i < text.size() && i + 8 > text.size()) {
        // The last few bytes as one word, filled up with a letter: most names end here.
        std::uint64_t v = kEveryByteOne * 'a';
        std::memcpy(&v, text.data() + i, text.size() - i);
        if (!mayNeedEscape(v)) return text.size();
    }
    for (; i < text.size(); ++i)
        if (needsEscape(static_cast<unsigned char>(text[i]))) return i;
    return text.size();
}

// Appends the escape of one ASCII character that needs one, as the JSON library writes it.
inline char* escapeAscii(char* p, unsigned c) {
    *p++ = '\\';
    switch (c) {
        case '"':
            *p++ = '"';
            break;
        case '\\':
            *p++ = '\\';
            break;
        case '\b':
            *p++ = 'b';
            break;
        case '\f':
            *p++ = 'f';
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 0xF];
    }
    return p;
}

template <class BasicJson>
void dumpInto(std::string& out, const BasicJson& tree) {
    nlohmann::detail::serializer<BasicJson> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ');
    serializer.dump(tree, false, false, 0);
}

// Writes `text` as UTF-8 at `p`, with JSON's escapes when `kEscape`; a lone surrogate becomes
// U+FFFD. `p` has room for kMaxBytesPerUnit bytes per unit; answers the end of what was written.
constexpr std::size_t kMaxBytesPerUnit = 6;  // an escaped control character: \u00XX
template <bool kEscape>
char* writeUtf8(char* p, const char16_t* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            if (kEscape && needsEscape(c))
                p = escapeAscii(p, c);
            else
                *p++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool pair =
                c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (pair) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
            } else {
                c = 0xFFFD;  // a lone surrogate has no UTF-8 form
            }
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    return p;
}

const char16_t* units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

std::string utf8Text(const QString& text) {
    std::string out(std::size_t(text.size()) * kMaxBytesPerUnit, '\0');
    const char* end = writeUtf8<false>(out.data(), units(text), std::size_t(text.size()));
    out.resize(std::size_t(end - out.data()));
    return out;
}

JsonTextWriter::JsonTextWriter(std::size_t expectedSize) {
    out_.resize(std::max<std::size_t>(expectedSize, 64));
    at_ = out_.data();
    end_ = at_ + out_.size();
}

JsonTextWriter::JsonTextWriter(std::size_t pieceSize, std::function<bool(std::string_view)> sink,
                               std::size_t expectedSize, std::string buffer)
    : out_(std::move(buffer)), sink_(std::move(sink)), pieceSize_(pieceSize) {
    // Within the buffer's room this allocates nothing.
    out_.resize(std::max<std::size_t>(std::min(pieceSize, expectedSize + expectedSize / 8), 64));
    at_ = out_.data();
    end_ = at_ + out_.size();
}

bool JsonTextWriter::flush() {
    const std::size_t used = std::size_t(at_ - out_.data());
    if (sink_ && used > 0) {
        flushed_ = true;
        if (!sinkFailed_) sinkFailed_ = !sink_(std::string_view(out_.data(), used));
        at_ = out_.data();
    }
    return !sinkFailed_;
}

void JsonTextWriter::grow(std::size_t bytes) {
    // A full piece goes to the sink and its room is used again.
    if (sink_ && out_.size() >= pieceSize_) {
        flush();
        if (std::size_t(end_ - at_) >= bytes) return;
    }
    const std::size_t used = std::size_t(at_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + bytes));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void JsonTextWriter::put(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    at_ += bytes.size();
}

const std::string& JsonTextWriter::text() const {
    // Cut to the text; the next write makes room again.
    out_.resize(std::size_t(at_ - out_.data()));
    at_ = out_.data() + out_.size();
    end_ = at_;
    return out_;
}

std::string JsonTextWriter::take() {
    text();
    std::string taken = std::move(out_);
    out_.clear();
    at_ = end_ = out_.data();
    return taken;
}

JsonTextWriter& JsonTextWriter::beginObject() {
    separate();
    put('{');
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endObject() {
    put('}');
    needComma_ = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::beginArray() {
    separate();
    put('[');
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endArray() {
    put(']');
    needComma_ = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::key(std::string_view name) {
    separate();
    appendEscaped(name);
    put(':');
    // The member's value follows without a comma.
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::value(const QString& text) {
    separate();
    const std::size_t length = std::size_t(text.size());
    char* p = room(length * kMaxBytesPerUnit + 2);
    *p++ = '"';
    p = writeUtf8<true>(p, units(text), length);
    *p++ = '"';
    at_ = p;
    return *this;
}

JsonTextWriter& JsonTextWriter::value(std::string_view text) {
    separate();
    appendEscaped(text);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(long long number) {
    separate();
    char* p = room(24);
    at_ = std::to_chars(p, p + 24, number).ptr;
    return *this;
}

JsonTextWriter& JsonTextWriter::value(double number) {
    if (!std::isfinite(number)) return null();  // JSON has no infinities, as the library writes
    separate();
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    put(std::string_view(buffer, std::size_t(end - buffer)));
    // Stays a floating-point number when read back.
    if (std::string_view(buffer, std::size_t(end - buffer)).find_first_of(".eE") ==
        std::string_view::npos)
        put(".0");
    return *this;
}

JsonTextWriter& JsonTextWriter::value(bool flag) {
    separate();
    put(flag ? std::string_view("true") : std::string_view("false"));
    return *this;
}

JsonTextWriter& JsonTextWriter::null() {
    separate();
    put("null");
    return *this;
}

// A tree is printed by the library into a text of its own and copied in: the library appends
// to a string, which this writer's string, longer than its text, cannot take.
JsonTextWriter& JsonTextWriter::value(const nlohmann::json& tree) {
    separate();
    std::string printed;
    dumpInto(printed, tree);
    put(printed);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(const nlohmann::ordered_json& tree) {
    separate();
    std::string printed;
    dumpInto(printed, tree);
    put(printed);
    return *this;
}

void JsonTextWriter::appendEscaped(std::string_view utf8) {
    char* p = room(utf8.size() + 2);
    *p++ = '"';
    std::size_t run = 0;
    for (std::size_t i = nextEscape(utf8, 0); i < utf8.size(); i = nextEscape(utf8, i + 1)) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::memcpy(p, utf8.data() + run, i - run);
        p += i - run;
        run = i + 1;
        // The escape is longer than the character: room for it and for the rest.
        at_ = p;
        p = room(kMaxBytesPerUnit + (utf8.size() - run) + 1);
        p = escapeAscii(p, c);
    }
    std::memcpy(p, utf8.data() + run, utf8.size() - run);
    p += utf8.size() - run;
    *p++ = '"';
    at_ = p;
}

}  // namespace corvanta
