/*
 * Packs pixels into a single-image icon file by appending little-endian fields to one buffer, so
 * the order of the put calls is the file layout. The pointer overload copies its colour pixels
 * into a vector and leaves the mask to be zero-filled by the other overload.
 */
#include "ico_writer.h"

#include <algorithm>
#include <cstring>

namespace tavix_windows {
namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> buildIcoBytes(int width, int height, const uint8_t* bgraTopRowFirst) {
    return buildIcoBytes(
        width, height,
        std::vector<uint8_t>(bgraTopRowFirst, bgraTopRowFirst + size_t(4) * width * height));
}

std::vector<uint8_t> buildIcoBytes(int width, int height, const std::vector<uint8_t>& pixelArea) {
    const uint32_t w = uint32_t(width);
    const uint32_t h = uint32_t(height);
    const int32_t headerHeight = -2 * height;
    const size_t pixelBytes = size_t(4) * w * h;

    std::vector<uint8_t> out;
    out.reserve(62 + 2 * pixelBytes);
    // ICONDIR
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // ICONDIRENTRY
    out.push_back(uint8_t(w % 256));
    // For a 32x32 image the header height is -64, whose low byte is 192.
    out.push_back(uint8_t(uint32_t(headerHeight) & 0xff));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, uint32_t(40 + 2 * pixelBytes));
    // The image data starts after the 6-byte directory and one 16-byte entry.
    put32(out, 22);
    // BITMAPINFOHEADER
    put32(out, 40);
    put32(out, w);
    put32(out, uint32_t(headerHeight));
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    // Colour pixels, then the mask area, zero where the pixel area ends.
    const size_t taken = std::min(pixelArea.size(), 2 * pixelBytes);
    out.insert(out.end(), pixelArea.begin(), pixelArea.begin() + std::ptrdiff_t(taken));
    // Pads short input, so the data length matches the size written in the entry.
    out.resize(62 + 2 * pixelBytes, 0);
    return out;
}

}  // namespace tavix_windows
