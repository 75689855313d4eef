/*
 * Draws the gallery's pages to pictures in the light and the dark theme and saves each as a PNG
 * under the build folder. A picture must hold more than a handful of colours, and the visible
 * buttons and line edits on the page must carry a name. The fake clock moves between two renders
 * of the same page, and the second one is judged.
 */
#include "widgets/file_viewer/viewer_gallery.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSet>

#include "corvanta_branding/cv_theme.h"
#include "support/fake_clock.h"

namespace corvanta {
namespace {

// Looks at every third pixel both ways, a ninth of the picture, so a detail one pixel wide can be
// missed.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(ViewerGallery, EveryPageDrawsSomethingInBothThemes) {
    test::FakeClock clock;
    const QString dir = qEnvironmentVariable("CORVANTA_BUILD_DIR", QStringLiteral(".")) +
                        QStringLiteral("/screens/viewer_gallery");
    QDir().mkpath(dir);
    for (const GalleryEntry& entry : viewerGalleryEntries(clock)) {
        for (const auto& [name, theme] :
             {std::pair{"light", &cvThemeLight()}, std::pair{"dark", &cvThemeDark()}}) {
            std::unique_ptr<QWidget> page(galleryPage(entry, *theme));
            renderGalleryPage(page.get());
            clock.advance(std::chrono::milliseconds(300));
            const QImage image = renderGalleryPage(page.get());
            image.save(dir + QLatin1Char('/') + entry.name + QLatin1Char('-') +
                       QLatin1String(name) + ".png");
            // A page left blank in one fill gives a count of 1 and fails here.
            EXPECT_GT(distinctColours(image), 8) << entry.name.toStdString() << " " << name;
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    // Either a text or an accessible name will do; a button with a glyph alone
                    // needs the latter.
                    EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty())
                        << entry.name.toStdString();
                }
                if (qobject_cast<QLineEdit*>(w)) {
                    EXPECT_FALSE(w->accessibleName().isEmpty()) << entry.name.toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace corvanta
