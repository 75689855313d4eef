/*
 * Exercises the main window with real windows, sending or provoking messages and then reading the
 * resulting state back from the system. A subclass counts the creation and destruction hooks and
 * attaches a plain control as the view. Window objects live in narrow scopes, because the number
 * of living objects decides when the window class goes away.
 */
#include "win32_window.h"

#include <gtest/gtest.h>

#include "win32_test_support.h"

using namespace corvanta::runner;

namespace {

// A main window with a plain child standing in for the engine's view.
class TestWindow : public Win32Window {
public:
    HWND content = nullptr;
    int created = 0;
    // Counts hook calls, not windows: opening the first window already raises it, since
    // openMainWindow tears down before it creates.
    int destroyed = 0;

protected:
    bool onWindowCreated() override {
        ++created;
        // Starts under the message-only parent, so the later check of its parent proves that
        // attachEngineView moved it.
        content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                  HWND_MESSAGE, nullptr, nullptr, nullptr);
        attachEngineView(content);
        return true;
    }
    void onWindowDestroyed() override { ++destroyed; }
};

RECT windowRect(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

bool classRegistered() {
    WNDCLASSW info;
    // Asks the system itself, independently of the registrar's own flag.
    return GetClassInfoW(GetModuleHandleW(nullptr), kMainWindowClass, &info) != FALSE;
}

}  // namespace

TEST(Win32Window, LogicalPixelsScaleWithTheMonitorDpi) {
    struct Case {
        UINT dpi;
        int x, y, width, height;
    };
    // The origins show the truncation: 10 at 120 DPI is 12.5 and gives 12, and at 168 DPI 17.5
    // gives 17.
    const Case cases[] = {
        {96, 10, 10, 1280, 720},
        {120, 12, 12, 1600, 900},
        {144, 15, 15, 1920, 1080},
        {168, 17, 17, 2240, 1260},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleForDpi(10, c.dpi), c.x) << c.dpi;
        EXPECT_EQ(scaleForDpi(1280, c.dpi), c.width) << c.dpi;
        EXPECT_EQ(scaleForDpi(720, c.dpi), c.height) << c.dpi;
    }
    // 150 / 96 is 1.5625, which even rounding to nearest would turn into 2.
    EXPECT_EQ(scaleForDpi(1, 150), 1) << "truncated towards zero";
}

TEST(Win32Window, CreatedHiddenWithTheViewFillingItsClientArea) {
    TestWindow window;
    ASSERT_TRUE(window.openMainWindow(L"dorvik", {10, 10}, {400, 300}));
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    wchar_t className[64] = {};
    GetClassNameW(window.handle(), className, 64);
    EXPECT_STREQ(className, kMainWindowClass);
    EXPECT_EQ(GetParent(window.content), window.handle());
    const RECT client = window.clientArea();
    RECT content{};
    // The control has no border, so its client size equals its whole size and can be compared with
    // the parent's client area.
    GetClientRect(window.content, &content);
    EXPECT_EQ(content.right, client.right);
    EXPECT_EQ(content.bottom, client.bottom);

    // A new size reaches the view.
    SetWindowPos(window.handle(), nullptr, 0, 0, 500, 420, SWP_NOMOVE | SWP_NOZORDER);
    const RECT resized = window.clientArea();
    GetClientRect(window.content, &content);
    EXPECT_EQ(content.right, resized.right);
    EXPECT_EQ(content.bottom, resized.bottom);
}

TEST(Win32Window, MovingToAnotherDpiTakesTheSuggestedRectangle) {
    TestWindow window;
    ASSERT_TRUE(window.openMainWindow(L"dorvik", {10, 10}, {400, 300}));
    // 600 by 450 is the opening size of 400 by 300 at 144 DPI, a scale of 1.5. The edges expected
    // below are 100 + 600 = 700 and 120 + 450 = 570.
    RECT suggested{100, 120, 100 + 600, 120 + 450};
    EXPECT_EQ(SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                           reinterpret_cast<LPARAM>(&suggested)),
              0);
    const RECT now = windowRect(window.handle());
    EXPECT_EQ(now.left, 100);
    EXPECT_EQ(now.top, 120);
    EXPECT_EQ(now.right, 700);
    EXPECT_EQ(now.bottom, 570);
}

TEST(Win32Window, ClosingPostsQuitOnlyWhenAskedAndTheLastWindowTakesTheClass) {
    MSG message;
    // Empties the thread's queue first, so that a leftover WM_QUIT cannot be taken for one posted
    // here.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    {
        TestWindow first;
        ASSERT_TRUE(first.openMainWindow(L"dorvik", {0, 0}, {200, 100}));
        {
            TestWindow second;
            ASSERT_TRUE(second.openMainWindow(L"other", {0, 0}, {200, 100}));
            // Opening has already raised the counter, so only the difference shows what closing
            // does.
            const int destroyedBefore = second.destroyed;
            // Destroys the window from outside the object, which takes the WM_DESTROY path: the
            // handle is cleared and the hook runs once.
            DestroyWindow(second.handle());
            EXPECT_EQ(second.handle(), nullptr);
            EXPECT_EQ(second.destroyed, destroyedBefore + 1);
            EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
                << "no quit without quitWhenClosed";
        }
        EXPECT_TRUE(classRegistered()) << "the first window still lives";
        first.quitWhenClosed(true);
        // Only the window goes here; the object still counts until the scope ends, and its
        // destructor then removes the class.
        DestroyWindow(first.handle());
        ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        // The exit code given to PostQuitMessage.
        EXPECT_EQ(message.wParam, 0u);
    }
    EXPECT_EQ(Win32Window::activeWindowCount(), 0);
    EXPECT_FALSE(classRegistered());
    EXPECT_FALSE(WindowClassRegistrar::instance().registered());
}

TEST(Win32Window, OpeningAgainReplacesTheEarlierWindow) {
    TestWindow window;
    ASSERT_TRUE(window.openMainWindow(L"dorvik", {0, 0}, {200, 100}));
    const HWND earlier = window.handle();
    ASSERT_TRUE(window.openMainWindow(L"dorvik", {0, 0}, {200, 100}));
    // The handle kept from the first opening must be dead, which shows that the window was
    // destroyed and not reused.
    EXPECT_FALSE(IsWindow(earlier));
    EXPECT_TRUE(IsWindow(window.handle()));
    EXPECT_EQ(window.created, 2);
}
