#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvanta_engine/encodable_value.h"

namespace corvanta::engine {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const uint8_t* data, size_t size);

// Raised for bytes that are not a well-formed message; callers answer with an error reply.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

struct MethodError {
    std::string code;
    std::string message;
    EncodableValue details;
};

// The answer to a method call as the caller sees it.
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value;  // Success
    MethodError error;     // Error
};

// Binary form of one value: a type tag, then the payload. Lengths are unsigned LEB128,
// fixed-width numbers little-endian.
class StandardMessageCodec {
public:
    static std::vector<uint8_t> encode(const EncodableValue& value);
    static void encodeTo(const EncodableValue& value, std::vector<uint8_t>& out);
    // The whole buffer must be exactly one value.
    static EncodableValue decode(const uint8_t* data, size_t size);
};

// Method calls and their reply envelopes. An empty reply means "not implemented".
class StandardMethodCodec {
public:
    static std::vector<uint8_t> encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const uint8_t* data, size_t size);
    static std::vector<uint8_t> encodeSuccessEnvelope(const EncodableValue& value = {});
    static std::vector<uint8_t> encodeErrorEnvelope(const std::string& code,
                                                    const std::string& message = {},
                                                    const EncodableValue& details = {});
    static MethodResponse decodeEnvelope(const uint8_t* data, size_t size);
};

}  // namespace corvanta::engine
