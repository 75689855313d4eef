/*
 * Translates values, method calls and reply envelopes to and from a compact byte format. Each
 * value is a tag byte followed by its payload, and lists and maps hold further values written the
 * same way. Encoding appends to one output vector, while decoding moves a bounds-checked Reader
 * forward over the input and throws CodecError at the first thing that does not fit. A message
 * must be used up exactly, so leftover bytes are an error too. The comparison operators give
 * values an order across kinds and an equality that keeps kinds apart.
 */
#include "corvanta_engine/standard_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corvanta::engine {
namespace {

// These numbers are the wire format itself, shared by encodeTo and Reader::value; changing one
// makes messages unreadable to a peer that uses the old number.
enum Tag : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 5,
    kString = 6,
    kBytes = 7,
    kList = 8,
    kMap = 9,
};

enum Envelope : uint8_t { kSuccess = 0, kError = 1 };

// Deep nesting in hostile input must not exhaust the stack.
constexpr int kMaxDepth = 64;

// Writes seven bits per byte, lowest group first, with the top bit set while more follow. For 300
// the low group is 44, written as 0xac, and the rest is 2, written as 0x02. The loop tests at its
// end so that a size of 0 still produces one byte.
void writeSize(uint64_t size, std::vector<uint8_t>& out) {
    do {
        uint8_t byte = size & 0x7f;
        size >>= 7;
        if (size) byte |= 0x80;
        out.push_back(byte);
    } while (size);
}

// Copies the value's bytes as they are, without a size in front, since the tag already fixes the
// width: an int32 of 5 becomes 05 00 00 00.
template <class T>
void writeFixed(T value, std::vector<uint8_t>& out) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // Little-endian on the wire whatever the host order is.
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void writeBytes(const void* data, size_t size, std::vector<uint8_t>& out) {
    writeSize(size, out);
    auto p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

}  // namespace

// Decodes each sequence to its code point and rejects what the bit patterns alone would let
// through: overlong forms, surrogates and values above 0x10ffff. An empty input is valid.
bool isValidUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        uint8_t c = s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end never
        // reads past n.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // The smallest code point that needs each length, indexed by len; the first two entries
        // are unused. The bytes c0 80 decode to 0, which is below 0x80, so this overlong form is
        // refused.
        const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += len;
    }
    return true;
}

namespace {

// A cursor over bytes it does not own; the caller's buffer must outlive it. Each read checks the
// remaining length before it advances, and a failed check throws CodecError, after which the
// position is of no further use.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool atEnd() const { return p_ == end_; }

    uint8_t byte() {
        need(1);
        return *p_++;
    }

    // Reverses writeSize: ac 02 gives 44 + (2 << 7) = 300. At most ten bytes are taken, so a run
    // of continuation bytes cannot go on for ever. The result also serves as an element count,
    // where the bound still holds because each element takes at least one byte.
    uint64_t size() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = byte();
            value |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // A size can never exceed what is left; checking here keeps allocations bounded.
                if (value > remaining()) throw CodecError("size exceeds message");
                return value;
            }
        }
        throw CodecError("size too long");
    }

    template <class T>
    T fixed() {
        // The bytes go through memcpy because p_ may be at any offset, and reading through a cast
        // pointer would need alignment.
        need(sizeof(T));
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, p_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(bytes, bytes + sizeof(T));
        p_ += sizeof(T);
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    std::string string() {
        uint64_t n = size();
        // size() has already proved that n bytes are left, so neither the check nor the copy needs
        // another bound.
        if (!isValidUtf8(p_, n)) throw CodecError("string is not UTF-8");
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

    EncodableBytes bytes() {
        uint64_t n = size();
        EncodableBytes b(p_, p_ + n);
        p_ += n;
        return b;
    }

    // Reads one complete value, calling itself for the contents of lists and maps. The outermost
    // value has depth 0, so 64 levels of nesting inside it are accepted and the next one throws.
    EncodableValue value(int depth = 0) {
        if (depth > kMaxDepth) throw CodecError("nesting too deep");
        switch (byte()) {
            case kNull:
                return EncodableValue();
            case kTrue:
                return EncodableValue(true);
            case kFalse:
                return EncodableValue(false);
            case kInt32:
                return EncodableValue(fixed<int32_t>());
            case kInt64:
                return EncodableValue(fixed<int64_t>());
            case kDouble:
                return EncodableValue(fixed<double>());
            case kString:
                return EncodableValue(string());
            case kBytes:
                return EncodableValue(bytes());
            case kList: {
                uint64_t n = size();
                EncodableList list;
                // n cannot exceed the bytes left in the message, which limits what a false count
                // can reserve.
                list.reserve(n);
                for (uint64_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
                return EncodableValue(std::move(list));
            }
            case kMap: {
                uint64_t n = size();
                EncodableMap map;
                for (uint64_t i = 0; i < n; ++i) {
                    // The key needs its own statement: in an assignment the right side is
                    // evaluated first, so reading both in one line would take the value before the
                    // key. If a key occurs twice, the later value replaces the earlier one.
                    EncodableValue key = value(depth + 1);
                    map[std::move(key)] = value(depth + 1);
                }
                return EncodableValue(std::move(map));
            }
            default:
                throw CodecError("unknown type tag");
        }
    }

private:
    size_t remaining() const { return size_t(end_ - p_); }
    void need(size_t n) {
        if (remaining() < n) throw CodecError("message truncated");
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

void requireEnd(const Reader& reader) {
    if (!reader.atEnd()) throw CodecError("trailing bytes after message");
}

}  // namespace

namespace {

// -1, 0 or 1 for two values of the same kind.
int compareSame(const EncodableValue& a, const EncodableValue& b);

// Kind decides before content, so an int32 and an int64 never compare as equal, even when both
// hold 5.
int compare(const EncodableValue& a, const EncodableValue& b) {
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    return compareSame(a, b);
}

template <class T>
int three(const T& x, const T& y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareSame(const EncodableValue& a, const EncodableValue& b) {
    return std::visit(
        [&b](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            // The dereference relies on both values having the same index, which compare and
            // operator== check before they call.
            const T& y = *b.getIf<T>();
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                // The first differing element decides, and length only breaks a tie: [1, 2] comes
                // before [1, 2, 0], which comes before [1, 3].
                for (size_t i = 0; i < x.size() && i < y.size(); ++i)
                    if (int c = compare(x[i], y[i])) return c;
                return three(x.size(), y.size());
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                // Entries are paired by position, so equal maps must iterate their keys in the
                // same order.
                auto i = x.begin();
                auto j = y.begin();
                for (; i != x.end() && j != y.end(); ++i, ++j) {
                    if (int c = compare(i->first, j->first)) return c;
                    if (int c = compare(i->second, j->second)) return c;
                }
                return three(x.size(), y.size());
            } else {
                return three(x, y);
            }
        },
        a.variant());
}

}  // namespace

bool operator==(const EncodableValue& a, const EncodableValue& b) {
    if (a.index() != b.index()) return false;
    // three() asks only for "less than" and would give 0 for NaN, so two doubles are compared
    // directly here.
    if (auto x = a.getIf<double>()) return *x == *b.getIf<double>();  // NaN is not equal
    return compareSame(a, b) == 0;
}

bool operator<(const EncodableValue& a, const EncodableValue& b) {
    return compare(a, b) < 0;
}

// Appends to `out` without clearing it, which lets the method codec put an envelope byte or
// several values into one message.
void StandardMessageCodec::encodeTo(const EncodableValue& value, std::vector<uint8_t>& out) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.push_back(kNull);
            } else if constexpr (std::is_same_v<T, bool>) {
                // The tag alone carries a bool, so no payload follows.
                out.push_back(v ? kTrue : kFalse);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                out.push_back(kInt32);
                writeFixed(v, out);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out.push_back(kInt64);
                writeFixed(v, out);
            } else if constexpr (std::is_same_v<T, double>) {
                out.push_back(kDouble);
                writeFixed(v, out);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.push_back(kString);
                writeBytes(v.data(), v.size(), out);
            } else if constexpr (std::is_same_v<T, EncodableBytes>) {
                out.push_back(kBytes);
                writeBytes(v.data(), v.size(), out);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out.push_back(kList);
                writeSize(v.size(), out);
                for (const auto& item : v) encodeTo(item, out);
            } else {
                out.push_back(kMap);
                writeSize(v.size(), out);
                for (const auto& [key, item] : v) {
                    encodeTo(key, out);
                    encodeTo(item, out);
                }
            }
        },
        value.variant());
}

std::vector<uint8_t> StandardMessageCodec::encode(const EncodableValue& value) {
    std::vector<uint8_t> out;
    encodeTo(value, out);
    return out;
}

// The input must hold exactly one value; an empty buffer throws, since even null takes a tag byte.
EncodableValue StandardMessageCodec::decode(const uint8_t* data, size_t size) {
    Reader reader(data, size);
    EncodableValue value = reader.value();
    requireEnd(reader);
    return value;
}

// Name and arguments are two values back to back with no count around them. Arguments are written
// even when null, because decodeMethodCall insists on a second value.
std::vector<uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    std::vector<uint8_t> out;
    StandardMessageCodec::encodeTo(EncodableValue(call.method), out);
    StandardMessageCodec::encodeTo(call.arguments, out);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const uint8_t* data, size_t size) {
    Reader reader(data, size);
    EncodableValue name = reader.value();
    auto method = name.getIf<std::string>();
    if (!method) throw CodecError("method name is not a string");
    // `method` points into `name`, so the text is copied while `name` is still alive.
    MethodCall call{*method, reader.value()};
    requireEnd(reader);
    return call;
}

std::vector<uint8_t> StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value) {
    std::vector<uint8_t> out{kSuccess};
    StandardMessageCodec::encodeTo(value, out);
    return out;
}

std::vector<uint8_t> StandardMethodCodec::encodeErrorEnvelope(const std::string& code,
                                                              const std::string& message,
                                                              const EncodableValue& details) {
    std::vector<uint8_t> out{kError};
    StandardMessageCodec::encodeTo(EncodableValue(code), out);
    // An empty message travels as null. decodeEnvelope accepts null and leaves the text empty, so
    // the caller sees the same result either way.
    StandardMessageCodec::encodeTo(message.empty() ? EncodableValue() : EncodableValue(message),
                                   out);
    StandardMessageCodec::encodeTo(details, out);
    return out;
}

// The first byte chooses the layout: one value after kSuccess, three after kError. An empty buffer
// returns the default response, so its kind must remain NotImplemented.
MethodResponse StandardMethodCodec::decodeEnvelope(const uint8_t* data, size_t size) {
    MethodResponse response;
    if (size == 0) return response;  // not implemented
    Reader reader(data, size);
    uint8_t kind = reader.byte();
    if (kind == kSuccess) {
        response.kind = MethodResponse::Kind::Success;
        response.value = reader.value();
    } else if (kind == kError) {
        response.kind = MethodResponse::Kind::Error;
        EncodableValue code = reader.value();
        EncodableValue message = reader.value();
        // All three values are read before their types are checked, since each one starts where
        // the previous one ended.
        response.error.details = reader.value();
        auto codeText = code.getIf<std::string>();
        if (!codeText) throw CodecError("error code is not a string");
        response.error.code = *codeText;
        if (auto text = message.getIf<std::string>()) {
            response.error.message = *text;
        } else if (!message.isNull()) {
            throw CodecError("error message is not a string");
        }
    } else {
        throw CodecError("unknown envelope");
    }
    requireEnd(reader);
    return response;
}

}  // namespace corvanta::engine
