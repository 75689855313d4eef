#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "platform_implementation/window_effects.h"

class QWidget;

namespace corvanta {

class Clock;
class PreferencesStore;
class Timer;

enum class WindowEvent {
    maximize,
    unmaximize,
    enterFullScreen,
    leaveFullScreen,
    focus,
    blur,
    close
};

// Whether the page background is drawn opaque after a window event: maximised, full-screen or
// inactive windows draw it opaque; a focused normal window translucent.
bool opaqueBackgroundAfter(WindowEvent event, bool opaqueBefore, bool windowMaximized);

// Stores the window size under "windowheight" and "windowwidth" and prints "Closing".
void storeWindowSize(PreferencesStore& preferences, const QSize& size);
// The size stored at the last close, when there is one.
std::optional<QSize> storedWindowSize(const PreferencesStore& preferences);

// Turns the window manager's events of one window into WindowEvents.
class WindowEventSource : public QObject {
    Q_OBJECT
public:
    explicit WindowEventSource(QWidget* window, QObject* parent = nullptr);

Q_SIGNALS:
    void windowEvent(corvanta::WindowEvent event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Qt::WindowStates states_;
};

// Switches the acrylic effect off while the window moves (it stutters on some systems) and back
// on, tinted with the page background, once the move has ended.
class WindowsAcrylicFix : public QObject {
public:
    WindowsAcrylicFix(QWidget* window, WindowEffectSink& sink, std::function<QColor()> tint,
                      Clock& clock, QObject* parent = nullptr);
    ~WindowsAcrylicFix() override;
    // A move event arrived; the move counts as ended after a short quiet spell.
    void onMove();
    void onMoved();
    bool effectOff() const { return effectOff_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowEffectSink& sink_;
    std::function<QColor()> tint_;
    std::unique_ptr<Timer> quiet_;
    bool effectOff_ = false;
};

}  // namespace corvanta
