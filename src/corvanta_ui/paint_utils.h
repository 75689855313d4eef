#pragma once

#include <QPainterPath>
#include <QRectF>

#include "corvanta_ui/button_style.h"

namespace corvanta::cv {

// A rectangle with its own radius at each corner (radii clamped to half the sides).
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii);

}  // namespace corvanta::cv
