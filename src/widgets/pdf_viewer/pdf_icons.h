/*
 * Names the toolbar's icons by code point; all lie in Unicode's private use area, U+E000 to
 * U+F8FF, so one char16_t holds each, and they show the right picture only in the icon font.
 */
#pragma once

// Material Icons code points of the PDF viewer's controls.
namespace corvanta::pdf::glyphs {
inline constexpr char16_t keyboardArrowLeft = 0xe314;
inline constexpr char16_t keyboardArrowRight = 0xe315;
inline constexpr char16_t keyboardArrowDown = 0xe313;
inline constexpr char16_t removeCircleOutline = 0xe15d;
inline constexpr char16_t addCircleOutline = 0xe148;
inline constexpr char16_t panTool = 0xe925;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t bookmarkBorder = 0xe867;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
}  // namespace corvanta::pdf::glyphs
