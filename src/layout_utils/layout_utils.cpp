/*
 * Decides between mobile and wide layouts and provides widgets and event filters for scrolling,
 * window moving and small animations. The layout checks measure a window through
 * layoutWindowWidth, and BreakpointListener repeats the narrow check when the watched widget or
 * its window changes. In the animated widgets a ClockAnimation holds the progress, and its
 * valueChanged signal triggers a repaint or a new placement that reads the value back. The event
 * filter helpers are children of the widget they watch, so they are destroyed with it.
 */
#include "layout_utils/layout_utils.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/clock_animation.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/motion.h"

namespace corvanta {

// Includes 768 itself, unlike breakpointIsMobile. An unknown width (NaN) counts as not mobile in
// both.
bool checkIsMobileWidth(double w) {
    return !std::isnan(w) && w <= 768;
}
bool breakpointIsMobile(double w) {
    return !std::isnan(w) && w < 768;
}

namespace {

// The shown top-level window of the program (not a menu, tool tip or dialog), if any.
const QWidget* shownMainWindow() {
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window) return top;
    return nullptr;
}

// The logical width of the window that a screen of `context` is laid out in; NaN when there is
// neither a window nor a screen.
double layoutWindowWidth(const QWidget* context) {
    const QWidget* top = context ? context->window() : nullptr;
    // A window that was never shown nor sized holds Qt's default size, not the one it will have.
    if (top && (top->isVisible() || top->testAttribute(Qt::WA_Resized))) return top->width();
    // A context that has no real size yet borrows the width of a window already on screen; its own
    // default width is used only when there is none.
    if (const QWidget* shown = shownMainWindow()) return shown->width();
    if (top) return top->width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : std::nan("");
}

}  // namespace

bool checkIsMobile(const QWidget* context) {
    return checkIsMobileWidth(layoutWindowWidth(context));
}

bool isNarrowLayout(const QWidget* context) {
    return breakpointIsMobile(layoutWindowWidth(context));
}

// The watched widget must not be null. The first check goes through schedule, so onChange does not
// run inside the constructor.
BreakpointListener::BreakpointListener(QWidget* watched, std::function<void(bool)> onChange)
    : QObject(watched), watched_(watched), onChange_(std::move(onChange)) {
    // Put into another window later, or shown: the listener follows it there.
    watched->installEventFilter(this);
    followWindow();
    schedule();
}

// Moves the filter from the old window to the new one, so the old window's resizes no longer
// trigger checks. When the watched widget is its own window, the constructor's filter already
// covers it and must not be removed here.
void BreakpointListener::followWindow() {
    QWidget* window = watched_ ? watched_->window() : nullptr;
    if (window == window_) return;
    if (window_ && window_ != watched_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != watched_) window_->installEventFilter(this);
}

void BreakpointListener::schedule() {
    // Several events before the next turn of the event loop lead to a single check, made once the
    // new size or parent is in place.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the callback, so a resize caused by onChange can schedule another check.
        scheduled_ = false;
        if (!watched_) return;
        followWindow();
        const bool mobile = isNarrowLayout(watched_);
        if (isMobile_ == mobile) return;
        // Stored before the call, so a check that runs during onChange compares with the new
        // state.
        isMobile_ = mobile;
        onChange_(mobile);
    });
}

bool BreakpointListener::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::ParentChange || type == QEvent::Show) schedule();
    return QObject::eventFilter(watched, event);
}

// The enum value is the index, so the table must follow the order of OS and have an entry for each
// value; a missing one would be read past the end.
QString osText(OS os) {
    static const char* names[] = {"unknown", "web",   "android", "fuchsia",
                                  "iOS",     "linux", "macOS",   "windows"};
    return QStringLiteral("OS.") + QLatin1String(names[int(os)]);
}

// Has its own table in the same order because the spellings differ: iOS is "I_OS" here and
// "OS.iOS" in osText.
QString osBackendText(OS os) {
    static const char* names[] = {"UNKOWN", "WEB",   "ANDROID", "FUCHSIA",
                                  "I_OS",   "LINUX", "MAC_OS",  "WINDOWS"};
    return QLatin1String(names[int(os)]);
}

// Android must be tested before Linux, because Qt defines Q_OS_LINUX on Android as well.
OS currentOs() {
#if defined(Q_OS_WIN)
    return OS::windows;
#elif defined(Q_OS_MACOS)
    return OS::macOS;
#elif defined(Q_OS_ANDROID)
    return OS::android;
#elif defined(Q_OS_IOS)
    return OS::iOS;
#elif defined(Q_OS_LINUX)
    return OS::linux;
#else
    return OS::unknown;
#endif
}

AdaptivHorizontalScroll::AdaptivHorizontalScroll(QWidget* child, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; border: 0; }"
            "QScrollBar::handle:horizontal { background: palette(mid); border-radius: %2px;"
            " min-width: 24px; }"
            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; "
            "}")
            .arg(kBarHeight)
            .arg(kBarHeight / 2));
    // setWidget takes ownership of the child and turns its background filling on, so the calls
    // that turn filling off have to come after it.
    setWidget(child);
    viewport()->setAutoFillBackground(false);
    child->setAutoFillBackground(false);
}

// Reserves the bar's height below the row, so that a visible bar does not cut into the child,
// whose vertical bar is off.
QSize AdaptivHorizontalScroll::sizeHint() const {
    const QSize inner = widget() ? widget()->sizeHint() : QSize();
    return {inner.width(), inner.height() + kBarHeight};
}

// The zero width lets a layout make the area narrower than its row, which then scrolls.
QSize AdaptivHorizontalScroll::minimumSizeHint() const {
    const QSize inner = widget() ? widget()->minimumSizeHint() : QSize();
    return {0, inner.height() + kBarHeight};
}

void AdaptivHorizontalScroll::wheelEvent(QWheelEvent* event) {
    // A vertical wheel scrolls the row sideways, 20 pixels a step.
    if (event->angleDelta().x() == 0 && event->angleDelta().y() != 0) {
        // Turning the wheel down gives a negative delta, which moves the row right: -120 adds 20
        // and -240 adds 40. Accepting the event keeps a surrounding scroll area from moving too.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                        event->angleDelta().y() / 120 * 20);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

// The step is fixed and stops at the ends: from 95 with a maximum of 100 it reaches 100. The
// minimum must not exceed the maximum.
int corvantaScrollTarget(int offset, int direction, int minimum, int maximum) {
    if (direction == 0) return offset;
    return std::clamp(offset + (direction > 0 ? 20 : -20), minimum, maximum);
}

CorvantaScrollController::CorvantaScrollController(QAbstractScrollArea* area)
    : QObject(area), area_(area) {
    // Wheel events arrive at the viewport, not at the scroll area itself, so the filter sits
    // there.
    area->viewport()->installEventFilter(this);
}

bool CorvantaScrollController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // The larger movement picks the bar; a tie goes to the vertical one.
    const bool horizontal = std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y());
    QScrollBar* bar = horizontal ? area_->horizontalScrollBar() : area_->verticalScrollBar();
    const int delta = horizontal ? wheel->angleDelta().x() : wheel->angleDelta().y();
    // The normal step first, then one extra step the same way.
    const bool handled = QObject::eventFilter(watched, event);
    // The event goes on to the viewport after this filter returns, so the extra step waits for the
    // event loop and starts from the bar's value by then. The delta is copied because the event is
    // gone by that time, and with the bar as context the step is dropped if the bar is destroyed.
    QTimer::singleShot(0, bar, [bar, delta] {
        bar->setValue(corvantaScrollTarget(bar->value(), delta < 0 ? 1 : (delta > 0 ? -1 : 0),
                                           bar->minimum(), bar->maximum()));
    });
    return handled;
}

// A translucent helper acts on clicks but lets them through to the area; otherwise it consumes
// them.
MoveWindowHelper::MoveWindowHelper(QWidget* area, bool translucent)
    : QObject(area), area_(area), translucent_(translucent) {
    area->installEventFilter(this);
}

void MoveWindowHelper::toggleMaximized(QWidget* window) {
    if (window->isFullScreen()) return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void MoveWindowHelper::startMove(QWidget* window) {
    if (window->isFullScreen()) return;
    // The window handle is null until the native window exists; the move is then skipped. Once
    // started, the window system carries out the drag.
    if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
}

bool MoveWindowHelper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != area_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        toggleMaximized(area_->window());
        return !translucent_;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        startMove(area_->window());
        return !translucent_;
    }
    return QObject::eventFilter(watched, event);
}

// The animation is built from options_.duration, so options_ must be declared before animation_ in
// the class.
ExpandedSection::ExpandedSection(QWidget* child, bool expand, Options options, QWidget* parent,
                                 Clock* clock)
    : QWidget(parent),
      child_(child),
      options_(std::move(options)),
      expand_(expand),
      animation_(new ClockAnimation(options_.duration, this, clock)) {
    child_->setParent(this);
    animation_->setCurve(options_.curve);
    const double open = expand ? 1.0 : 0.0;
    // With animateInitially the section starts at the opposite end, so an expanded one begins at 0
    // and opens to 1.
    animation_->setValue(options_.animateInitially ? 1.0 - open : open);
    connect(animation_, &ClockAnimation::valueChanged, this, [this] { apply(); });
    // Needed although valueChanged is connected: the starting value was set before the connection,
    // so that change was not applied.
    apply();
    if (options_.animateInitially) animation_->animateTo(open);
}

void ExpandedSection::setExpand(bool expand) {
    expand_ = expand;
    animation_->animateTo(expand ? 1.0 : 0.0);
}

double ExpandedSection::factor() const {
    return animation_->value();
}

// Rounds up so that a barely open section still takes a pixel: a height of 45 at factor 0.5 gives
// 23.
QSize ExpandedSection::sizeHint() const {
    const QSize full = child_->sizeHint();
    const double f = factor();
    return options_.axis == Qt::Vertical ? QSize(full.width(), int(std::ceil(full.height() * f)))
                                         : QSize(int(std::ceil(full.width() * f)), full.height());
}

// Equal to the size hint, so a layout does not squeeze the section below its current step.
QSize ExpandedSection::minimumSizeHint() const {
    return sizeHint();
}

void ExpandedSection::apply() {
    // Hiding the fully closed child also takes it out of keyboard focus.
    child_->setVisible(factor() > 0);
    if (options_.fade) {
        // The effect is made once and reused on later steps. The child owns it, and it replaces an
        // effect of another kind.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(child_);
            child_->setGraphicsEffect(effect);
        }
        effect->setOpacity(factor());
    }
    updateGeometry();
    // Called directly because Qt sends no resize event when the size stays the same, yet the child
    // may still need placing. The handler does not use its event, so null is fine.
    resizeEvent(nullptr);
}

void ExpandedSection::resizeEvent(QResizeEvent*) {
    // The child keeps its full size along the axis and is shifted instead: a height of 20 for a
    // child of 100 puts it at -40, showing its middle.
    const QSize full = child_->sizeHint();
    // Centred along the axis while it grows or shrinks.
    if (options_.axis == Qt::Vertical)
        child_->setGeometry(0, (height() - full.height()) / 2, width(), full.height());
    else
        child_->setGeometry((width() - full.width()) / 2, 0, full.width(), height());
    setMask(rect());
}

SpinningIcon::SpinningIcon(char16_t glyph, bool spinning, QWidget* parent, Clock* clock)
    : QWidget(parent),
      glyph_(glyph),
      turn_(new ClockAnimation(std::chrono::milliseconds(2000), this, clock)) {
    connect(turn_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (spinning) turn_->start(0, 360, true);
}

void SpinningIcon::setSpinning(bool spinning) {
    if (spinning) {
        // A repeated request leaves the running turn alone; starting again would jump the icon
        // back to 0 degrees.
        if (!turn_->isRunning()) turn_->start(0, 360, true);
    } else {
        turn_->finishRound();
    }
}

double SpinningIcon::angle() const {
    const double a = turn_->value();
    // A full turn looks the same as none, so 360 is reported as 0.
    return a >= 360 ? 0 : a;
}

bool SpinningIcon::isTurning() const {
    return turn_->isRunning();
}

void SpinningIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is a square of the shorter side, drawn around the centre so that it turns in place:
    // at 40 by 24 it is 24 wide and centred on (20, 12).
    const int side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    p.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side),
                 cv::materialIcon(glyph_, side, cvThemeOf(this).onSurface(), devicePixelRatioF()),
                 QRectF());
}

StaggredListItem::StaggredListItem(int index, QWidget* child, QWidget* parent, Clock* clock)
    : QWidget(parent),
      child_(child),
      appear_(new ClockAnimation(motion::duration(motion::kStaggerRise), this, clock)) {
    child_->setParent(this);
    appear_->setCurve(QEasingCurve::OutCubic);
    connect(appear_, &ClockAnimation::valueChanged, this, [this] { place(); });
    // Later positions wait one step more each before they start.
    auto* delay = new ClockAnimation(motion::duration(motion::kStaggerStep) * std::max(0, index),
                                     this, clock);
    // The wait is itself an animation on the same clock, so it keeps time with the rise. Index 3
    // waits three steps, and a negative index waits none.
    connect(delay, &ClockAnimation::finished, this, [this, delay] {
        appear_->start(0, 1);
        // The delay is still emitting its signal here, so it cannot be deleted at once.
        delay->deleteLater();
    });
    delay->start(0, 1);
    place();
}

double StaggredListItem::progress() const {
    return appear_->value();
}

void StaggredListItem::resizeEvent(QResizeEvent*) {
    place();
}

void StaggredListItem::place() {
    // The child starts 44 pixels low and rises to its place: progress 0.5 gives an offset of 22.
    const int offset = int(std::round(44 * (1.0 - progress())));
    child_->setGeometry(0, offset, width(), height());
    child_->setVisible(progress() > 0);
    // No layout manages the child, so its height is passed on here as this item's minimum.
    if (child_->sizeHint().isValid()) setMinimumHeight(child_->sizeHint().height());
}

ShimmerCardWrapper::ShimmerCardWrapper(QWidget* child, bool loading, QWidget* parent, Clock* clock)
    : QWidget(parent),
      child_(child),
      overlay_(new QWidget(this)),
      loading_(loading),
      sweep_(new ClockAnimation(std::chrono::milliseconds(1500), this, clock)) {
    child_->setParent(this);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay is a plain widget, so its painting is done in this object's eventFilter.
    overlay_->installEventFilter(this);
    installEventFilter(this);
    connect(sweep_, &ClockAnimation::valueChanged, overlay_, qOverload<>(&QWidget::update));
    setLoading(loading);
}

// Also called by the constructor to bring overlay and sweep in line. Loading starts the sweep from
// 0; otherwise it is stopped, so a hidden overlay needs no repaints.
void ShimmerCardWrapper::setLoading(bool loading) {
    loading_ = loading;
    overlay_->setVisible(loading);
    if (loading)
        sweep_->start(0, 1, true);
    else
        sweep_->stop();
}

QSize ShimmerCardWrapper::sizeHint() const {
    return child_->sizeHint();
}

QSize ShimmerCardWrapper::minimumSizeHint() const {
    return child_->minimumSizeHint();
}

bool ShimmerCardWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Resize) {
        child_->setGeometry(rect());
        overlay_->setGeometry(rect());
        // The child was given its parent after the overlay was created and so lies above it;
        // raising puts the overlay back on top.
        overlay_->raise();
    }
    if (watched == overlay_ && event->type() == QEvent::Paint) {
        QPainter p(overlay_);
        const CVThemeData& theme = cvThemeOf(this);
        QLinearGradient band(0, 0, overlay_->width(), 0);
        const double at = sweep_->value();
        band.setColorAt(0, theme.colorScheme.surface);
        // Gradient positions must lie between 0 and 1. The last stop is set after this one, so at
        // position 1 the surface colour replaces the highlight.
        band.setColorAt(std::clamp(at, 0.0, 1.0), theme.highlight);
        band.setColorAt(1, theme.colorScheme.surface);
        p.fillRect(overlay_->rect(), band);
        // Returning true stops the overlay's own paint handling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the area below one curve, whose height stays between 10% and 90% of the size. For a height
// of 100, v = 0 gives a start, control and end at 50, 90 and 50; v = pi/2 gives 90, 50 and 10.
QPainterPath curvePath(const QSizeF& size, double v) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, h * (0.5 + 0.4 * std::sin(v)));
    path.quadTo(w * 0.5, h * (0.5 + 0.4 * std::sin(v + M_PI / 2)), w,
                h * (0.5 + 0.4 * std::sin(v + M_PI)));
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

// The speed must be above zero, since it divides: 1 takes 5000 ms and 2 takes 2500 ms.
std::chrono::milliseconds wavePeriod(double speed) {
    return std::chrono::milliseconds(std::lround(5000.0 / speed));
}

AnimatedWave::AnimatedWave(double height, double speed, double offset, QWidget* parent,
                           Clock* clock)
    : QWidget(parent),
      height_(height),
      offset_(offset),
      loop_(new ClockAnimation(wavePeriod(speed), this, clock)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::round(height)));
    connect(loop_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The sines repeat after 2 pi, so the last frame of a round meets the first without a jump.
    loop_->start(0, 2 * M_PI, true);
}

double AnimatedWave::value() const {
    // The offset shifts the phase, so waves of equal speed can differ in shape at the same moment.
    return loop_->value() + offset_;
}
std::chrono::milliseconds AnimatedWave::period() const {
    return loop_->duration();
}
QSize AnimatedWave::sizeHint() const {
    return {200, int(std::round(height_))};
}

void AnimatedWave::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(curvePath(size(), value()), withOpacity(QColor(0xFF93B7CD), 0.4));
}

}  // namespace corvanta
