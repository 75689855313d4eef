#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::runner {

// A hand-over is a handful of paths or links; a body bigger than this is not ours.
inline constexpr uint32_t kMaxHandOverBody = 1 << 20;

// One start's command line as the running instance receives it: the body's length as 4 bytes
// little-endian, then the standard codec's list of the UTF-8 arguments.
std::vector<uint8_t> encodeHandOverFrame(const std::vector<std::string>& arguments);
// The body length a frame's first 4 bytes announce.
uint32_t handOverBodySize(const uint8_t* head);
// The arguments of exactly one whole frame; none for a truncated, over-long or mistyped frame,
// one whose length disagrees with its size, or one holding text that is not UTF-8.
std::optional<std::vector<std::string>> decodeHandOverFrame(const uint8_t* data, size_t size);

}  // namespace corvanta::runner
