#pragma once

#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include "corvanta_ui/button_style.h"

namespace corvanta::cv {

// A rectangle with its own radius at each corner (radii clamped to half the sides).
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii);

// How far the end of a text that is cut fades out.
inline constexpr int kFadeWidth = 24;
// A pen for one line of text in `rect` whose last pixels fade out, for text wider than `rect`.
QPen fadingPen(const QRect& rect, const QColor& color);

// The font `factor` times as large, whether its size is given in points or, as a style sheet
// gives it, in pixels (its point size is then -1, which Qt refuses to scale).
QFont scaledFont(QFont font, qreal factor);

}  // namespace corvanta::cv
