#pragma once

#include <cstdint>
#include <vector>

namespace tavix_windows {

// One 32-bit icon image as an ICO file, in the byte layout the application expects: a 62-byte
// head (header height -2*H, height byte its low byte), the colour pixels top row first in
// blue-green-red-alpha order, then 4*W*H zero bytes for the mask.
std::vector<uint8_t> buildIcoBytes(int width, int height, const uint8_t* bgraTopRowFirst);
// The same from the pixel area as read: the colour pixels, optionally followed by the mask area
// (at most 8*W*H bytes are taken; what is missing is zero).
std::vector<uint8_t> buildIcoBytes(int width, int height, const std::vector<uint8_t>& pixelArea);

}  // namespace tavix_windows
