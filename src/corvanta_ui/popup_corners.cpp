/*
 * Cuts pop-up windows to a rounded outline. The filter looks at the events of the objects it is
 * installed on, picks out Show and Resize, and masks the matching windows to a region drawn at
 * their current size.
 */
#include "corvanta_ui/popup_corners.h"

#include <QBitmap>
#include <QEvent>
#include <QMenu>
#include <QPainter>

namespace corvanta {

QRegion roundedPopupRegion(const QSize& size, int radius) {
    if (size.isEmpty()) return {};
    QBitmap shape(size);
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(QPoint(0, 0), size), radius, radius);
    // Painting has to end before the bitmap is turned into a region.
    p.end();
    return QRegion(shape);
}

bool isRoundedPopup(const QWidget* widget) {
    if (!widget->isWindow() || widget->windowType() != Qt::Popup) return false;
    return qobject_cast<const QMenu*>(widget) ||
           widget->testAttribute(Qt::WA_TranslucentBackground);
}

bool PopupCorners::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Resize) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (isRoundedPopup(widget)) widget->setMask(roundedPopupRegion(widget->size()));
    // The event goes on to the widget, which still has to handle it.
    return false;
}

}  // namespace corvanta
