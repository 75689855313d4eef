#pragma once

#include <vector>

#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta {

class Clock;

// The AI chat's narrow layout (below the program's window minimum): the page with a thread
// open and its threads in the end drawer, over seeded threads kept in memory.
std::vector<GalleryEntry> smartChatGalleryEntries(Clock& clock);

}  // namespace corvanta
