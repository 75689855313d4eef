#pragma once

#include <QObject>
#include <QRegion>
#include <QSize>

class QWidget;

namespace corvanta {

// The corner radius of the kit's pop-ups: menus and the drop-down lists.
inline constexpr int kPopupCornerRadius = 10;

// The shape of a pop-up of `size` with rounded corners.
QRegion roundedPopupRegion(const QSize& size, int radius = kPopupCornerRadius);
// Whether a window is one of the pop-ups drawn with rounded corners: a menu, or a pop-up that
// paints its own rounded background over a transparent window.
bool isRoundedPopup(const QWidget* widget);

// Cuts rounded pop-ups to their shape whenever they are shown or resized. A window's pixels
// outside the rounded background are not blended without a compositor (a plain X desktop, a
// remote session): the corners showed black. Installed on the application by its root.
class PopupCorners : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace corvanta
