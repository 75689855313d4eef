/*
 * Translates Qt events of a window into WindowEvents, decides from them whether the background is
 * opaque, stores and restores the window size, and suspends the acrylic effect during moves. The
 * two QObject classes work as event filters that let each event through to the window.
 * WindowEventSource remembers the last window state to find out what changed, while
 * WindowsAcrylicFix remembers whether it has switched the effect off.
 */
#include "app/window_events.h"

#include <QEvent>
#include <QWidget>

#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/preferences_store.h"

namespace corvanta {

bool opaqueBackgroundAfter(WindowEvent event, bool opaqueBefore, bool windowMaximized) {
    switch (event) {
        case WindowEvent::maximize:
        case WindowEvent::enterFullScreen:
            return true;
        case WindowEvent::unmaximize:
        case WindowEvent::leaveFullScreen:
            return false;
        // Focus and blur leave a maximised window as it was. In a normal window focus gives false
        // and blur gives true.
        case WindowEvent::focus:
            return windowMaximized ? opaqueBefore : false;
        case WindowEvent::blur:
            return windowMaximized ? opaqueBefore : true;
        case WindowEvent::close:
            break;
    }
    return opaqueBefore;
}

void storeWindowSize(PreferencesStore& preferences, const QSize& size) {
    preferences.setDouble(QStringLiteral("windowheight"), size.height());
    preferences.setDouble(QStringLiteral("windowwidth"), size.width());
    logger().d(QStringLiteral("Closing"));
}

std::optional<QSize> storedWindowSize(const PreferencesStore& preferences) {
    const auto height = preferences.getDouble(QStringLiteral("windowheight"));
    const auto width = preferences.getDouble(QStringLiteral("windowwidth"));
    // Both values must be present and at least 1; a stored 0.5 would otherwise be cut to 0. A
    // width of 800.9 becomes 800.
    if (!height || !width || *height < 1 || *width < 1) return std::nullopt;
    return QSize(static_cast<int>(*width), static_cast<int>(*height));
}

// The window must not be null, as its state is read at once. Starting from the real state means an
// already maximised window does not report maximize on its next change.
WindowEventSource::WindowEventSource(QWidget* window, QObject* parent)
    : QObject(parent), window_(window), states_(window->windowState()) {
    window_->installEventFilter(this);
}

bool WindowEventSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::WindowStateChange: {
            const Qt::WindowStates now = window_->windowState();
            const Qt::WindowStates before = states_;
            // Stored before the signals go out, so a slot that changes the state again is compared
            // with the new one.
            states_ = now;
            // The two flags are compared separately, so one change can emit two events: going from
            // maximised to full-screen alone gives enterFullScreen, then unmaximize.
            if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
                Q_EMIT windowEvent(WindowEvent::enterFullScreen);
            if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen))
                Q_EMIT windowEvent(WindowEvent::leaveFullScreen);
            if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
                Q_EMIT windowEvent(WindowEvent::maximize);
            if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized))
                Q_EMIT windowEvent(WindowEvent::unmaximize);
            break;
        }
        case QEvent::WindowActivate:
            Q_EMIT windowEvent(WindowEvent::focus);
            break;
        case QEvent::WindowDeactivate:
            Q_EMIT windowEvent(WindowEvent::blur);
            break;
        case QEvent::Close:
            Q_EMIT windowEvent(WindowEvent::close);
            break;
        default:
            break;
    }
    return false;  // the window closes, moves and resizes as usual
}

WindowsAcrylicFix::WindowsAcrylicFix(QWidget* window, WindowEffectSink& sink,
                                     std::function<QColor()> tint, Clock& clock, QObject* parent)
    : QObject(parent), sink_(sink), tint_(std::move(tint)), quiet_(clock.createTimer()) {
    // Without a window no events arrive, and only direct calls to onMove have an effect.
    if (window) window->installEventFilter(this);
}

// Defined here because destroying the unique_ptr needs the complete Timer, which the header only
// declares.
WindowsAcrylicFix::~WindowsAcrylicFix() = default;

void WindowsAcrylicFix::onMove() {
    // Only the first move of a series switches the effect off; later ones just start the wait
    // again.
    if (!effectOff_) {
        effectOff_ = true;
        sink_.disableEffect();
    }
    // Qt reports no end of a move; a quiet spell of 300 ms stands for it.
    quiet_->start(std::chrono::milliseconds(300), false, [this] { onMoved(); });
}

void WindowsAcrylicFix::onMoved() {
    // Without a move in progress there is nothing to restore.
    if (!effectOff_) return;
    effectOff_ = false;
    // An unset tint function gives a default QColor, which is invalid.
    sink_.setAcrylic(tint_ ? tint_() : QColor());
}

bool WindowsAcrylicFix::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move) onMove();
    return false;
}

}  // namespace corvanta
