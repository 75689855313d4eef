/*
 * Runs a top-level window whose messages reach a C++ object. Opening passes the object to
 * CreateWindowExW, WM_NCCREATE stores it in the window's user data, and later messages go from
 * there to the virtual handler. Teardown can start from the object or from the system destroying
 * the window, and both ways meet in destroyMainWindow. The window class is shared by all objects
 * and kept until their count reaches zero.
 */
#include "win32_window.h"

#include "corvanta_engine/engine_win32.h"

namespace corvanta::runner {
namespace {

constexpr int kAppIcon = 101;

// Windows 10 (1607) lets a per-monitor aware window scale its frame and caption itself.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    // Looked up at run time, so the program still starts on systems whose User32 lacks this
    // function; there the call is skipped.
    const auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

}  // namespace

// Counts living objects, not open windows: an object whose window has closed still keeps the class
// registered.
int Win32Window::activeWindowCount_ = 0;

int scaleForDpi(int logical, UINT dpi) {
    const double scale = double(dpi) / double(USER_DEFAULT_SCREEN_DPI);
    // At 120 DPI the scale is 1.25, so 10 becomes 12.5 and is cut to 12.
    return int(logical * scale);
}

WindowClassRegistrar& WindowClassRegistrar::instance() {
    static WindowClassRegistrar registrar;
    return registrar;
}

const wchar_t* WindowClassRegistrar::windowClass() {
    if (!registered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::mainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIcon));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = kMainWindowClass;
        RegisterClassW(&windowClass);
        registered_ = true;
    }
    return kMainWindowClass;
}

void WindowClassRegistrar::unregisterWindowClass() {
    UnregisterClassW(kMainWindowClass, nullptr);
    registered_ = false;
}

Win32Window::Win32Window() {
    ++activeWindowCount_;
}

Win32Window::~Win32Window() {
    // Lowered before the teardown, so that the last object sees zero there and unregisters the
    // class. In a destructor the virtual call in destroyMainWindow reaches this class's empty
    // onWindowDestroyed, not a derived override.
    --activeWindowCount_;
    destroyMainWindow();
}

bool Win32Window::openMainWindow(const std::wstring& title, const Point& origin, const Size& size) {
    destroyMainWindow();
    const wchar_t* windowClass = WindowClassRegistrar::instance().windowClass();

    const POINT target{origin.x, origin.y};
    const UINT dpi = engine::dpiForMonitor(MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST));
    // Created without WS_VISIBLE: the application shows the window once it has drawn.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  scaleForDpi(origin.x, dpi), scaleForDpi(origin.y, dpi),
                                  scaleForDpi(size.width, dpi), scaleForDpi(size.height, dpi),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) {
        // Read at once, before another system call can replace the error code.
        creationError_ = GetLastError();
        return false;
    }
    // WM_NCCREATE has already set window_, so an override can use handle() and attach its view
    // here.
    return onWindowCreated();
}

void Win32Window::destroyMainWindow() {
    // Runs on each call, even with no window open, and again when DestroyWindow below sends
    // WM_DESTROY, whose handler calls this method. Overrides must therefore tolerate repeated
    // calls.
    onWindowDestroyed();
    if (window_) {
        HWND window = window_;
        // Cleared before DestroyWindow, which sends WM_DESTROY before it returns: the nested call
        // then finds no window and does not destroy it a second time.
        window_ = nullptr;
        DestroyWindow(window);
    }
    child_ = nullptr;
    // Comes after DestroyWindow because Windows refuses to unregister a class that still has
    // windows.
    if (activeWindowCount_ == 0) WindowClassRegistrar::instance().unregisterWindowClass();
}

void Win32Window::attachEngineView(HWND content) {
    child_ = content;
    SetParent(content, window_);
    const RECT frame = clientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(content);
}

RECT Win32Window::clientArea() const {
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::mainWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    // Messages that arrive before this one find no user data and get the default handling. This
    // one goes on to DefWindowProcW too, whose TRUE lets the creation continue.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
    } else if (auto* self =
                   reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->handleWindowMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // The system is already destroying the window, so clearing the handle keeps
            // destroyMainWindow from calling DestroyWindow on it again.
            window_ = nullptr;
            // The object no longer answers for this window.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            destroyMainWindow();
            if (quitOnClose_) PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            // The suggested rectangle is already in physical pixels for the new DPI, so it is not
            // scaled again. The size change then sends WM_SIZE, which refits the child.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            // Sizes can arrive during creation, before a view is attached.
            if (child_) {
                const RECT frame = clientArea();
                MoveWindow(child_, frame.left, frame.top, frame.right - frame.left,
                           frame.bottom - frame.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            // Activation would otherwise leave the keyboard focus on the frame instead of the
            // view.
            if (child_) SetFocus(child_);
            return 0;
    }
    return DefWindowProcW(window_ ? window_ : window, message, wparam, lparam);
}

}  // namespace corvanta::runner
