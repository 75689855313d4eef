#pragma once

#include <QFont>
#include <algorithm>

// Material Icons code points of the chat screens.
namespace corvanta::chat_glyphs {
inline constexpr char16_t questionAnswer = 0xe8af;
inline constexpr char16_t robot = 0xe859;
inline constexpr char16_t sparkle = 0xe8d0;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t newChat = 0xe0b7;
inline constexpr char16_t bin = 0xe872;
inline constexpr char16_t copy = 0xe14d;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t info = 0xe88f;
}  // namespace corvanta::chat_glyphs

namespace corvanta {
// A font made smaller by `factor`, whether it is sized in points or in pixels.
inline void chatScaleFont(QFont& font, double factor) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
}
}  // namespace corvanta
