#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <optional>

#include "corvanta_ui/button_style.h"
#include "corvanta_ui/toggle_buttons_style.h"
#include "layout_utils/color_utils.h"

class QWidget;

namespace corvanta {

// The colour roles the controls read.
struct CVColorScheme {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor error;
    QColor errorContainer;
    bool operator==(const CVColorScheme&) const = default;
};

// One branding theme: the colour scheme, the typeface, surface colours and the kit's style
// extensions (none registered by the product's themes).
struct CVThemeData {
    CVColorScheme colorScheme;
    MaterialColor primarySwatch;
    QColor text;  // colour of every text style
    QColor drawerBackground;
    int tooltipWaitMs = 300;
    QColor scaffoldBackground;  // the background, translucent over the window's backdrop
    QColor popupMenu;           // also the canvas colour
    QColor bottomSheet;
    QColor card;  // also bottom navigation bars and app bars
    QColor dialog;
    QColor disabled;
    QColor hint;
    QColor focus;
    QColor highlight;
    std::optional<CVButtonStyle> buttonStyle;
    std::optional<CVToggleButtonsStyle> toggleButtonsStyle;

    bool isDark() const { return colorScheme.dark; }
    const QColor& primaryColor() const { return colorScheme.primary; }
    const QColor& onSurface() const { return colorScheme.onSurface; }
};

const CVColorScheme& cvColorSchemeLight();
const CVColorScheme& cvColorSchemeDark();
const CVThemeData& cvThemeLight();
const CVThemeData& cvThemeDark();

// The text styles of the themes (Material sizes): family, pixel size and weight.
enum class CVTextStyle {
    largeLabel,
    largeTitle,
    mediumTitle,
    smallTitle,
    largeBody,
    mediumBody,
    smallBody
};
// The kit's typeface: Poppins when the system has it, else the packaged DejaVu Sans.
QStringList cvFontFamilies();
QFont cvFont(CVTextStyle style);

// The theme a control draws with: the one set on it or an ancestor with `setCvTheme`, else the
// light or dark branding theme by the brightness of the control's palette.
const CVThemeData& cvThemeOf(const QWidget* widget);
// Sets the theme of a widget and everything below it; null clears it. The theme must outlive
// the widget.
void setCvTheme(QWidget* widget, const CVThemeData* theme);

// The widget palette of a theme: window, text, base, button and highlight colours.
QPalette cvPalette(const CVThemeData& theme, bool opaqueBackground = true);

// A colour with the opacity `opacity` (0 ... 1), keeping its red, green and blue.
QColor withOpacity(QColor color, double opacity);

}  // namespace corvanta
