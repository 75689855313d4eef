/*
 * Derives lighter and darker colours in two separate ways. createMaterialColor mixes each RGB
 * channel towards white or black, and its shades are opaque. lighten and darken both go through
 * shiftLightness, which converts to HSL, moves the lightness and converts back, keeping the alpha.
 */
#include "layout_utils/color_utils.h"

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

// The hue h is in degrees; s, l and a run from 0 to 1.
struct Hsl {
    double h, s, l, a;
};

Hsl toHsl(const QColor& c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    const double d = max - min;
    // Greys have no spread between channels, so they skip the divisions and keep hue and
    // saturation at 0.
    if (d > 0) {
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        // Adding 6 when green is below blue keeps the hue from going negative: (255, 0, 255) gives
        // -1 + 6 = 5, which is 300 degrees.
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h *= 60;
    }
    return {h, s, l, c.alphaF()};
}

QColor fromHsl(const Hsl& hsl) {
    // Pure red raised to lightness 0.6 has c = 0.8, x = 0 and m = 0.2, which gives (255, 51, 51).
    const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double hp = hsl.h / 60;
    const double x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = hsl.l - c / 2;
    auto channel = [m](double v) { return static_cast<int>(std::lround((v + m) * 255)); };
    QColor out(channel(r), channel(g), channel(b));
    out.setAlphaF(static_cast<float>(hsl.a));
    return out;
}

QColor shiftLightness(const QColor& color, double amount) {
    Hsl hsl = toHsl(color);
    // Clamping can lose the hue: a colour raised to 1 is white, and darkening it again gives grey.
    hsl.l = std::clamp(hsl.l + amount, 0.0, 1.0);
    return fromHsl(hsl);
}

}  // namespace

MaterialColor createMaterialColor(const QColor& color) {
    MaterialColor swatch{color, {}};
    std::vector<double> strengths{0.05};
    for (int i = 1; i < 10; ++i) strengths.push_back(0.1 * i);
    for (double s : strengths) {
        const double d = 0.5 - s;
        auto shade = [d](int x) {
            // A channel of 100 rises by 155 * 0.45 to 170 for key 50 and falls by 100 * 0.4 to 60
            // for key 900.
            const double delta = d >= 0 ? (255 - x) * d : x * d;
            return (x + static_cast<int>(std::round(delta))) & 0xFF;
        };
        // Rounding keeps floating-point error in s out of the map key.
        swatch.shades[static_cast<int>(std::round(s * 1000))] =
            QColor(shade(color.red()), shade(color.green()), shade(color.blue()));
    }
    return swatch;
}

QColor lighten(const QColor& color, double amount) {
    return shiftLightness(color, amount);
}
QColor darken(const QColor& color, double amount) {
    return shiftLightness(color, -amount);
}

}  // namespace corvanta
