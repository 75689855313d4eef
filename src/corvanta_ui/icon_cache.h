#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace corvanta::cv {

// The family name of the Material Icons font, loaded once through QFontDatabase (from the
// program's fonts, else the system's font folders). Empty when no copy of the font was found.
QString materialIconsFamily();

// A Material icon glyph drawn once per code point, size, colour and pixel ratio and kept for the
// life of the process. `size` is the side in logical pixels; the glyph fills it. Without the
// font the pixmap is transparent.
QPixmap materialIcon(char16_t codePoint, int size, const QColor& color,
                     qreal devicePixelRatio = 1.0);
// The same as an icon whose disabled mode uses `disabledColor` when given.
QIcon materialQIcon(char16_t codePoint, int size, const QColor& color,
                    const QColor& disabledColor = QColor());

// The style of a menu of tall rows led by such icons. A style sheet's item padding alone puts
// the icon column at the menu's very edge, where half of each icon is cut off.
inline constexpr char kIconMenuStyle[] =
    "QMenu::item { min-height: 48px; padding: 0 16px 0 28px; }"
    "QMenu::icon { position: absolute; left: 16px; }";

// Whether the loaded font has a glyph for the code point.
bool hasMaterialGlyph(char16_t codePoint);

}  // namespace corvanta::cv
