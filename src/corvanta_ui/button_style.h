#pragma once

#include <QMargins>
#include <optional>

namespace corvanta {

// Corner radii, clockwise from the top left.
struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    static CornerRadii all(double r) { return {r, r, r, r}; }
    bool operator==(const CornerRadii&) const = default;
};

enum class MainAxisAlignment { start, center, end, spaceBetween };
enum class CrossAxisAlignment { start, center, end };

// The geometry of a CVButton. Every field is optional; see `resolved` for the defaults.
struct CVButtonStyle {
    std::optional<QMarginsF> margin;
    std::optional<QMarginsF> padding;
    std::optional<CornerRadii> borderRadius;
    std::optional<double> maxZoomEffect;
    std::optional<double> minZoomEffect;
    std::optional<MainAxisAlignment> mainAxisAlignment;
    std::optional<CrossAxisAlignment> crossAxisAlignment;
    std::optional<double> minHeight;
    bool operator==(const CVButtonStyle&) const = default;

    // The style of icon-only buttons: a stronger hover zoom.
    static CVButtonStyle icon(std::optional<CornerRadii> borderRadius = {},
                              std::optional<QMarginsF> margin = {},
                              std::optional<QMarginsF> padding = {}, double maxZoomEffect = 1.15);
    // This style with every field that `with` sets replaced.
    CVButtonStyle copyWith(const CVButtonStyle& with) const;
    // The style a fraction `t` of the way to `other`; this style itself when `other` is null.
    CVButtonStyle lerp(const CVButtonStyle* other, double t) const;
};

// A button's style with the defaults filled in: margin, padding and radius from the button's own
// style, else the theme's, else none / 12 × 0 / 10; the rest from the button's own style only.
struct ResolvedButtonStyle {
    QMarginsF margin;
    QMarginsF padding;
    CornerRadii borderRadius;
    double maxZoomEffect = 1.04;
    double minZoomEffect = 0.97;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::center;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    double minHeight = 32;
    bool operator==(const ResolvedButtonStyle&) const = default;
};
ResolvedButtonStyle resolveButtonStyle(const std::optional<CVButtonStyle>& own,
                                       const std::optional<CVButtonStyle>& theme);

}  // namespace corvanta
