#pragma once

#include <QColor>
#include <map>

namespace corvanta {

// A swatch: the colour and its ten shades keyed 50, 100, 200 ... 900; shade 500 is the colour.
struct MaterialColor {
    QColor color;
    std::map<int, QColor> shades;
};
MaterialColor createMaterialColor(const QColor& color);

// The colour with its HSL lightness raised or lowered by `amount`, clamped to 0 ... 1.
QColor lighten(const QColor& color, double amount = 0.1);
QColor darken(const QColor& color, double amount = 0.1);

}  // namespace corvanta
