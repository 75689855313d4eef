#pragma once

#include <vector>

#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta {

class Clock;

// The properties dialog's narrow layout (under 768 px, narrower than the program's window
// allows) and its wide one, on items without a backend.
std::vector<GalleryEntry> propertiesGalleryEntries(Clock& clock);

}  // namespace corvanta
