#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavix_windows {

struct IconPixels {
    int width = 0;
    int height = 0;
    // Top row first, blue-green-red-alpha; may go on with the mask area as read.
    std::vector<uint8_t> bgra;
};

// The operating system's name and version class for "getPlatformVersion".
std::string platformVersion();
// The system's large icon for a file name or bare extension; the file need not exist.
std::optional<IconPixels> iconForFileType(const std::string& nameUtf8);
// True when the path carries the hidden attribute, and when its attributes cannot be read.
bool isFileHidden(const std::string& pathUtf8);

}  // namespace tavix_windows
