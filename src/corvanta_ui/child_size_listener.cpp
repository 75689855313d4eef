/*
 * Watches a widget's resize events through an event filter and passes each changed size to an
 * action, leaving out the first one seen.
 */
#include "corvanta_ui/child_size_listener.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace corvanta {

ChildSizeChangedListener::ChildSizeChangedListener(QWidget* child,
                                                   std::function<void(QSize)> onChildSizeChanged)
    : QObject(child), action_(std::move(onChildSizeChanged)) {
    child->installEventFilter(this);
}

void ChildSizeChangedListener::childLaidOut(QSize size) {
    if (last_ != size && !firstLayout_ && action_) action_(size);
    // Remembered even while no action is set, so an action set later hears only of sizes that
    // differ from this one.
    last_ = size;
    firstLayout_ = false;
}

bool ChildSizeChangedListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) childLaidOut(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}

}  // namespace corvanta
