/*
 * Builds the light and dark branding themes from a colour scheme each and lets a widget subtree
 * carry a theme of its own. Schemes and themes are constants made on first use, a theme pulling in
 * its scheme. A control finds its theme by walking up its parents for the address that setCvTheme
 * stored as a dynamic property, and falls back on the brightness of its palette. The palette and
 * font helpers turn theme values and text styles into Qt types.
 */
#include "corvanta_branding/cv_theme.h"

#include <QFontDatabase>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

constexpr auto kThemeProperty = "cvThemeData";

bool isDarkColour(const QColor& c) {
    // The relative luminance test of the toolkit's colour schemes.
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}

CVColorScheme scheme(bool dark) {
    CVColorScheme s;
    s.dark = dark;
    s.primary = createMaterialColor(dark ? QColor(0xFF93B7CD) : QColor(0xFF4682B4)).color;
    s.onPrimary = isDarkColour(s.primary) ? QColor(Qt::white) : QColor(Qt::black);
    s.background = dark ? QColor(0xFF101A26) : QColor(0xFFF0F0F0);
    s.onBackground = dark ? QColor(Qt::white) : QColor(Qt::black);
    s.surface = dark ? QColor(0xFF424242) : QColor(Qt::white);
    s.onSurface = dark ? QColor(Qt::white) : QColor(Qt::black);
    s.error = QColor(0xFFD32F2F);
    s.errorContainer = s.error;
    return s;
}

CVThemeData createThemeData(bool dark) {
    CVThemeData t;
    t.colorScheme = dark ? cvColorSchemeDark() : cvColorSchemeLight();
    t.primarySwatch = createMaterialColor(t.colorScheme.primary);
    t.text = dark ? QColor(0xFFF0F0F0) : QColor(0xFF101A26);
    t.drawerBackground = dark ? QColor(0xFF101A26) : QColor(0xFFF0F0F0);
    // The page keeps the scheme's red, green and blue, so making it opaque later gives the
    // scheme's background again.
    t.scaffoldBackground = withOpacity(t.colorScheme.background, dark ? 0.3 : 0.6);
    t.popupMenu = dark ? lighten(QColor(0xFF101A26), 0.05) : QColor(0xFFF0F0F0);
    t.bottomSheet = t.colorScheme.background;
    t.card = dark ? darken(QColor(0xFF101A26), 0.05) : darken(QColor(0xFFF0F0F0), 0.02);
    t.dialog = dark ? QColor(0xFF101A26) : QColor(0xFFF0F0F0);
    // Translucent: QColor(QRgb) would drop the alpha and paint these solid.
    t.disabled = QColor::fromRgba(dark ? 0x62FFFFFF : 0x61000000);
    // The first byte is the alpha: 0x99 is 153 of 255, or 60 percent.
    t.hint = QColor::fromRgba(dark ? 0x99FFFFFF : 0x99000000);
    t.focus = QColor::fromRgba(dark ? 0x1FFFFFFF : 0x1F000000);
    t.highlight = QColor::fromRgba(dark ? 0x40CCCCCC : 0x66BCBCBC);
    return t;
}

}  // namespace

// The colour comes in by value, so the caller's stays as it was. An opacity of 1.4 is clamped to
// 1.0.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QPalette cvPalette(const CVThemeData& t, bool opaqueBackground) {
    QPalette p;
    p.setColor(QPalette::Window,
               opaqueBackground ? t.colorScheme.background : t.scaffoldBackground);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.isDark() ? t.popupMenu : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, t.card);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Button, t.card);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::Highlight, t.primaryColor());
    p.setColor(QPalette::HighlightedText, t.colorScheme.onPrimary);
    p.setColor(QPalette::ToolTipBase, t.popupMenu);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::PlaceholderText, t.hint);
    p.setColor(QPalette::Link, t.primaryColor());
    return p;
}

const CVColorScheme& cvColorSchemeLight() {
    static const CVColorScheme s = scheme(false);
    return s;
}

const CVColorScheme& cvColorSchemeDark() {
    static const CVColorScheme s = [] {
        CVColorScheme d = scheme(true);
        return d;
    }();
    return s;
}

const CVThemeData& cvThemeLight() {
    static const CVThemeData t = createThemeData(false);
    return t;
}

const CVThemeData& cvThemeDark() {
    static const CVThemeData t = createThemeData(true);
    return t;
}

QStringList cvFontFamilies() {
    // Worked out once, so Poppins has to be registered before the first call to be found. The list
    // order is the order of preference.
    static const QStringList families = [] {
        QStringList out;
        if (QFontDatabase::hasFamily(QStringLiteral("Poppins"))) out << QStringLiteral("Poppins");
        out << QStringLiteral("DejaVu Sans") << QStringLiteral("Sans Serif");
        return out;
    }();
    return families;
}

QFont cvFont(CVTextStyle style) {
    QFont font;
    font.setFamilies(cvFontFamilies());
    struct Spec {
        int size;
        QFont::Weight weight;
    };
    // The starting value also covers a style outside the enumerators.
    Spec spec{14, QFont::Normal};
    switch (style) {
        case CVTextStyle::largeLabel:
            spec = {14, QFont::Medium};
            break;
        case CVTextStyle::largeTitle:
            spec = {22, QFont::Normal};
            break;
        case CVTextStyle::mediumTitle:
            spec = {16, QFont::Medium};
            break;
        case CVTextStyle::smallTitle:
            spec = {14, QFont::Medium};
            break;
        case CVTextStyle::largeBody:
            spec = {16, QFont::Normal};
            break;
        case CVTextStyle::mediumBody:
            spec = {14, QFont::Normal};
            break;
        case CVTextStyle::smallBody:
            spec = {12, QFont::Normal};
            break;
    }
    // Pixels, not points, so the size does not follow the desktop's font DPI.
    font.setPixelSize(spec.size);
    font.setWeight(spec.weight);
    return font;
}

const CVThemeData& cvThemeOf(const QWidget* widget) {
    // The theme is a dynamic property: only those are looked through, not first the many
    // declared properties of every widget up the chain.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->dynamicPropertyNames().contains(kThemeProperty)) continue;
        const QVariant set = w->property(kThemeProperty);
        // The nearest widget with a theme wins. The property holds the theme's address as a
        // number, so the caller gets the very object passed to setCvTheme.
        if (set.isValid()) return *reinterpret_cast<const CVThemeData*>(set.value<quintptr>());
    }
    // No theme was found on the way up, or there is no widget at all, in which case the default
    // palette stands in.
    const QColor window =
        widget ? widget->palette().color(QPalette::Window) : QPalette().color(QPalette::Window);
    return window.lightness() < 128 ? cvThemeDark() : cvThemeLight();
}

void setCvTheme(QWidget* widget, const CVThemeData* theme) {
    // Setting an invalid variant removes a dynamic property, so after clearing, the search goes on
    // to the ancestors.
    widget->setProperty(kThemeProperty, theme
                                            ? QVariant::fromValue(reinterpret_cast<quintptr>(theme))
                                            : QVariant());
    widget->update();
}

}  // namespace corvanta
