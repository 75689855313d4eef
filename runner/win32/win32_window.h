#pragma once

#include <windows.h>

#include <string>

namespace corvanta::runner {

// The main window's class: the single-instance look-up of a second start finds the running
// window by this class and its title.
inline constexpr wchar_t kMainWindowClass[] = L"APP_RUNNER_WIN32_WINDOW";

// A logical length (96 DPI) in physical pixels at `dpi`, truncated towards zero.
int scaleForDpi(int logical, UINT dpi);

// The program's top-level window. It is created hidden: the application shows it when it is
// ready.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window at the logical origin and size, scaled to the DPI of the monitor
    // nearest to the origin. A window made before is destroyed first.
    bool openMainWindow(const std::wstring& title, const Point& origin, const Size& size);
    void destroyMainWindow();
    // Makes `content` the window's child, filling its client area, with the keyboard focus.
    void attachEngineView(HWND content);
    RECT clientArea() const;
    void quitWhenClosed(bool quit) { quitOnClose_ = quit; }
    HWND handle() const { return window_; }
    // The system's error when the window could not be created.
    DWORD creationError() const { return creationError_; }

    static LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static int activeWindowCount() { return activeWindowCount_; }

protected:
    virtual LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

private:
    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
    DWORD creationError_ = 0;
    static int activeWindowCount_;
};

// Registers the main window class on first use and unregisters it with the last window.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance();
    const wchar_t* windowClass();
    void unregisterWindowClass();
    bool registered() const { return registered_; }

private:
    bool registered_ = false;
};

}  // namespace corvanta::runner
