#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "utils/platform_os.h"

class QAbstractScrollArea;
class QScrollArea;

namespace corvanta {

class Clock;
class ClockAnimation;

// The narrow layout: `checkIsMobile` counts 768 logical pixels itself as narrow (a width that
// is not a number is wide); the breakpoint listener counts 768 as wide.
bool checkIsMobileWidth(double logicalWidth);
bool breakpointIsMobile(double logicalWidth);
// With a widget: the width of its window. A widget still being built outside any window (a
// page before it is put into the program's window) has no width of its own yet: it takes the
// width of the program's shown window. Without either: the primary screen's logical width.
bool checkIsMobile(const QWidget* context = nullptr);
// The one breakpoint rule of every screen once it is laid out: narrow while the window that
// shows `context` (found as for `checkIsMobile`) is less than 768 logical pixels wide. Screens
// ask this, never their own width, which the drawer and the side panels make smaller.
bool isNarrowLayout(const QWidget* context = nullptr);

// Calls `onChange` with `isNarrowLayout` once after the window of `watched` is first laid out
// and then at every crossing of the breakpoint, always after the current event (never inside a
// layout). It follows `watched` into the window it is put in later.
class BreakpointListener : public QObject {
public:
    BreakpointListener(QWidget* watched, std::function<void(bool mobile)> onChange);
    std::optional<bool> isMobile() const { return isMobile_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    // Watches the window that shows `watched_` now.
    void followWindow();
    QPointer<QWidget> watched_;
    QPointer<QWidget> window_;
    std::function<void(bool)> onChange_;
    std::optional<bool> isMobile_;
    bool scheduled_ = false;
};

// "OS." and the name.
QString osText(OS os);
// The texts of the backend's error-log record: "UNKOWN", "WEB", ... "WINDOWS".
QString osBackendText(OS os);
// The platform the program runs on.
OS currentOs();

struct PlatformUtil {
    static bool isMobile() { return false; }
    // One-line labels fade out at their end.
    static Qt::TextElideMode textOverflow() { return Qt::ElideRight; }
};

// A horizontally scrolling area whose scroll bar is always shown.
void makeAdaptivHorizontalScroll(QScrollArea* area);

// Follows each scroll step of the user by one more step of 20 pixels the same way, clamped to
// the scroll range.
int corvantaScrollTarget(int offset, int direction, int minimum, int maximum);
class CorvantaScrollController : public QObject {
public:
    explicit CorvantaScrollController(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* area_;
};

// A window-drag area: dragging it moves the window, a double click maximises or restores it.
// With `translucent` the child still receives the presses.
class MoveWindowHelper : public QObject {
public:
    MoveWindowHelper(QWidget* area, bool translucent);
    // What a double click does to a window: maximise a normal one, restore a maximised one.
    static void toggleMaximized(QWidget* window);
    // What a press does to a window: the system moves it with the mouse (not a full-screen one).
    static void startMove(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* area_;
    bool translucent_;
};

// The animated widgets below tick on the `clock` they are given; null: the system's.
// Shows or hides its child along one axis, animated over `duration` with `curve`.
class ExpandedSection : public QWidget {
public:
    struct Options {
        std::chrono::milliseconds duration{500};
        QEasingCurve curve{QEasingCurve::InQuad};
        Qt::Orientation axis = Qt::Vertical;
        bool fade = false;
        bool animateInitially = false;
    };
    ExpandedSection(QWidget* child, bool expand, Options options, QWidget* parent = nullptr,
                    Clock* clock = nullptr);
    void setExpand(bool expand);
    bool expand() const { return expand_; }
    // The shown share of the child, 0 ... 1.
    double factor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    QWidget* child_;
    Options options_;
    bool expand_;
    ClockAnimation* animation_;
};

// A glyph that turns once every 2 seconds while spinning; when stopped it ends its turn first.
class SpinningIcon : public QWidget {
public:
    SpinningIcon(char16_t glyph, bool spinning, QWidget* parent = nullptr, Clock* clock = nullptr);
    void setSpinning(bool spinning);
    double angle() const;
    bool isTurning() const;
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t glyph_;
    ClockAnimation* turn_;
};

// Fades its child in while it slides up from 44 pixels below, later the higher its index.
class StaggredListItem : public QWidget {
public:
    StaggredListItem(int index, QWidget* child, QWidget* parent = nullptr, Clock* clock = nullptr);
    double progress() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QWidget* child_;
    ClockAnimation* appear_;
};

// Draws a shimmer over its child while loading.
class ShimmerCardWrapper : public QWidget {
public:
    ShimmerCardWrapper(QWidget* child, bool loading, QWidget* parent = nullptr,
                       Clock* clock = nullptr);
    void setLoading(bool loading);
    bool loading() const { return loading_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* child_;
    QWidget* overlay_;
    bool loading_;
    ClockAnimation* sweep_;
};

// The wave shape of the sign-in pages at phase v (radians) in a box of `size`.
QPainterPath curvePath(const QSizeF& size, double v);
// How long one round of a wave of this speed takes.
std::chrono::milliseconds wavePeriod(double speed);

// A looping decorative wave band, as wide as it is allowed and `height` high.
class AnimatedWave : public QWidget {
public:
    AnimatedWave(double height, double speed, double offset, QWidget* parent = nullptr,
                 Clock* clock = nullptr);
    double value() const;
    std::chrono::milliseconds period() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
    double offset_;
    ClockAnimation* loop_;
};

}  // namespace corvanta
