/*
 * Checks the badge text for paths with and without an extension, and the icon's size and default
 * options, with icons from the shared reader.
 */
#include "platform_implementation/widgets/icon_reader.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvanta;

namespace {

TEST(FileIcon, BadgeIsTheLastExtensionInUpperCase) {
    const struct {
        const char* path;
        bool hide;
        const char* badge;
    } cases[] = {
        {"report.pdf", false, "PDF"},
        {"archive.tar.gz", false, "GZ"},
        {"README", false, ""},
        {"/home/a.b/file", false, ""},
        {"C:\\x.y\\photo.JPeg", false, "JPEG"},
        {"report.pdf", true, ""},
        {"name.", false, ""},
    };
    for (const auto& c : cases) {
        // The icons have no parent widget to delete them, so the test owns them.
        std::unique_ptr<CustomFileIcon> icon(IconReader::instance().loadIcon(
            QString::fromLatin1(c.path), IconOptions{std::nullopt, c.hide, 24}));
        EXPECT_EQ(icon->badge(), QString::fromLatin1(c.badge)) << c.path;
        EXPECT_EQ(icon->sizeHint(), QSize(24, 24));
        // Renders into a pixmap, which runs paintEvent() without a window being shown.
        icon->grab();  // paints without failing
    }
    std::unique_ptr<CustomFileIcon> defaults(
        IconReader::instance().loadIcon(QStringLiteral("a.txt")));
    // An absent colour leaves the choice to the palette at painting time.
    EXPECT_EQ(defaults->iconSize(), 34);
    EXPECT_FALSE(defaults->color().has_value());
}

}  // namespace
