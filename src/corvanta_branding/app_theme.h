#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "corvanta_branding/cv_theme.h"
#include "models/theme_mode.h"

namespace corvanta {

// One of the application's two themes: the branding theme of its brightness plus the widget
// palette and style sheet of the application's controls.
struct AppTheme : CVThemeData {
    bool dark = false;
    QColor primary;
    QColor background;  // the scheme's background

    // The palette of every widget; `opaqueBackground` makes the page background fully opaque.
    QPalette palette(bool opaqueBackground) const;
    // Corner radii of buttons, dialogs, cards and menus (10) and checkboxes (5, primary fill).
    QString styleSheet(bool opaqueBackground) const;
    // The line around a pop-up menu, which sets it apart from the page behind it.
    QColor menuFrame() const;
};

const AppTheme& lightTheme();
const AppTheme& darkTheme();
// The theme a mode shows; system follows the platform's palette.
const AppTheme& themeFor(ThemeMode mode);

}  // namespace corvanta
