#pragma once

#include <QMarginsF>

#include "corvanta_ui/button_style.h"

namespace corvanta {

// The look of CVToggleButtons; a theme may carry one, else the default record applies.
struct CVToggleButtonsStyle {
    QMarginsF padding;                    // around the whole row
    QMarginsF itemPadding{16, 8, 16, 8};  // inside each segment
    CornerRadii borderRadius = CornerRadii::all(10);
    bool operator==(const CVToggleButtonsStyle&) const = default;

    // The record a fraction `t` of the way to `other`; this record when `other` is null.
    CVToggleButtonsStyle lerp(const CVToggleButtonsStyle* other, double t) const;
};

// The kit's default record, made once on first use.
const CVToggleButtonsStyle& defaultToogleButtonsStylesThemeExtension();

}  // namespace corvanta
