/*
 * Builds each gallery entry once per theme, renders both pages to images, and judges them by a
 * sampled count of colours and by comparing one with the other. The images are saved before the
 * checks, so a failing page can be looked at. The controls are then read from the light page
 * alone. The checks are EXPECT ones, so a single run goes through all entries and names those that
 * fail.
 */
#pragma once

// The gallery's check of a set of pages: each draws in the light and the dark theme, the two
// differ, and every control a user can reach has a name for assistive tools. The images are
// saved under <build>/screens/<folder>/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <memory>
#include <vector>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta::test {

// Reads every second pixel of every second row, about a quarter of the image, so a detail one
// pixel wide can be missed.
inline int galleryDistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

inline void expectGalleryDrawsInBothThemes(const std::vector<GalleryEntry>& entries,
                                           const QString& folder) {
    const QString dir = qEnvironmentVariable("CORVANTA_BUILD_DIR", QStringLiteral(".")) +
                        QStringLiteral("/screens/") + folder;
    QDir().mkpath(dir);
    for (const GalleryEntry& entry : entries) {
        std::unique_ptr<QWidget> light(galleryPage(entry, cvThemeLight()));
        std::unique_ptr<QWidget> dark(galleryPage(entry, cvThemeDark()));
        const QImage a = renderGalleryPage(light.get());
        const QImage b = renderGalleryPage(dark.get());
        a.save(dir + QLatin1Char('/') + entry.name + QStringLiteral("-light.png"));
        b.save(dir + QLatin1Char('/') + entry.name + QStringLiteral("-dark.png"));
        // A blank page has one colour and a flat two-colour one has two; both fail, as at least
        // three are needed.
        EXPECT_GT(galleryDistinctColours(a), 2) << entry.name.toStdString();
        EXPECT_GT(galleryDistinctColours(b), 2) << entry.name.toStdString();
        EXPECT_NE(a, b) << entry.name.toStdString();
        for (QWidget* w : light->findChildren<QWidget*>()) {
            if (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) {
                // A button's visible text counts as its name, but a line edit needs an accessible
                // name of its own.
                const bool named = !w->accessibleName().isEmpty() ||
                                   (qobject_cast<QAbstractButton*>(w) &&
                                    !static_cast<QAbstractButton*>(w)->text().isEmpty());
                EXPECT_TRUE(named)
                    << entry.name.toStdString() << " " << w->metaObject()->className();
            }
        }
    }
}

}  // namespace corvanta::test
