#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvanta_engine/plugin_registrar_windows.h"

namespace corvanta::runner {

// WM_COPYDATA's tag for a hand-over: "CORV".
inline constexpr ULONG_PTR kHandOverTag = 0x434F5256;
inline constexpr wchar_t kMainWindowTitle[] = L"dorvik";

// What the single-instance code asks the system about processes; tests put in their own.
struct ProcessCalls {
    std::function<DWORD()> currentProcess;
    // 0 when the window is gone.
    std::function<DWORD(HWND)> processOfWindow;
    std::function<std::optional<std::wstring>(DWORD)> imagePath;
    // The mandatory integrity level's relative id (0x2000 medium, 0x3000 high, ...).
    std::function<std::optional<DWORD>(DWORD)> integrityLevel;
    std::function<std::optional<std::wstring>(DWORD)> userSid;
};
ProcessCalls systemProcessCalls();

// Another process that runs this program's executable for the same user.
bool isOtherInstance(DWORD process, const ProcessCalls& calls);
// A hand-over's sender window may be heard: another instance whose integrity level is not
// below this one's.
bool senderAllowed(HWND sender, const ProcessCalls& calls);

// The arguments of a hand-over message that may be taken: the tag, at most one frame's size,
// an allowed sender and one valid frame. None for anything else.
std::optional<std::vector<std::string>> receiveHandOver(
    HWND sender, const COPYDATASTRUCT* data, const std::function<bool(HWND)>& allowSender);

// The sending end's calls, window by window.
struct HandOverCalls {
    // The next top-level window of the main class and title after `after` (null: the first).
    std::function<HWND(HWND after)> nextCandidate;
    std::function<DWORD(HWND)> processOfWindow;
    std::function<bool(DWORD)> isOtherInstance;
    // Lets the receiver take the foreground, which a background process may not on its own.
    std::function<void(DWORD)> allowSetForeground;
    // The receiver's answer; none when it hangs or does not answer in time.
    std::function<std::optional<LRESULT>(HWND, const COPYDATASTRUCT&)> send;
};
// `sender` is the window the receiver sees as the sender (a message-only window).
HandOverCalls systemHandOverCalls(HWND sender);

enum class HandOverResult { Delivered, Refused, NotFound };
// Offers the command line to every running instance's window in turn until one takes it.
// Windows of other programs are skipped.
HandOverResult handOver(const std::vector<std::string>& arguments, const HandOverCalls& calls);

// The window calls of bringing a window to the front.
struct WindowCalls {
    std::function<bool()> isIconic;
    std::function<bool()> isZoomed;
    std::function<void(int command)> showWindow;
    std::function<void()> setForeground;
};
WindowCalls systemWindowCalls(HWND window);
// Shows the window in its normal state (neither minimised nor maximised) and in front.
void bringToFront(const WindowCalls& calls);

// One running instance per user and session. The first start owns a named mutex; a later start
// offers its command line to the running instance's window, waiting up to `patience` for a
// starting instance to make it.
class SingleInstance {
public:
    enum class Role {
        Primary,     // this process runs the program
        HandedOver,  // a running instance took the command line: end with 1
        Unreachable  // an instance runs but did not take it: start without hand-over
    };

    // Empty: a name of this session and user.
    explicit SingleInstance(std::wstring mutexName = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role claim(const std::vector<std::string>& arguments,
               std::chrono::milliseconds patience = std::chrono::seconds(5));

private:
    std::wstring name_;
    HANDLE mutex_ = nullptr;
};

// The receiving end: hand-overs to the main window go to `onReceived`, through the engine's
// top-level window hook.
void registerHandOverReceiver(
    engine::PluginRegistrarWindows* registrar,
    std::function<void(const std::vector<std::string>&)> onReceived,
    std::function<bool(HWND)> allowSender = [](HWND sender) {
        return senderAllowed(sender, systemProcessCalls());
    });

}  // namespace corvanta::runner
