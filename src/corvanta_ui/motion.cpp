/*
 * Animates interface changes, or goes straight to the end state when motion is off. enabled()
 * decides, duration() turns that into a length of zero, and animateValue() takes zero as the order
 * to apply the end value at once. The two transitions lay a picture of the old look on top, let
 * the real widgets change underneath, and fade or move the picture until it is deleted.
 */
#include "corvanta_ui/motion.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWidget>

#include "utils/localization.h"

namespace corvanta::motion {
namespace {

// An empty optional means no override, so enabled() falls back to its own check.
std::optional<bool>& forcedMotion() {
    static std::optional<bool> forced;
    return forced;
}

// A picture of `widget` as it is now, laid over it, taking no input.
QLabel* pictureOver(QWidget* widget, const char* name) {
    auto* cover = new QLabel(widget);
    cover->setObjectName(QLatin1String(name));
    cover->setAccessibleName(corvanta::tr("common.transition"));
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is still hidden here, so grab() does not draw it into its own picture.
    cover->setPixmap(widget->grab());
    cover->setGeometry(widget->rect());
    cover->show();
    cover->raise();
    return cover;
}

}  // namespace

bool enabled() {
    if (forcedMotion()) return *forcedMotion();
    // Decided once, on the first call without an override, and then kept, so the QGuiApplication
    // must exist by then for platformName() to be filled in. The variable counts as set even with
    // an empty value.
    static const bool on = !qEnvironmentVariableIsSet("CORVANTA_NO_ANIMATIONS") &&
                           QGuiApplication::platformName() != QLatin1String("offscreen");
    return on;
}

void setEnabled(std::optional<bool> on) {
    forcedMotion() = on;
}

std::chrono::milliseconds duration(std::chrono::milliseconds full) {
    return enabled() ? full : std::chrono::milliseconds(0);
}

QVariantAnimation* animateValue(QObject* owner, const QVariant& from, const QVariant& to,
                                std::chrono::milliseconds full, QEasingCurve curve,
                                std::function<void(const QVariant&)> apply) {
    const auto ms = duration(full);
    if (ms.count() <= 0) {
        apply(to);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(int(ms.count()));
    animation->setEasingCurve(curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant& value) { apply(value); });
    // The animation deletes itself when it stops, so a caller must not use the returned pointer
    // after that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// Call this before changing the widget, because the picture has to hold the old look.
void crossFade(QWidget* widget, std::chrono::milliseconds full, QEasingCurve curve) {
    if (!widget || !widget->isVisible() || duration(full).count() <= 0) return;
    QLabel* cover = pictureOver(widget, "crossFade");
    auto* effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    auto* fade = animateValue(cover, 1.0, 0.0, full, curve,
                              [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    // The signal comes from a child of the cover, so the cover is deleted later, not inside the
    // emission.
    if (fade) QObject::connect(fade, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
}

void slideTo(QStackedLayout* stack, QWidget* to, bool forward, std::chrono::milliseconds full) {
    QWidget* area = stack ? stack->parentWidget() : nullptr;
    QWidget* from = stack ? stack->currentWidget() : nullptr;
    if (!area || !from || from == to || !area->isVisible() || duration(full).count() <= 0) {
        if (stack) stack->setCurrentWidget(to);
        return;
    }
    QLabel* cover = pictureOver(from, "sharedAxis");
    // In the default stacking mode setCurrentWidget() hides the old page together with its
    // children, so the picture moves to the parent first. setParent() hides it, hence the second
    // show().
    cover->setParent(area);
    cover->setGeometry(from->geometry());
    cover->show();
    stack->setCurrentWidget(to);
    cover->raise();
    auto* effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    const QPoint start = cover->pos();
    // Forward slides the picture left: an area 1000 wide gives -100, and one 200 wide gives -30
    // because of the minimum.
    const int shift = (forward ? -1 : 1) * std::max(30, area->width() / 10);
    auto* slide = animateValue(cover, 0.0, 1.0, full, QEasingCurve::OutCubic,
                               [cover, effect, start, shift](const QVariant& v) {
                                   const double t = v.toDouble();
                                   cover->move(start + QPoint(int(shift * t), 0));
                                   effect->setOpacity(1.0 - t);
                               });
    if (slide) QObject::connect(slide, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
}

}  // namespace corvanta::motion
