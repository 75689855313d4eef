/*
 * Names single UTF-16 units that draw as icons when text is rendered in the icon font. The values
 * lie in the Unicode Private Use Area (U+E000 to U+F8FF), which has no standard characters, so
 * text that holds one must be set in that font to show the intended picture. Each value fits one
 * char16_t, so a single QChar holds it without a surrogate pair.
 */
#pragma once

// Code points of the Material Icons font used by the program's controls.
namespace corvanta::icons {
// With inline, the files that include this header share one entity per constant; constexpr also
// allows use in constant expressions such as case labels.
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t adminPanelSettings = 0xef3d;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t arrowBackIos = 0xe5e0;
inline constexpr char16_t arrowDownward = 0xe5db;
inline constexpr char16_t arrowDropDown = 0xe5c5;
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t arrowForwardIos = 0xe5e1;
inline constexpr char16_t arrowUpward = 0xe5d8;
inline constexpr char16_t brightnessAuto = 0xe1ab;
inline constexpr char16_t calendarToday = 0xe935;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t cropSquare = 0xe3c6;
inline constexpr char16_t darkMode = 0xe51c;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t exitToApp = 0xe879;
inline constexpr char16_t fileCopy = 0xe173;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t insertDriveFile = 0xe24d;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t list = 0xe896;
inline constexpr char16_t lightMode = 0xe518;
inline constexpr char16_t localOffer = 0xe54e;
inline constexpr char16_t minimize = 0xe931;
inline constexpr char16_t moreHoriz = 0xe5d3;
inline constexpr char16_t person = 0xe7fd;
// The bare word public is a C++ keyword and cannot be a name.
inline constexpr char16_t publicGlobe = 0xe80b;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t restoreFromTrash = 0xe938;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t settingsSuggest = 0xf05e;
inline constexpr char16_t tag = 0xe9ef;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t viewKanban = 0xeb7f;
inline constexpr char16_t viewList = 0xe8ef;
inline constexpr char16_t viewModule = 0xe8f0;
inline constexpr char16_t viewQuilt = 0xe42a;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t storage = 0xe1db;
inline constexpr char16_t star = 0xe838;
// An outlined form is not always the filled code plus one: checkBox goes from 0xe834 to 0xe835,
// but star from 0xe838 to 0xe83a. Take the code from the font, do not derive it.
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t checkBox = 0xe834;
inline constexpr char16_t checkBoxOutline = 0xe835;
inline constexpr char16_t warning = 0xe002;
// Document types and tags.
inline constexpr char16_t edit = 0xe3c9;
// The bare word delete is a C++ keyword, which rules it out as a name.
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t dragHandle = 0xe25d;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t fileUpload = 0xe2c6;
inline constexpr char16_t folderOpen = 0xe2c8;
}  // namespace corvanta::icons
