/*
 * Draws a toast and runs its life from slide in to deletion. The constructor only builds the
 * contents; show() makes the toast a child of the window, starts the slide and sets the timer. The
 * timer, the close button and a swipe all end in dismiss(), which slides the toast out and then
 * deletes it. Meanwhile an event filter on the window keeps the toast centred on resize and moves
 * it elsewhere when that window hides. A closable toast stops its timer while the pointer holds it
 * and starts it again when the pointer leaves.
 */
#include "utils/widgets/flushbar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>

#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {
constexpr int kMaxWidth = 500;
constexpr int kTopMargin = 8;
constexpr int kSlideMs = 1000;
constexpr int kSwipeDistance = 20;
constexpr int kPulseMs = 1000;
// The least time a toast stays after the pointer has left it.
constexpr std::chrono::milliseconds kAfterHold{3000};
}  // namespace

Flushbar::Flushbar(QString title, QString message, Style style, std::chrono::milliseconds duration)
    : title_(std::move(title)),
      message_(std::move(message)),
      style_(std::move(style)),
      duration_(duration) {
    setObjectName(QStringLiteral("flushbar"));
    setAccessibleName(title_.isEmpty() ? message_ : title_ + QLatin1Char('\n') + message_);
    makeAlert(this);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(cv::materialIcon(style_.icon.unicode(), style_.iconSize, style_.accent,
                                     devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The icon pulses while the toast is up, to draw the eye without blocking anything.
    auto* fade = new QGraphicsOpacityEffect(icon);
    icon->setGraphicsEffect(fade);
    auto* pulse = new QPropertyAnimation(fade, "opacity", this);
    pulse->setDuration(kPulseMs);
    pulse->setKeyValueAt(0.0, 1.0);
    // Full, 0.35 and full again within one second: the end equals the start, so the endless loop
    // has no jump.
    pulse->setKeyValueAt(0.5, 0.35);
    pulse->setKeyValueAt(1.0, 1.0);
    pulse->setLoopCount(-1);
    pulse->start(QAbstractAnimation::DeleteWhenStopped);
    auto* texts = new QVBoxLayout;
    const QString color = QStringLiteral("color: %1;").arg(style_.textColor.name());
    if (!title_.isEmpty()) {
        auto* heading = new QLabel(title_, this);
        heading->setTextFormat(Qt::PlainText);
        heading->setStyleSheet(color + QStringLiteral("font-weight: bold;"));
        texts->addWidget(heading);
    }
    auto* body = new QLabel(message_, this);
    body->setObjectName(QStringLiteral("flushbarMessage"));
    body->setTextFormat(Qt::PlainText);  // messages often carry outside text (file names)
    body->setWordWrap(true);
    body->setStyleSheet(color);
    texts->addWidget(body);
    // The stretch gives the text all the width the icon leaves and keeps a close button added
    // later at the right edge.
    layout->addLayout(texts, 1);
}

Flushbar::~Flushbar() = default;

void Flushbar::show(QWidget* context, Clock& clock) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        // Without a window the toast gets no parent to free it, so it has to free itself.
        deleteLater();
        return;
    }
    setParent(window);
    window->installEventFilter(this);
    place();
    raise();
    QWidget::show();
    // place() has set the final position; the slide runs to it from just above the window's top
    // edge.
    const QPoint shown = pos();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    slide->setStartValue(QPoint(shown.x(), -height()));
    slide->setEndValue(shown);
    // Fast at first, slow at the end: the message can be read at once, while the work it
    // announces has only begun.
    slide->setEasingCurve(QEasingCurve::OutCirc);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    animation_ = slide;
    // Kept by address, so the clock must outlive the toast.
    clock_ = &clock;
    timer_ = clock.createTimer();
    // The duration counts from the start of the slide: a 3000 ms toast spends its first 1000 ms
    // sliding in.
    runFor(duration_);
}

void Flushbar::runFor(std::chrono::milliseconds left) {
    QPointer<Flushbar> self(this);
    // Noted so that a hold can work out how much time was left.
    leavesAt_ = clock_->nowUtc().addMSecs(left.count());
    timer_->start(left, false, [self] {
        if (self) self->dismiss();
    });
}

void Flushbar::setClosable() {
    if (closable_) return;
    closable_ = true;
    // Without tracking, Qt reports moves only while a mouse button is down, and hovering would not
    // hold the toast.
    setMouseTracking(true);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("flushbarClose"));
    close->setAccessibleName(corvanta::tr("common.close"));
    close->setToolTip(close->accessibleName());
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(
        QIcon(cv::materialIcon(icons::close, 20, style_.textColor, devicePixelRatioF())));
    close->setIconSize(QSize(20, 20));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(close, &QToolButton::clicked, this, &Flushbar::dismiss);
    // The cast relies on the constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->addWidget(close, 0, Qt::AlignTop);
}

void Flushbar::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Held once the pointer is moved onto it: it is being read, or its close button is being
    // aimed at. A pointer that only rests where the toast slid in does not hold it.
    if (!closable_ || leaving_ || !timer_ || !timer_->isActive()) return;
    // A 10000 ms toast touched after 4000 ms keeps 6000 ms. With the timer stopped, further moves
    // return early above and leave this value alone.
    heldLeft_ = std::chrono::milliseconds(std::max<qint64>(0, clock_->nowUtc().msecsTo(leavesAt_)));
    timer_->stop();
    held_ = true;
}

// Restarts the timer with the time left, but no less than kAfterHold: 6000 ms left stays 6000, 500
// ms becomes 3000.
void Flushbar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!held_ || leaving_) return;
    held_ = false;
    // A little time to come back to it.
    runFor(std::max(heldLeft_, kAfterHold));
}

void Flushbar::dismiss() {
    // Timer, swipe and close button can each get here; only the first call counts, and leaving is
    // never undone.
    if (leaving_) return;
    leaving_ = true;
    if (timer_) timer_->stop();
    // A slide in that is still running would go on setting the same position.
    if (animation_) animation_->stop();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    // Starting from the current position lets a toast dismissed halfway in turn back without a
    // jump.
    slide->setStartValue(pos());
    slide->setEndValue(QPoint(pos().x(), -height()));
    // The toast must live until the slide ends, so it is deleted only then, after listeners have
    // been told.
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        Q_EMIT dismissed();
        deleteLater();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    animation_ = slide;
}

void Flushbar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    // A window 1000 wide gives a toast of 500 at x 250, one 400 wide gives 384 at x 8. The floor
    // of 200 holds even in a window narrower than that.
    const int width = std::min(kMaxWidth, std::max(200, window->width() - 2 * kTopMargin));
    setFixedWidth(width);
    // Comes after the width is fixed, because the height depends on how the message wraps.
    adjustSize();
    move((window->width() - width) / 2, kTopMargin);
}

void Flushbar::setFallback(std::function<QWidget*()> fallback) {
    fallback_ = std::move(fallback);
}

void Flushbar::moveTo(QWidget* window) {
    // A leaving toast stays put: stopping its slide below would keep finished from being emitted,
    // and the toast would not be deleted.
    if (!window || window == parentWidget() || leaving_) return;
    if (QWidget* old = parentWidget()) old->removeEventFilter(this);
    // The slide in was measured on the window before: the toast stands at its place at once.
    if (animation_) animation_->stop();
    setParent(window);
    window->installEventFilter(this);
    place();
    raise();
    // setParent() hides a widget, so it has to be shown again.
    QWidget::show();
}

bool Flushbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && !leaving_) {
        // place() resets the height to kTopMargin; restoring y keeps a toast that is still sliding
        // from jumping.
        const int y = pos().y();
        place();
        move(pos().x(), y);
    }
    // Shown over a dialog that closes: the toast stays for its time over what lies beneath.
    if (watched == parentWidget() && event->type() == QEvent::Hide && fallback_) {
        QWidget* next = fallback_();
        if (next && next->window() != parentWidget())
            QMetaObject::invokeMethod(
                this,
                [self = QPointer<Flushbar>(this), to = QPointer<QWidget>(next->window())] {
                    // This runs from the event loop, after the hide has been handled. Toast or
                    // target may be gone or hidden by then, hence the guarded pointers and the
                    // check.
                    if (self && to && to->isVisible()) self->moveTo(to);
                },
                Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void Flushbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, style_.background);
    // Clipping makes the accent bar follow the rounded corners.
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, 0, 4, height()), style_.accent);
    if (style_.progressBar && timer_->isActive()) {
        painter.fillRect(QRect(0, height() - 3, width(), 3), style_.accent.lighter(120));
    }
}

void Flushbar::mousePressEvent(QMouseEvent* event) {
    pressY_ = event->position().toPoint().y();
}

void Flushbar::mouseReleaseEvent(QMouseEvent* event) {
    // Up and down both count: a press at y 10 released at y 40 moved 30, past the limit of 20. A
    // pressY_ of -1 means no press is pending.
    if (pressY_ >= 0 && std::abs(event->position().toPoint().y() - pressY_) >= kSwipeDistance)
        dismiss();
    pressY_ = -1;
}

// The empty title leaves out the heading. The new toast has no parent, so the caller owns it until
// show() takes over.
Flushbar* CorvantaFlushbarHelper::createError(const QString& message,
                                              std::chrono::milliseconds duration) {
    return new Flushbar({}, message, {QChar(0xe002), 28, QColor(0xFFE57373)}, duration);
}

Flushbar* CorvantaFlushbarHelper::createSuccess(const QString& message,
                                                std::chrono::milliseconds duration) {
    return new Flushbar({}, message, {QChar(0xe86c), 24, QColor(0xFF81C784)}, duration);
}

Flushbar* CorvantaFlushbarHelper::createInformation(const QString& message,
                                                    std::chrono::milliseconds duration) {
    return new Flushbar({}, message, {QChar(0xe88f), 28, QColor(0xFF64B5F6)}, duration);
}

}  // namespace corvanta
