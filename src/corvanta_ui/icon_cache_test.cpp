/*
 * Checks that the icon functions hand back one cached drawing for equal arguments and that the
 * font has the glyphs the program names. The first test compares pixmap cache keys, which Qt
 * shares between copies of one pixmap and changes for a new one, then reads pixels to show that a
 * glyph was really drawn. The second runs a table of code points through the font lookup. Both
 * depend on the icon font being found.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"

namespace corvanta::cv {
namespace {

// Adds 1 for a pixel with alpha above 0, so faint antialiased edges count as well. A transparent
// or null pixmap gives 0.
int opaquePixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(IconCache, DrawsEachGlyphOnceAndKeysBySizeColourAndRatio) {
    // Without the font the pixmaps are transparent and the pixel checks below would fail with a
    // misleading message, so the test stops here.
    ASSERT_FALSE(materialIconsFamily().isEmpty());
    const QPixmap a = materialIcon(icons::close, 24, Qt::black);
    const QPixmap again = materialIcon(icons::close, 24, Qt::black);
    EXPECT_EQ(a.cacheKey(), again.cacheKey());
    // A 24 by 24 pixmap has 576 pixels; 20 is a low bar that only tells a drawn glyph from an
    // empty one.
    EXPECT_GT(opaquePixels(a), 20);
    EXPECT_NE(materialIcon(icons::close, 24, Qt::red).cacheKey(), a.cacheKey());
    EXPECT_NE(materialIcon(icons::close, 16, Qt::black).cacheKey(), a.cacheKey());
    const QPixmap sharp = materialIcon(icons::close, 24, Qt::black, 2.0);
    // 24 logical pixels at ratio 2.0 make 48 device pixels, and dividing by the ratio gives 24
    // again.
    EXPECT_EQ(sharp.size(), QSize(48, 48));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
    const QImage red = materialIcon(icons::close, 24, Qt::red).toImage();
    EXPECT_EQ(QColor(red.pixel(12, 12)).rgb(), QColor(Qt::red).rgb());  // the cross's centre
}

TEST(IconCache, EveryNamedCodePointHasAGlyphInTheFont) {
    // The table is kept by hand: a constant new to the icon header is tested only once it has a
    // row here.
    const std::pair<const char*, char16_t> named[] = {
        {"add", icons::add},
        {"arrowBack", icons::arrowBack},
        {"arrowBackIos", icons::arrowBackIos},
        {"arrowDownward", icons::arrowDownward},
        {"arrowDropDown", icons::arrowDropDown},
        {"arrowForward", icons::arrowForward},
        {"arrowForwardIos", icons::arrowForwardIos},
        {"arrowUpward", icons::arrowUpward},
        {"brightnessAuto", icons::brightnessAuto},
        {"calendarToday", icons::calendarToday},
        {"checkCircle", icons::checkCircle},
        {"chevronRight", icons::chevronRight},
        {"clear", icons::clear},
        {"close", icons::close},
        {"cropSquare", icons::cropSquare},
        {"darkMode", icons::darkMode},
        {"exitToApp", icons::exitToApp},
        {"fileCopy", icons::fileCopy},
        {"info", icons::info},
        {"infoOutline", icons::infoOutline},
        {"insertDriveFile", icons::insertDriveFile},
        {"language", icons::language},
        {"list", icons::list},
        {"lightMode", icons::lightMode},
        {"localOffer", icons::localOffer},
        {"minimize", icons::minimize},
        {"moreHoriz", icons::moreHoriz},
        {"person", icons::person},
        {"publicGlobe", icons::publicGlobe},
        {"refresh", icons::refresh},
        {"search", icons::search},
        {"settings", icons::settings},
        {"settingsSuggest", icons::settingsSuggest},
        {"tag", icons::tag},
        {"tune", icons::tune},
        {"viewKanban", icons::viewKanban},
        {"viewList", icons::viewList},
        {"viewModule", icons::viewModule},
        {"viewQuilt", icons::viewQuilt},
        {"adminPanelSettings", icons::adminPanelSettings},
        {"warning", icons::warning},
        {"error", icons::error},
        {"checkBox", icons::checkBox},
        {"checkBoxOutline", icons::checkBoxOutline},
    };
    // EXPECT rather than ASSERT lets one run list several missing glyphs by name.
    for (const auto& [name, codePoint] : named) EXPECT_TRUE(hasMaterialGlyph(codePoint)) << name;
}

}  // namespace
}  // namespace corvanta::cv
