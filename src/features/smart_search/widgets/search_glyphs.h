/*
 * Names icon code points and supplies the two halves needed to show one as text. A label or
 * painter needs both the character from glyphText() and the font from glyphFont(), as these code
 * points lie in Unicode's private use area and mean nothing in an ordinary text font.
 */
#pragma once

#include <QFont>
#include <QString>

// The Material Icons code points of the search screens.
namespace corvanta::search_glyphs {

inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t searchOff = 0xea76;
inline constexpr char16_t filter = 0xef4f;
inline constexpr char16_t filterList = 0xe152;
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t saveAs = 0xeb60;
inline constexpr char16_t restore = 0xe8b3;
inline constexpr char16_t numbers = 0xeac7;
inline constexpr char16_t insertDriveFile = 0xe24d;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t publicIcon = 0xe80b;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t arrowDropDown = 0xe5c5;
inline constexpr char16_t arrowDownward = 0xe5db;
inline constexpr char16_t arrowUpward = 0xe5d8;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t label = 0xe892;
inline constexpr char16_t refresh = 0xe5d5;

// Sized in pixels and not in points, so an icon fits the fixed pixel boxes around it.
inline QFont glyphFont(int pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    return font;
}

// One QChar is enough because a char16_t holds a single UTF-16 unit.
inline QString glyphText(char16_t glyph) {
    return QString(QChar(glyph));
}

}  // namespace corvanta::search_glyphs
