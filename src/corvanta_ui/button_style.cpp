/*
 * Blends, merges and resolves button geometry, and blends the toggle buttons' style in the same
 * way. The optional fields of `CVButtonStyle` keep "not set" apart from zero through copying and
 * merging; `resolveButtonStyle` is the step that turns them into plain values. A new style field
 * therefore has to be added to `copyWith`, `lerp` and `resolveButtonStyle`.
 */
#include "corvanta_ui/button_style.h"

#include "corvanta_ui/toggle_buttons_style.h"

namespace corvanta {

namespace {

// `t` is not clamped: from 10 to 20, 0.25 gives 12.5 and 1.5 gives 25.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

QMarginsF mix(const QMarginsF& a, const QMarginsF& b, double t) {
    return {mix(a.left(), b.left(), t), mix(a.top(), b.top(), t), mix(a.right(), b.right(), t),
            mix(a.bottom(), b.bottom(), t)};
}

CornerRadii mix(const CornerRadii& a, const CornerRadii& b, double t) {
    return {mix(a.topLeft, b.topLeft, t), mix(a.topRight, b.topRight, t),
            mix(a.bottomRight, b.bottomRight, t), mix(a.bottomLeft, b.bottomLeft, t)};
}

// Optional values: an absent side counts as zero while the other is present; both absent
// stay absent.
template <class T>
std::optional<T> mixOptional(const std::optional<T>& a, const std::optional<T>& b, double t) {
    // Going from an absent value to 12 at 0.25 gives 3.
    if (!a && !b) return std::nullopt;
    return mix(a.value_or(T{}), b.value_or(T{}), t);
}

// An absent `from` leaves the target as it was, so `copyWith` can replace a field but not clear
// it.
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}

}  // namespace

CVButtonStyle CVButtonStyle::icon(std::optional<CornerRadii> borderRadius,
                                  std::optional<QMarginsF> margin, std::optional<QMarginsF> padding,
                                  double maxZoomEffect) {
    // Fields not set here stay absent, as do arguments left out, so `resolveButtonStyle` still
    // looks to the theme or its defaults for them.
    CVButtonStyle s;
    s.borderRadius = borderRadius;
    s.margin = margin;
    s.padding = padding;
    s.maxZoomEffect = maxZoomEffect;
    return s;
}

CVButtonStyle CVButtonStyle::copyWith(const CVButtonStyle& with) const {
    CVButtonStyle s = *this;
    take(s.margin, with.margin);
    take(s.padding, with.padding);
    take(s.borderRadius, with.borderRadius);
    take(s.maxZoomEffect, with.maxZoomEffect);
    take(s.minZoomEffect, with.minZoomEffect);
    take(s.mainAxisAlignment, with.mainAxisAlignment);
    take(s.crossAxisAlignment, with.crossAxisAlignment);
    take(s.minHeight, with.minHeight);
    return s;
}

CVButtonStyle CVButtonStyle::lerp(const CVButtonStyle* other, double t) const {
    if (!other) return *this;
    CVButtonStyle s;
    s.margin = mixOptional(margin, other->margin, t);
    s.padding = mixOptional(padding, other->padding, t);
    s.borderRadius = mixOptional(borderRadius, other->borderRadius, t);
    s.maxZoomEffect = mixOptional(maxZoomEffect, other->maxZoomEffect, t);
    s.minZoomEffect = mixOptional(minZoomEffect, other->minZoomEffect, t);
    s.minHeight = mixOptional(minHeight, other->minHeight, t);
    // Alignments have no values in between, so they switch at the halfway point: 0.49 keeps this
    // style's, 0.5 takes the other's, even when that one is absent.
    s.mainAxisAlignment = t < 0.5 ? mainAxisAlignment : other->mainAxisAlignment;
    s.crossAxisAlignment = t < 0.5 ? crossAxisAlignment : other->crossAxisAlignment;
    return s;
}

ResolvedButtonStyle resolveButtonStyle(const std::optional<CVButtonStyle>& own,
                                       const std::optional<CVButtonStyle>& theme) {
    ResolvedButtonStyle r;
    const CVButtonStyle o = own.value_or(CVButtonStyle{});
    const CVButtonStyle th = theme.value_or(CVButtonStyle{});
    // Each field is taken whole, not side by side: own padding that sets only the left replaces
    // all four sides of the theme's. Margins of zero count as set and keep the theme's out.
    r.margin = o.margin ? *o.margin : th.margin.value_or(QMarginsF());
    r.padding = o.padding ? *o.padding : th.padding.value_or(QMarginsF(12, 0, 12, 0));
    r.borderRadius =
        o.borderRadius ? *o.borderRadius : th.borderRadius.value_or(CornerRadii::all(10));
    // The theme is not asked from here on: a theme with a minimum height of 40 still gives 32
    // unless the button sets its own.
    r.maxZoomEffect = o.maxZoomEffect.value_or(1.04);
    r.minZoomEffect = o.minZoomEffect.value_or(0.97);
    r.mainAxisAlignment = o.mainAxisAlignment.value_or(MainAxisAlignment::center);
    r.crossAxisAlignment = o.crossAxisAlignment.value_or(CrossAxisAlignment::center);
    r.minHeight = o.minHeight.value_or(32);
    return r;
}

CVToggleButtonsStyle CVToggleButtonsStyle::lerp(const CVToggleButtonsStyle* other, double t) const {
    if (!other) return *this;
    return {mix(padding, other->padding, t), mix(itemPadding, other->itemPadding, t),
            mix(borderRadius, other->borderRadius, t)};
}

const CVToggleButtonsStyle& defaultToogleButtonsStylesThemeExtension() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const CVToggleButtonsStyle style;
    return style;
}

}  // namespace corvanta
