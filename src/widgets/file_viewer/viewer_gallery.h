#pragma once

#include <QString>
#include <vector>

#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta {

class Clock;

// The gallery's pages of the file viewer, on files it makes in a temporary folder: a text PDF,
// a PDF without text, an image, a document for the backend's preview, an archive, search
// highlights, both drop-downs, the password panel and the copy menu.
std::vector<GalleryEntry> viewerGalleryEntries(Clock& clock);

// A file viewer for any file, without a backend (the gallery's "--viewer FILE").
QWidget* viewerForFile(const QString& path, Clock& clock, QWidget* parent);

}  // namespace corvanta
