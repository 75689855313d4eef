#include "corvanta_ui/accessible_press.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace corvanta {
namespace {

// Held by the widget as a child, so that the action goes with it.
class PressAction : public QObject {
public:
    PressAction(QWidget* widget, QAccessible::Role role, std::function<void()> press)
        : QObject(widget), role(role), press(std::move(press)) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "corvanta-accessible-press";
    QAccessible::Role role;
    std::function<void()> press;
};

PressAction* pressActionOf(QObject* object) {
    return object ? object->findChild<PressAction*>(QString::fromLatin1(PressAction::kName),
                                                    Qt::FindDirectChildrenOnly)
                  : nullptr;
}

class PressableWidget : public QAccessibleWidget {
public:
    PressableWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        PressAction* action = pressActionOf(object());
        if (name == pressAction() && action && widget()->isEnabled() && action->press)
            action->press();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }
};

QAccessibleInterface* pressableFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    PressAction* action = widget ? pressActionOf(widget) : nullptr;
    return action ? new PressableWidget(widget, action->role) : nullptr;
}

}  // namespace

void makePressable(QWidget* widget, QAccessible::Role role, std::function<void()> press) {
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    new PressAction(widget, role, std::move(press));
    // An interface made before (a name set while a screen reader listens) would hide the action.
    if (QAccessible::isActive()) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<PressableWidget*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace corvanta
