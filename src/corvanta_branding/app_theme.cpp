/*
 * Widens the two branding themes into application themes and derives from them what Qt widgets
 * consume: a palette, and a style sheet with the colours written out as rgba() text. The light and
 * dark themes are built on first use and handed out as shared constants. Choosing by mode comes
 * down to one of those two objects, with the palette's brightness deciding for system.
 */
#include "corvanta_branding/app_theme.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace corvanta {

namespace {

AppTheme build(bool dark) {
    AppTheme theme;
    // Assigning through the base reference fills the inherited fields and leaves the three added
    // ones alone. primary and background are read from that copy, so it has to come first.
    static_cast<CVThemeData&>(theme) = dark ? cvThemeDark() : cvThemeLight();
    theme.dark = dark;
    theme.primary = theme.colorScheme.primary;
    theme.background = theme.colorScheme.background;
    return theme;
}

// Writes alpha as 0 to 255, so the light page at 60 percent opacity becomes rgba(240, 240, 240,
// 153).
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

}  // namespace

QPalette AppTheme::palette(bool opaqueBackground) const {
    QPalette p;
    QColor window = scaffoldBackground;
    if (opaqueBackground) window.setAlphaF(1.0f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, dark ? popupMenu : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, card);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, dark ? QColor(0xFF101A26) : QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, popupMenu);
    p.setColor(QPalette::ToolTipText, text);
    // An opaque shade of the text colour: darker(150) divides its brightness by 1.5, 240 to 160,
    // and lighter(250) multiplies it by 2.5, 38 to 95.
    p.setColor(QPalette::PlaceholderText, dark ? text.darker(150) : text.lighter(250));
    p.setColor(QPalette::Link, primary);
    return p;
}

// One arg call fills in all eight colours, so %5 and %6 can repeat and %7 and %8 can appear out of
// order.
QString AppTheme::styleSheet(bool opaqueBackground) const {
    QColor page = scaffoldBackground;
    if (opaqueBackground) page.setAlphaF(1.0f);
    return QStringLiteral(
               "QWidget#appRoot { background: %1; }"
               "QPushButton, QToolButton { border-radius: 10px; padding: 6px 12px; }"
               "QDialog { background: %2; border-radius: 10px; }"
               // A pop-up menu's colour is close to the page's: a thin frame in the text
               // colour sets it apart (no window shadow is drawn on every desktop).
               "QMenu { background: %3; border-radius: 10px; border: 1px solid %8; }"
               // The row under the pointer, and an entry whose sub-menu is open, on the
               // highlight in the text colour (not the inactive selection's white on grey).
               "QMenu::item:selected { background: %7; color: %5; }"
               "QFrame[card=\"true\"] { background: %4; border-radius: 10px; }"
               "QCheckBox::indicator { border-radius: 5px; width: 16px; height: 16px;"
               " border: 2px solid %5; }"
               "QCheckBox::indicator:checked { background: %6; border-color: %6; }")
        .arg(rgba(page), rgba(dialog), rgba(popupMenu), rgba(card), rgba(text), rgba(primary),
             rgba(highlight), rgba(menuFrame()));
}

QColor AppTheme::menuFrame() const {
    QColor frame = colorScheme.onSurface;
    frame.setAlphaF(dark ? 0.45f : 0.35f);
    return frame;
}

const AppTheme& lightTheme() {
    static const AppTheme theme = build(false);
    return theme;
}

const AppTheme& darkTheme() {
    static const AppTheme theme = build(true);
    return theme;
}

const AppTheme& themeFor(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return lightTheme();
        case ThemeMode::dark:
            return darkTheme();
        case ThemeMode::system:
            break;
    }
    const QPalette platform = QGuiApplication::palette();
    // Lightness runs from 0 to 255: a window of 16, 26, 38 has (16 + 38) / 2 = 27 and gets the
    // dark theme, a 240 grey the light one.
    return platform.color(QPalette::Window).lightness() < 128 ? darkTheme() : lightTheme();
}

}  // namespace corvanta
