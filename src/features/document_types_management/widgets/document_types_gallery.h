#pragma once

#include <vector>

#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta {

// The gallery's pages of the document-type actions row and the tag order select.
std::vector<GalleryEntry> documentTypesGalleryEntries();

}  // namespace corvanta
