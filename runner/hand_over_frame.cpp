/*
 * Packs a command line into one length-prefixed frame and unpacks it again. The decoder checks the
 * length before it reads the body, and answers any mismatch with no value at all rather than part
 * of the list.
 */
#include "hand_over_frame.h"

#include "corvanta_engine/standard_codec.h"

namespace corvanta::runner {

std::vector<uint8_t> encodeHandOverFrame(const std::vector<std::string>& arguments) {
    engine::EncodableList list(arguments.begin(), arguments.end());
    // The body goes after room for its length.
    std::vector<uint8_t> out(4);
    engine::StandardMessageCodec::encodeTo(engine::EncodableValue(list), out);
    const uint32_t size = uint32_t(out.size() - 4);
    // Lowest byte first: a size of 300 is written as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(size >> (8 * i));
    return out;
}

// Reads four bytes unchecked, so the caller must have that many.
uint32_t handOverBodySize(const uint8_t* head) {
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t(head[i]) << (8 * i);
    return size;
}

std::optional<std::vector<std::string>> decodeHandOverFrame(const uint8_t* data, size_t size) {
    if (!data || size < 4) return std::nullopt;
    const uint32_t body = handOverBodySize(data);
    // The size is at least 4 here, so the subtraction cannot wrap around.
    if (body > kMaxHandOverBody || size - 4 != body) return std::nullopt;
    std::vector<std::string> arguments;
    try {
        const auto value = engine::StandardMessageCodec::decode(data + 4, body);
        const auto* list = value.getIf<engine::EncodableList>();
        if (!list) return std::nullopt;
        for (const auto& item : *list) {
            const auto* text = item.getIf<std::string>();
            if (!text) return std::nullopt;
            arguments.push_back(*text);
        }
    } catch (const engine::CodecError&) {
        return std::nullopt;
    }
    return arguments;
}

}  // namespace corvanta::runner
