/*
 * Builds the shapes, pens and fonts that custom-painted widgets draw with. The functions share no
 * state, and each result depends on the arguments alone.
 */
#include "corvanta_ui/paint_utils.h"

#include <QLinearGradient>
#include <algorithm>

namespace corvanta::cv {

QPainterPath roundedPath(const QRectF& r, const CornerRadii& radii) {
    // Half the shorter side keeps neighbouring arcs from overlapping: a 100 by 20 rectangle asked
    // for radius 15 gets 10.
    const double limit = std::min(r.width(), r.height()) / 2;
    auto clampR = [limit](double v) { return std::clamp(v, 0.0, limit); };
    const double tl = clampR(radii.topLeft), tr = clampR(radii.topRight);
    const double br = clampR(radii.bottomRight), bl = clampR(radii.bottomLeft);
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    // Angles count anticlockwise from three o'clock, so a sweep of -90 runs clockwise with the
    // outline; a zero radius leaves a square corner.
    if (tr > 0) p.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    p.closeSubpath();
    return p;
}

QPen fadingPen(const QRect& rect, const QColor& color) {
    QColor clear = color;
    clear.setAlpha(0);
    QLinearGradient pen(rect.left(), 0, rect.right(), 0);
    pen.setColorAt(0, color);
    // At width 100 the colour holds up to 1 - 24/100 = 0.76; at 24 or less the fade takes the
    // whole width.
    pen.setColorAt(std::max(0.0, 1.0 - double(kFadeWidth) / std::max(1, rect.width())), color);
    pen.setColorAt(1, clear);
    return QPen(QBrush(pen), 1);
}

QFont scaledFont(QFont font, qreal factor) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return font;
}

}  // namespace corvanta::cv
