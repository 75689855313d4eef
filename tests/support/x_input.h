#pragma once

// Real mouse and keyboard input sent to an X server through its XTest extension, as a person's
// hands would: the program gets the same press, motion, release and key events, through its own
// event code, as from a real device. Positions are in screen pixels.
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <chrono>

struct _XDisplay;

namespace corvanta::test {

class XInput {
public:
    enum class Button { left = 1, middle = 2, right = 3 };

    // Connects to the display (":N"); ok() tells whether the server has XTest.
    explicit XInput(const QString& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return display_ != nullptr; }
    // How many times input was sent so far: a look at the screen taken before the last input
    // may no longer hold.
    quint64 sent() const { return sent_; }

    void move(QPoint at);
    void press(Button button);
    void release(Button button);
    // Moves there, presses and releases; `count` 2 is a double click. Two calls on one place
    // are kept apart by more than the double-click time, so that they stay two single clicks.
    void click(QPoint at, Button button = Button::left, int count = 1);
    void doubleClick(QPoint at) { click(at, Button::left, 2); }
    void rightClick(QPoint at) { click(at, Button::right); }
    // Turns the wheel over `at`: positive steps scroll down, negative up.
    void wheel(QPoint at, int steps);
    // Presses at `from`, moves in small steps to `to` and releases there.
    void drag(QPoint from, QPoint to);
    // Types the text key by key (shift where a character needs it; characters the keyboard map
    // lacks are put on a spare key first).
    void type(const QString& text);
    // Presses and releases one key by its X name ("Return", "Escape", "Tab", "Down", "F2",
    // "Delete"), with the modifiers "ctrl", "shift" and "alt" held: key("c", {"ctrl"}).
    void key(const QString& name, const QStringList& modifiers = {});
    // Gives the top-level window at `at` the width `width`, keeping its height, as a user would
    // by dragging its border (the virtual screen has no window manager to drag it with); false
    // when no window is there.
    bool resizeWindowAt(QPoint at, int width);

private:
    // Gives the keyboard focus to the topmost window shown unless it holds it: the screen has no
    // window manager, which would do so when a window above closes, and a window without the
    // focus is inactive to the toolkit (it shows no tooltips, its keys go nowhere).
    void focusTopWindow();
    void sync();
    void tapKeysym(unsigned long keysym, const QStringList& modifiers);

    _XDisplay* display_ = nullptr;
    quint64 sent_ = 0;
    int spareKeycode_ = 0;
    QPoint lastClick_;
    QElapsedTimer sinceClick_;
};

}  // namespace corvanta::test
