// Another program in the tests. "window LOG": makes a top-level window of the program's main
// class and title and writes "copydata" to LOG for every WM_COPYDATA it gets, until closed.
// "send": offers a valid hand-over of the link "corvanta://foreign" to every such window of other
// processes and ends with the number of windows that took it.
#include <windows.h>

#include <string>

#include "hand_over_frame.h"

namespace {

constexpr wchar_t kClass[] = L"APP_RUNNER_WIN32_WINDOW";
constexpr wchar_t kTitle[] = L"dorvik";
std::wstring logPath;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
        HANDLE file =
            CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, "copydata\n", 9, &written, nullptr);
            CloseHandle(file);
        }
        return FALSE;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring mode = count > 1 ? arguments[1] : L"";
    if (count > 2) logPath = arguments[2];
    LocalFree(arguments);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);

    if (mode == L"window") {
        HWND window = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                      nullptr, nullptr, instance, nullptr);
        if (!window) return 2;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        return 0;
    }
    if (mode == L"send") {
        HWND sender = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr);
        auto frame = corvanta::runner::encodeHandOverFrame({"corvanta://foreign"});
        COPYDATASTRUCT data{0x434F5256, DWORD(frame.size()), frame.data()};
        int taken = 0;
        for (HWND window = FindWindowExW(nullptr, nullptr, kClass, kTitle); window;
             window = FindWindowExW(nullptr, window, kClass, kTitle)) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) continue;
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                    reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                                    &result) &&
                result == TRUE)
                ++taken;
        }
        return taken;
    }
    return 3;
}
