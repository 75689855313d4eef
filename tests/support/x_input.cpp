#include "support/x_input.h"

#include <QThread>
#include <cstdlib>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace corvanta::test {
namespace {

// Between two events a person's hand takes a moment; the program sees them as separate.
constexpr int kStepMs = 25;
// Two clicks closer than this count as a double click (the toolkit's own limit is 400 ms).
constexpr int kDoubleClickGapMs = 80;

void pauseMs(int ms) {
    QThread::msleep(ulong(ms));
}

}  // namespace

XInput::XInput(const QString& display) {
    display_ = XOpenDisplay(display.toLatin1().constData());
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    // A key without symbols serves characters the keyboard map lacks.
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display_, &low, &high);
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(low), high - low + 1, &perCode);
    for (int code = high; code >= low && map && !spareKeycode_; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            if (map[(code - low) * perCode + i] != NoSymbol) empty = false;
        if (empty) spareKeycode_ = code;
    }
    if (map) XFree(map);
}

XInput::~XInput() {
    if (display_) XCloseDisplay(display_);
}

void XInput::sync() {
    ++sent_;
    XSync(display_, False);
}

void XInput::focusTopWindow() {
    if (!display_) return;
    Window root = DefaultRootWindow(display_);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return;
    // The stacking order runs from the bottom up; pop-ups and tooltips are no managed windows.
    Window top = 0;
    for (unsigned i = count; i-- > 0 && !top;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect)
            top = children[i];
    }
    if (children) XFree(children);
    if (!top) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus may lie on a window inside the top one already.
    for (Window at = focus; at != 0 && at != PointerRoot && at != root;) {
        if (at == top) return;
        Window* inner = nullptr;
        if (!XQueryTree(display_, at, &root, &parent, &inner, &count)) break;
        if (inner) XFree(inner);
        at = parent;
    }
    XSetInputFocus(display_, top, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void XInput::move(QPoint at) {
    if (!display_) return;
    focusTopWindow();
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    sync();
    pauseMs(kStepMs);
}

void XInput::press(Button button) {
    if (!display_) return;
    focusTopWindow();
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    sync();
    pauseMs(kStepMs);
}

void XInput::release(Button button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    sync();
    pauseMs(kStepMs);
}

void XInput::click(QPoint at, Button button, int count) {
    // The toolkit's double-click time is 400 ms; a little more keeps clear of it.
    constexpr qint64 kApartMs = 600;
    if (sinceClick_.isValid() && (at - lastClick_).manhattanLength() < 8 &&
        sinceClick_.elapsed() < kApartMs)
        pauseMs(int(kApartMs - sinceClick_.elapsed()));
    move(at);
    for (int i = 0; i < count; ++i) {
        if (i > 0) pauseMs(kDoubleClickGapMs - 2 * kStepMs);
        press(button);
        release(button);
    }
    lastClick_ = at;
    sinceClick_.start();
}

void XInput::wheel(QPoint at, int steps) {
    move(at);
    // Buttons 4 and 5 are the wheel's up and down notches.
    const unsigned notch = steps < 0 ? 4u : 5u;
    for (int i = 0; i < std::abs(steps); ++i) {
        XTestFakeButtonEvent(display_, notch, True, CurrentTime);
        XTestFakeButtonEvent(display_, notch, False, CurrentTime);
        sync();
        pauseMs(kStepMs);
    }
}

bool XInput::resizeWindowAt(QPoint at, int width) {
    if (!display_) return false;
    const Window root = DefaultRootWindow(display_);
    Window child = 0;
    int x = 0;
    int y = 0;
    // The root's child under the point: without a window manager, the program's own window.
    if (!XTranslateCoordinates(display_, root, root, at.x(), at.y(), &x, &y, &child) || !child)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, child, &attributes)) return false;
    XResizeWindow(display_, child, unsigned(width), unsigned(attributes.height));
    sync();
    return true;
}

void XInput::drag(QPoint from, QPoint to) {
    move(from);
    press(Button::left);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) move(from + (to - from) * i / kSteps);
    // The target answers the drag's position before the drop.
    pauseMs(150);
    move(to);
    release(Button::left);
}

void XInput::tapKeysym(unsigned long keysym, const QStringList& modifiers) {
    if (!display_) return;
    KeyCode code = XKeysymToKeycode(display_, KeySym(keysym));
    bool shift = false;
    if (code) {
        // On the key's second level the character needs shift.
        shift = XkbKeycodeToKeysym(display_, code, 0, 0) != KeySym(keysym) &&
                XkbKeycodeToKeysym(display_, code, 0, 1) == KeySym(keysym);
    } else if (spareKeycode_) {
        KeySym both[2] = {KeySym(keysym), KeySym(keysym)};
        XChangeKeyboardMapping(display_, spareKeycode_, 2, both, 1);
        sync();
        // The program reloads its keyboard map on the mapping notice before the key arrives.
        pauseMs(50);
        code = KeyCode(spareKeycode_);
    }
    if (!code) return;
    std::vector<KeyCode> held;
    QStringList all = modifiers;
    if (shift && !all.contains(QStringLiteral("shift"))) all << QStringLiteral("shift");
    for (const QString& modifier : all) {
        const KeySym sym = modifier == QLatin1String("ctrl")    ? XK_Control_L
                           : modifier == QLatin1String("shift") ? XK_Shift_L
                           : modifier == QLatin1String("alt")   ? XK_Alt_L
                                                                : NoSymbol;
        if (const KeyCode m = sym ? XKeysymToKeycode(display_, sym) : 0) {
            XTestFakeKeyEvent(display_, m, True, CurrentTime);
            held.push_back(m);
        }
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    sync();
    pauseMs(10);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    sync();
    pauseMs(10);
}

void XInput::key(const QString& name, const QStringList& modifiers) {
    if (!display_) return;
    focusTopWindow();
    const KeySym sym = XStringToKeysym(name.toLatin1().constData());
    if (sym != NoSymbol) tapKeysym(sym, modifiers);
    pauseMs(kStepMs);
}

void XInput::type(const QString& text) {
    focusTopWindow();
    for (const uint c : text.toUcs4()) {
        const unsigned long sym = c == '\n'   ? XK_Return
                                  : c == '\t' ? XK_Tab
                                  : c < 0x100 ? c
                                              : 0x01000000ul | c;
        tapKeysym(sym, {});
    }
    pauseMs(kStepMs);
}

}  // namespace corvanta::test
