#pragma once

// A drag by the mouse sent as events straight to a widget (no window system needed): pressed at
// the widget's middle with the left button, moved to a point of another widget, released there.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace corvanta::test {

// Presses `handle` and moves the mouse to `to` in `over`; gives that place in `handle`.
inline QPointF pressAndMoveTo(QWidget* handle, const QWidget* over, const QPoint& to) {
    const QPointF start = QPointF(handle->rect().center());
    const QPointF at = QPointF(handle->mapFrom(over, to));
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    return at;
}

inline void releaseAt(QWidget* handle, const QPointF& at) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, handle->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

inline void dragWidgetTo(QWidget* handle, const QWidget* over, const QPoint& to) {
    releaseAt(handle, pressAndMoveTo(handle, over, to));
}

}  // namespace corvanta::test
