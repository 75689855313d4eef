#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QSet>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/gallery_catalogue.h"

namespace corvanta {
namespace {

int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(Gallery, EveryControlDrawsInBothThemesAndTheThemesDiffer) {
    const QString dir = qEnvironmentVariable("CORVANTA_BUILD_DIR", QStringLiteral(".")) +
                        QStringLiteral("/screens/gallery");
    QDir().mkpath(dir);
    for (const GalleryEntry& entry : galleryEntries()) {
        std::unique_ptr<QWidget> light(galleryPage(entry, cvThemeLight()));
        std::unique_ptr<QWidget> dark(galleryPage(entry, cvThemeDark()));
        const QImage a = renderGalleryPage(light.get());
        const QImage b = renderGalleryPage(dark.get());
        a.save(dir + QLatin1Char('/') + entry.name + QStringLiteral("-light.png"));
        b.save(dir + QLatin1Char('/') + entry.name + QStringLiteral("-dark.png"));
        EXPECT_GT(distinctColours(a), 2) << entry.name.toStdString();
        EXPECT_GT(distinctColours(b), 2) << entry.name.toStdString();
        EXPECT_NE(a, b) << entry.name.toStdString();
        // Every control a user can reach has a name for assistive tools.
        for (QWidget* w : light->findChildren<QWidget*>()) {
            if (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) {
                const bool named = !w->accessibleName().isEmpty() ||
                                   (qobject_cast<QAbstractButton*>(w) &&
                                    !static_cast<QAbstractButton*>(w)->text().isEmpty());
                EXPECT_TRUE(named)
                    << entry.name.toStdString() << " " << w->metaObject()->className();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta
