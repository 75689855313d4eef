/*
 * Decides whether a start of the program runs or gives its command line to an instance that
 * already runs, and holds the receiving end too. `claim` tries for a named mutex; when it already
 * exists, `handOver` walks the windows of the main class and title and sends one frame by
 * WM_COPYDATA to those of our own program. In the receiving process the window hook passes the
 * message to `receiveHandOver`, which checks it before decoding. The system is reached through
 * structs of functions, so these decisions can also run on scripted answers. A SingleInstance has
 * to live as long as its process counts as the running one.
 */
#include "single_instance.h"

#include <sddl.h>

#include "corvanta_engine/engine_win32.h"
#include "hand_over_frame.h"
#include "win32_window.h"

namespace corvanta::runner {
namespace {

constexpr wchar_t kSenderClass[] = L"CORVANTA_HAND_OVER";
// For one window; several silent instances add up.
constexpr UINT kSendTimeoutMs = 5000;

// A handle that closes itself.
struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value) CloseHandle(value);
    }
};

// The process's token, read for one fact.
template <class Read>
auto fromToken(DWORD process, TOKEN_INFORMATION_CLASS kind, Read read)
    -> decltype(read(static_cast<const void*>(nullptr))) {
    Handle handle{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)};
    Handle token;
    if (!handle.value || !OpenProcessToken(handle.value, TOKEN_QUERY, &token.value))
        return std::nullopt;
    // The first call has no buffer and only reports the size needed. The structure read afterwards
    // points to a SID inside `buffer`, so `read` must return a copy and no pointer into it.
    DWORD size = 0;
    GetTokenInformation(token.value, kind, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.value, kind, buffer.data(), size, &size)) return std::nullopt;
    return read(buffer.data());
}

// Case is ignored, as in Windows file names: "C:\A.exe" equals "c:\a.exe". Two empty paths do not
// count as the same, so a path that could not be read matches nothing.
bool samePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()),
                                              TRUE) == CSTR_EQUAL;
}

}  // namespace

ProcessCalls systemProcessCalls() {
    ProcessCalls calls;
    calls.currentProcess = [] { return GetCurrentProcessId(); };
    calls.processOfWindow = [](HWND window) {
        DWORD process = 0;
        if (!window || !GetWindowThreadProcessId(window, &process)) return DWORD(0);
        return process;
    };
    calls.imagePath = [](DWORD process) -> std::optional<std::wstring> {
        Handle handle{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)};
        if (!handle.value) return std::nullopt;
        // Room for the longest extended path. `size` goes in as the capacity and comes back as the
        // length without the terminator, hence the resize.
        std::wstring path(32768, L'\0');
        DWORD size = DWORD(path.size());
        if (!QueryFullProcessImageNameW(handle.value, 0, path.data(), &size)) return std::nullopt;
        path.resize(size);
        return path;
    };
    calls.integrityLevel = [](DWORD process) {
        return fromToken(process, TokenIntegrityLevel,
                         [](const void* data) -> std::optional<DWORD> {
                             const auto* label = static_cast<const TOKEN_MANDATORY_LABEL*>(data);
                             // The level is the last part of the SID: S-1-16-8192 gives 8192,
                             // which is 0x2000. With no parts, `parts - 1` would point outside the
                             // SID.
                             const UCHAR parts = *GetSidSubAuthorityCount(label->Label.Sid);
                             if (parts == 0) return std::nullopt;
                             return *GetSidSubAuthority(label->Label.Sid, parts - 1);
                         });
    };
    calls.userSid = [](DWORD process) {
        return fromToken(process, TokenUser, [](const void* data) -> std::optional<std::wstring> {
            wchar_t* text = nullptr;
            if (!ConvertSidToStringSidW(static_cast<const TOKEN_USER*>(data)->User.Sid, &text))
                return std::nullopt;
            // Copied first, because the text belongs to the system until LocalFree.
            std::wstring sid(text);
            LocalFree(text);
            return sid;
        });
    };
    return calls;
}

// Anything that cannot be found out counts as a no. The checks on the id come first, so no process
// is opened for a vanished window or for this process.
bool isOtherInstance(DWORD process, const ProcessCalls& calls) {
    const DWORD self = calls.currentProcess();
    if (process == 0 || process == self) return false;
    const auto image = calls.imagePath(process);
    if (!image || !samePath(*image, engine::modulePath(nullptr))) return false;
    const auto user = calls.userSid(process);
    const auto ownUser = calls.userSid(self);
    // Both must be known: two empty optionals compare equal and would pass as the same user.
    return user && ownUser && *user == *ownUser;
}

bool senderAllowed(HWND sender, const ProcessCalls& calls) {
    const DWORD process = calls.processOfWindow(sender);
    if (!isOtherInstance(process, calls)) return false;
    // A process of lower integrity must not steer this one.
    const auto level = calls.integrityLevel(process);
    const auto ownLevel = calls.integrityLevel(calls.currentProcess());
    // At medium, 0x2000, senders at 0x2000 and 0x3000 pass and one at 0x1000 does not. An unknown
    // level on either side refuses.
    return level && ownLevel && *level >= *ownLevel;
}

// The checks run from cheap to costly: tag and size need only the structure, the sender check may
// open processes, and the bytes are decoded only once the sender is accepted.
std::optional<std::vector<std::string>> receiveHandOver(
    HWND sender, const COPYDATASTRUCT* data, const std::function<bool(HWND)>& allowSender) {
    if (!data || data->dwData != kHandOverTag) return std::nullopt;
    // The 4 is the size field in front of the body. An empty message with a null pointer gets past
    // this line and is left to the decoder.
    if (data->cbData > 4 + kMaxHandOverBody || (data->cbData && !data->lpData)) return std::nullopt;
    if (!allowSender(sender)) return std::nullopt;
    return decodeHandOverFrame(static_cast<const uint8_t*>(data->lpData), data->cbData);
}

HandOverCalls systemHandOverCalls(HWND sender) {
    HandOverCalls calls;
    calls.nextCandidate = [](HWND after) {
        return FindWindowExW(nullptr, after, kMainWindowClass, kMainWindowTitle);
    };
    const ProcessCalls process = systemProcessCalls();
    calls.processOfWindow = process.processOfWindow;
    // Captures its own copy of `process`, which is a local and gone when the returned calls are
    // used.
    calls.isOtherInstance = [process](DWORD id) { return isOtherInstance(id, process); };
    calls.allowSetForeground = [](DWORD id) { AllowSetForegroundWindow(id); };
    calls.send = [sender](HWND window, const COPYDATASTRUCT& data) -> std::optional<LRESULT> {
        DWORD_PTR result = 0;
        // Sent and not posted, because the data is valid only while the call lasts. A return of 0
        // means failure or timeout; the receiver's own answer is in `result`, so an answer of 0
        // stays distinct from none.
        if (!SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                 kSendTimeoutMs, &result))
            return std::nullopt;
        return LRESULT(result);
    };
    return calls;
}

HandOverResult handOver(const std::vector<std::string>& arguments, const HandOverCalls& calls) {
    std::vector<uint8_t> frame = encodeHandOverFrame(arguments);
    // The receiver's own limit, applied here so that an oversized command line is refused without
    // asking a window.
    if (frame.size() > 4 + kMaxHandOverBody) return HandOverResult::Refused;
    COPYDATASTRUCT data{kHandOverTag, DWORD(frame.size()), frame.data()};
    bool found = false;
    for (HWND window = calls.nextCandidate(nullptr); window; window = calls.nextCandidate(window)) {
        const DWORD process = calls.processOfWindow(window);
        // Any program can make a window of that class and title.
        if (!calls.isOtherInstance(process)) continue;
        // Set before the answer is known: an instance that hangs must give Refused and not
        // NotFound, since `claim` keeps trying only on NotFound.
        found = true;
        // Must precede the send, because the receiver may want the foreground while it is still
        // handling the message.
        calls.allowSetForeground(process);
        const auto answer = calls.send(window, data);
        // Only TRUE counts as taken. After any other answer, or none, the next window is tried.
        if (answer && *answer == TRUE) return HandOverResult::Delivered;
    }
    return found ? HandOverResult::Refused : HandOverResult::NotFound;
}

WindowCalls systemWindowCalls(HWND window) {
    WindowCalls calls;
    calls.isIconic = [window] { return IsIconic(window) != FALSE; };
    calls.isZoomed = [window] { return IsZoomed(window) != FALSE; };
    calls.showWindow = [window](int command) { ShowWindow(window, command); };
    calls.setForeground = [window] { SetForegroundWindow(window); };
    return calls;
}

void bringToFront(const WindowCalls& calls) {
    // Restoring a window minimised from the maximised state brings it back maximised: restore
    // until it is neither.
    if (calls.isIconic()) calls.showWindow(SW_RESTORE);
    // Asked afresh after the first restore, which may just have made the window maximised.
    if (calls.isZoomed()) calls.showWindow(SW_RESTORE);
    // A hidden window may be neither minimised nor maximised, so neither restore would have shown
    // it.
    calls.showWindow(SW_SHOW);
    calls.setForeground();
}

SingleInstance::SingleInstance(std::wstring mutexName) : name_(std::move(mutexName)) {
    // When the user's id cannot be read the name ends in "unknown", and such starts in one session
    // share a mutex.
    if (name_.empty()) {
        const auto calls = systemProcessCalls();
        // "Local\": this session only; the user's id keeps users of one session apart.
        name_ = L"Local\\Corvanta.SingleInstance." +
                calls.userSid(calls.currentProcess()).value_or(L"unknown");
    }
}

// Closing the handle does not release ownership. While others hold handles, the mutex comes free
// when the owning thread ends.
SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds patience) {
    // Ownership is asked for at creation. If the mutex already exists the request is ignored, and
    // the handle can only be waited on. GetLastError has to be read before any other call can
    // change it.
    mutex_ = CreateMutexW(nullptr, TRUE, name_.c_str());
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex_ && !existed) return Role::Primary;

    WNDCLASSEXW senderClass{};
    senderClass.cbSize = sizeof senderClass;
    senderClass.lpfnWndProc = DefWindowProcW;
    senderClass.hInstance = GetModuleHandleW(nullptr);
    senderClass.lpszClassName = kSenderClass;
    // Fails harmlessly when an earlier claim in this process registered the class; the window can
    // still be created from it.
    RegisterClassExW(&senderClass);
    // The receiver identifies the sender by the process of this window.
    HWND sender = CreateWindowExW(0, kSenderClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    const HandOverCalls calls = systemHandOverCalls(sender);

    Role role = Role::Unreachable;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const HandOverResult result = handOver(arguments, calls);
        if (result == HandOverResult::Delivered) {
            role = Role::HandedOver;
            break;
        }
        // An instance that refused is not asked again, so the role stays Unreachable without using
        // up `patience`.
        if (result == HandOverResult::Refused) break;
        if (!mutex_) {
            // No mutex to be had: without a window to hand over to, run.
            role = Role::Primary;
            break;
        }
        // The running instance may still be making its window; when it ends instead, the
        // mutex comes free and this start runs.
        const DWORD waited = WaitForSingleObject(mutex_, 50);
        // Abandoned means the owning thread ended without releasing the mutex; ownership passes to
        // this thread all the same.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            role = Role::Primary;
            break;
        }
        // Checked last, so even a patience of 0 makes one attempt and one 50 ms wait. The total
        // can exceed `patience` by one round.
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (sender) DestroyWindow(sender);
    return role;
}

void registerHandOverReceiver(engine::PluginRegistrarWindows* registrar,
                              std::function<void(const std::vector<std::string>&)> onReceived,
                              std::function<bool(HWND)> allowSender) {
    registrar->registerTopLevelWindowProcDelegate(
        [onReceived = std::move(onReceived), allowSender = std::move(allowSender)](
            HWND, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
            if (message != WM_COPYDATA) return std::nullopt;
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            // An empty result leaves the message to the window's other handlers, so WM_COPYDATA
            // with another tag is not swallowed. FALSE further down, by contrast, answers our own
            // message with a refusal.
            if (!data || data->dwData != kHandOverTag) return std::nullopt;
            const auto arguments =
                receiveHandOver(reinterpret_cast<HWND>(wparam), data, allowSender);
            if (!arguments) return FALSE;
            // Runs while the sender still waits for its answer. If it takes longer than the send
            // timeout, the sender counts the hand-over as refused although it was taken.
            onReceived(*arguments);
            return TRUE;
        });
}

}  // namespace corvanta::runner
