/*
 * Draws a round loading arc whose angle comes from a clock animation with a period of 1400 ms;
 * showing the widget starts the animation, hiding it stops it, and each new value asks for a
 * repaint.
 */
#include "widgets/file_viewer/circular_progress.h"

#include <QPainter>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/clock_animation.h"

namespace corvanta {

CircularProgress::CircularProgress(int diameter, int stroke, QWidget* parent)
    : QWidget(parent),
      diameter_(diameter),
      stroke_(stroke),
      turn_(new ClockAnimation(std::chrono::milliseconds(1400), this)) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Loading"));
    connect(turn_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgress::setColor(QColor color) {
    color_ = color;
    update();
}

void CircularProgress::showEvent(QShowEvent*) {
    turn_->start(0, 1, true);
}

void CircularProgress::hideEvent(QHideEvent*) {
    turn_->stop();
}

void CircularProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_.isValid() ? color_ : cvThemeOf(this).primaryColor();
    p.setPen(QPen(color, stroke_, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the arc, so half its width is taken off each side: at 15 with a stroke
    // of 3 the arc runs in a 12 by 12 square.
    const double inset = stroke_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Angles are sixteenths of a degree and negative is clockwise: a value of 0.25 gives -1440, a
    // quarter turn clockwise.
    const int start = static_cast<int>(-turn_->value() * 360 * 16);
    p.drawArc(r, start, 270 * 16);
}

}  // namespace corvanta
