#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include "corvanta_ui/button_style.h"

namespace corvanta::cv {

// A rectangle with its own radius at each corner (radii clamped to half the sides).
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii);

// The font `factor` times as large, whether its size is given in points or, as a style sheet
// gives it, in pixels (its point size is then -1, which Qt refuses to scale).
QFont scaledFont(QFont font, qreal factor);

}  // namespace corvanta::cv
