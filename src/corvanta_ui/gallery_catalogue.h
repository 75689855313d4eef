#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace corvanta {

struct CVThemeData;

// One control of the kit as the gallery shows it.
struct GalleryEntry {
    QString name;
    std::function<QWidget*(QWidget* parent)> build;
};
std::vector<GalleryEntry> galleryEntries();

// A page holding one control on the theme's background, sized to fit it.
QWidget* galleryPage(const GalleryEntry& entry, const CVThemeData& theme);
// The page drawn into an image, after its first layout and pending events.
QImage renderGalleryPage(QWidget* page);

}  // namespace corvanta
