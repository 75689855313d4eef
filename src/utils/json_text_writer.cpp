#include "utils/json_text_writer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace corvanta {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Characters that JSON text cannot hold as they are.
inline bool needsEscape(unsigned c) {
    return c < 0x20 || c == '"' || c == '\\';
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

// Appends `text` as UTF-8, with JSON's escapes when `kEscape`; a lone surrogate becomes U+FFFD.
template <bool kEscape>
void appendUtf8(std::string& out, const char16_t* text, std::size_t length) {
    // Written through a small buffer: one append per chunk instead of one per character.
    constexpr std::size_t kChunk = 256;
    char buffer[kChunk + 8];
    char* p = buffer;
    for (std::size_t i = 0; i < length; ++i) {
        if (p - buffer > std::ptrdiff_t(kChunk)) {
            out.append(buffer, p);
            p = buffer;
        }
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
    out.append(buffer, p);
}

const char16_t* units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

std::string utf8Text(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    appendUtf8<false>(out, units(text), std::size_t(text.size()));
    return out;
}

JsonTextWriter::JsonTextWriter(std::size_t expectedSize) {
    out_.reserve(expectedSize);
}

void JsonTextWriter::separate() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonTextWriter& JsonTextWriter::beginObject() {
    separate();
    out_ += '{';
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::beginArray() {
    separate();
    out_ += '[';
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::key(std::string_view name) {
    separate();
    appendEscaped(name);
    out_ += ':';
    // The member's value follows without a comma.
    needComma_ = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::value(const QString& text) {
    separate();
    out_ += '"';
    appendUtf8<true>(out_, units(text), std::size_t(text.size()));
    out_ += '"';
    return *this;
}

JsonTextWriter& JsonTextWriter::value(std::string_view text) {
    separate();
    appendEscaped(text);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(long long number) {
    separate();
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out_.append(buffer, end);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(double number) {
    if (!std::isfinite(number)) return null();  // JSON has no infinities, as the library writes
    separate();
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out_.append(buffer, end);
    // Stays a floating-point number when read back.
    if (std::string_view(buffer, std::size_t(end - buffer)).find_first_of(".eE") ==
        std::string_view::npos)
        out_ += ".0";
    return *this;
}

JsonTextWriter& JsonTextWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonTextWriter& JsonTextWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonTextWriter& JsonTextWriter::value(const nlohmann::json& tree) {
    separate();
    dumpInto(out_, tree);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(const nlohmann::ordered_json& tree) {
    separate();
    dumpInto(out_, tree);
    return *this;
}

void JsonTextWriter::appendEscaped(std::string_view utf8) {
    out_ += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (!needsEscape(c)) continue;
        out_.append(utf8.data() + run, i - run);
        char buffer[6];
        out_.append(buffer, escapeAscii(buffer, c));
        run = i + 1;
    }
    out_.append(utf8.data() + run, utf8.size() - run);
    out_ += '"';
}

}  // namespace corvanta
