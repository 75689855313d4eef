/*
 * Checks both ends of the command-line hand-over, the steps that bring a window to the front, and
 * the claim of the single-instance mutex. The decisions about processes and windows run on
 * scripted answers: `describe` plays the system for one other process, and `ScriptedSender` plays
 * a row of windows and records what is asked of them. Other tests use real objects: the engine's
 * message hook, real windows in each starting state, and a real mutex held by a second thread.
 * Most tests are tables in which a case's name is printed when it fails.
 */
#include "single_instance.h"

#include <gtest/gtest.h>

#include <thread>

#include "corvanta_engine/engine_win32.h"
#include "hand_over_frame.h"
#include "win32_test_support.h"

using namespace corvanta::runner;
using corvanta::engine::modulePath;
using corvanta::test::waitUntil;

namespace {

constexpr DWORD kSelf = 100;
// The level `describe` gives this process, so kHigh lies above it and 0x1000 below.
constexpr DWORD kMedium = 0x2000;
constexpr DWORD kHigh = 0x3000;

// One other process as the system would describe it.
struct OtherProcess {
    // The defaults describe a sender that passes every check. A case changes one field, so a
    // refusal can only come from that field.
    DWORD id = 200;
    // This test program's own path, because `isOtherInstance` compares with the module that is
    // running.
    std::optional<std::wstring> image = modulePath(nullptr);
    std::optional<DWORD> integrity = kMedium;
    std::optional<std::wstring> user = L"S-1-5-21-1";
};

// The functions hold copies of `other`, so a temporary may be passed. Answers for kSelf are fixed
// and do not depend on the case.
ProcessCalls describe(const OtherProcess& other) {
    ProcessCalls calls;
    calls.currentProcess = [] { return kSelf; };
    // Like the system's version, a null window belongs to process 0.
    calls.processOfWindow = [other](HWND window) { return window ? other.id : DWORD(0); };
    calls.imagePath = [other](DWORD id) -> std::optional<std::wstring> {
        return id == kSelf ? modulePath(nullptr) : other.image;
    };
    calls.integrityLevel = [other](DWORD id) -> std::optional<DWORD> {
        return id == kSelf ? kMedium : other.integrity;
    };
    calls.userSid = [other](DWORD id) -> std::optional<std::wstring> {
        return id == kSelf ? L"S-1-5-21-1" : other.user;
    };
    return calls;
}

// The handle encodes an index: 0 gives 0x1000 and 2 gives 0x1002. The offset keeps index 0 from
// being null, which would mean the end of the list. These handles go only to scripted calls, not
// to Windows.
HWND fakeWindow(int n) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1000 + n));
}

// Running windows of the main class and title: (process, ours?, answer; none for hung).
struct Candidate {
    DWORD process;
    bool ours;
    std::optional<LRESULT> answer;
};

struct ScriptedSender {
    std::vector<Candidate> candidates;
    // The calls in the order they were made, as text, so that one comparison checks both their
    // order and their number.
    std::vector<std::string> asked;
    std::vector<uint8_t> lastFrame;

    // The functions refer to this object, so it must outlive the calls it returns.
    HandOverCalls calls() {
        HandOverCalls c;
        c.nextCandidate = [this](HWND after) -> HWND {
            // Null starts at index 0; after 0x1000 comes index 1. Past the last candidate the
            // result is null, which ends the loop in `handOver`.
            const size_t next = after ? size_t(reinterpret_cast<intptr_t>(after) - 0x1000) + 1 : 0;
            return next < candidates.size() ? fakeWindow(int(next)) : nullptr;
        };
        c.processOfWindow = [this](HWND window) {
            return candidates[size_t(reinterpret_cast<intptr_t>(window) - 0x1000)].process;
        };
        c.isOtherInstance = [this](DWORD process) {
            // Looked up by process id and the first match wins, so the candidates of one case need
            // different ids.
            for (const auto& candidate : candidates)
                if (candidate.process == process) return candidate.ours;
            return false;
        };
        c.allowSetForeground = [this](DWORD process) {
            asked.push_back("allow " + std::to_string(process));
        };
        c.send = [this](HWND window, const COPYDATASTRUCT& data) {
            const auto& candidate = candidates[size_t(reinterpret_cast<intptr_t>(window) - 0x1000)];
            asked.push_back("send " + std::to_string(candidate.process));
            EXPECT_EQ(data.dwData, kHandOverTag);
            // Copied during the call, because the bytes belong to `handOver` and are gone once it
            // returns.
            lastFrame.assign(static_cast<const uint8_t*>(data.lpData),
                             static_cast<const uint8_t*>(data.lpData) + data.cbData);
            return candidate.answer;
        };
        return c;
    }
};

}  // namespace

// Foreign windows must leave no trace in `asked`: neither the right to the foreground nor the
// command line goes to them, even where their scripted answer is TRUE.
TEST(HandOver, OnlyOurWindowsAreOfferedTheCommandLineEachAllowedToTakeTheForeground) {
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        HandOverResult result;
        std::vector<std::string> asked;
    };
    // A hung or refusing instance gives Refused, while no instance of ours gives NotFound. A
    // refusal does not end the search: in the fifth case process 8 says no and process 9 is still
    // asked.
    const Case cases[] = {
        {"none running", {}, HandOverResult::NotFound, {}},
        {"a foreign window only", {{7, false, TRUE}}, HandOverResult::NotFound, {}},
        {"a foreign window first",
         {{7, false, TRUE}, {8, true, TRUE}},
         HandOverResult::Delivered,
         {"allow 8", "send 8"}},
        {"a hung instance",
         {{8, true, std::nullopt}},
         HandOverResult::Refused,
         {"allow 8", "send 8"}},
        {"one refuses, the next takes it",
         {{8, true, FALSE}, {9, true, TRUE}},
         HandOverResult::Delivered,
         {"allow 8", "send 8", "allow 9", "send 9"}},
        {"all refuse",
         {{8, true, FALSE}, {7, false, TRUE}},
         HandOverResult::Refused,
         {"allow 8", "send 8"}},
    };
    for (const auto& c : cases) {
        ScriptedSender sender{c.candidates, {}, {}};
        // The "ä" takes more than one byte in UTF-8, so the comparison of frames below covers text
        // beyond ASCII.
        EXPECT_EQ(handOver({"corvanta://sp/?ä"}, sender.calls()), c.result) << c.name;
        EXPECT_EQ(sender.asked, c.asked) << c.name;
        // Stays empty in the cases where no window of ours was asked.
        if (!sender.lastFrame.empty()) {
            EXPECT_EQ(sender.lastFrame, encodeHandOverFrame({"corvanta://sp/?ä"})) << c.name;
        }
    }
}

TEST(HandOver, SendersAreHeardOnlyFromOurProgramAtOurIntegrityOrAbove) {
    struct Case {
        const char* name;
        OtherProcess other;
        bool allowed;
    };
    // In "another program" the file name is the same and only the folder differs, which shows that
    // the whole path counts. The case with id kSelf has a matching image, user and level, so only
    // the check for this process can refuse it.
    const Case cases[] = {
        {"another instance", {}, true},
        {"another instance at high integrity", {.integrity = kHigh}, true},
        {"low integrity", {.integrity = 0x1000}, false},
        {"integrity unknown", {.integrity = std::nullopt}, false},
        {"another program", {.image = L"C:\\Other\\corvanta.exe"}, false},
        {"image unknown", {.image = std::nullopt}, false},
        {"another user", {.user = L"S-1-5-21-2"}, false},
        {"user unknown", {.user = std::nullopt}, false},
        {"this process itself", {.id = kSelf}, false},
        {"no process", {.id = 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(senderAllowed(fakeWindow(1), describe(c.other)), c.allowed) << c.name;
    }
    // A null window gives process 0, which is refused before any other fact is asked for.
    EXPECT_FALSE(senderAllowed(nullptr, describe({}))) << "the window is gone";
}

TEST(HandOver, ReceiverTakesOnlyOneTaggedValidFrameFromAnAllowedSender) {
    const auto frame = encodeHandOverFrame({"corvanta://sp/?ä", "x"});
    // 0xff occurs nowhere in valid UTF-8.
    std::vector<uint8_t> wrongUtf8 = {5, 0, 0, 0, 8, 1, 6, 1, 0xff};
    // One byte more than the largest frame, so it just fails the size check.
    std::vector<uint8_t> huge(4 + kMaxHandOverBody + 1, 0);
    // The last byte is cut off, so the body is shorter than the frame was built to hold.
    const std::vector<uint8_t> truncated(frame.begin(), frame.end() - 1);
    struct Case {
        const char* name;
        ULONG_PTR tag;
        std::vector<uint8_t> bytes;
        bool allowed;
        bool taken;
    };
    // Each refusal differs from the valid case in one thing: the sender, the tag, which is off by
    // one, or the bytes.
    const Case cases[] = {
        {"valid", kHandOverTag, frame, true, true},
        {"foreign sender", kHandOverTag, frame, false, false},
        {"other tag", 0x434F5257, frame, true, false},
        {"truncated", kHandOverTag, truncated, true, false},
        {"not UTF-8", kHandOverTag, wrongUtf8, true, false},
        {"over 1 MiB", kHandOverTag, huge, true, false},
        {"empty", kHandOverTag, {}, true, false},
    };
    for (const auto& c : cases) {
        int senderChecks = 0;
        std::vector<uint8_t> bytes = c.bytes;
        // The empty case has size 0 and a null pointer. The size check lets that through, so the
        // refusal has to come from the decoder.
        COPYDATASTRUCT data{c.tag, DWORD(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
        const auto arguments = receiveHandOver(fakeWindow(1), &data, [&](HWND) {
            ++senderChecks;
            return c.allowed;
        });
        EXPECT_EQ(arguments.has_value(), c.taken) << c.name;
        if (c.taken) {
            EXPECT_EQ(*arguments, (std::vector<std::string>{"corvanta://sp/?ä", "x"})) << c.name;
        }
    }
    // A size of 20 without data must be refused before anything reads through the pointer.
    COPYDATASTRUCT missing{kHandOverTag, 20, nullptr};
    EXPECT_FALSE(receiveHandOver(fakeWindow(1), &missing, [](HWND) { return true; }));
    EXPECT_FALSE(receiveHandOver(fakeWindow(1), nullptr, [](HWND) { return true; }));
}

TEST(HandOver, MessagesToTheMainWindowReachTheReceiverThroughTheEngineHook) {
    corvanta::engine::Engine engine(corvanta::engine::EngineProject{L"C:\\nowhere"});
    std::vector<std::vector<std::string>> received;
    // Captured by reference, so changing it later changes the answer of the receiver already
    // registered.
    bool allow = true;
    registerHandOverReceiver(
        corvanta::engine::windowsRegistrarFromRef(engine.getRegistrarForPlugin("ProtocolHandler")),
        [&](const std::vector<std::string>& arguments) { received.push_back(arguments); },
        [&](HWND) { return allow; });
    const auto frame = encodeHandOverFrame({"corvanta://openfile?a?b?c?d"});
    COPYDATASTRUCT data{kHandOverTag, DWORD(frame.size()), const_cast<uint8_t*>(frame.data())};
    const auto deliver = [&](UINT message, const COPYDATASTRUCT* cds) {
        // Wparam 0 makes the sender a null window. That does not matter here, as the sender check
        // is replaced by `allow`.
        return engine.handleTopLevelWindowProc(nullptr, message, 0, reinterpret_cast<LPARAM>(cds));
    };
    // Three outcomes are told apart: TRUE for taken, FALSE for ours but refused, and no value for
    // messages the hook leaves alone.
    EXPECT_EQ(deliver(WM_COPYDATA, &data), TRUE);
    allow = false;
    EXPECT_EQ(deliver(WM_COPYDATA, &data), FALSE);
    COPYDATASTRUCT other{42, DWORD(frame.size()), const_cast<uint8_t*>(frame.data())};
    EXPECT_EQ(deliver(WM_COPYDATA, &other), std::nullopt) << "not ours: left to the window";
    EXPECT_EQ(deliver(WM_USER, &data), std::nullopt);
    // Exactly one entry: the refused message and the two left alone never reached the callback.
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"corvanta://openfile?a?b?c?d"}}));
}

TEST(BringToFront, EveryStateEndsShownNormalAndInFront) {
    struct Case {
        const char* name;
        std::function<void(HWND)> arrange;
    };
    // "hidden" has nothing to arrange, because the window is created without WS_VISIBLE. The last
    // case is the one that needs two restores.
    const Case cases[] = {
        {"normal", [](HWND w) { ShowWindow(w, SW_SHOWNORMAL); }},
        {"hidden", [](HWND) {}},
        {"minimised", [](HWND w) { ShowWindow(w, SW_SHOWMINIMIZED); }},
        {"maximised", [](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }},
        {"minimised from maximised",
         [](HWND w) {
             ShowWindow(w, SW_SHOWMAXIMIZED);
             ShowWindow(w, SW_SHOWMINIMIZED);
         }},
    };
    for (const auto& c : cases) {
        // STATIC is a class the system provides, so none has to be registered.
        HWND window = CreateWindowExW(0, L"STATIC", L"front", WS_OVERLAPPEDWINDOW, 20, 20, 300, 200,
                                      nullptr, nullptr, nullptr, nullptr);
        c.arrange(window);
        bringToFront(systemWindowCalls(window));
        EXPECT_TRUE(IsWindowVisible(window)) << c.name;
        EXPECT_FALSE(IsIconic(window)) << c.name;
        EXPECT_FALSE(IsZoomed(window)) << c.name;
        DestroyWindow(window);
    }
}

TEST(BringToFront, RestoresBeforeShowingAndAsksForTheForegroundLast) {
    std::vector<std::string> asked;
    // Starts minimised from the maximised state. The first restore turns iconic into zoomed and
    // the second clears zoomed, so a single restore would not be enough.
    bool iconic = true;
    bool zoomed = false;
    WindowCalls calls;
    calls.isIconic = [&] { return iconic; };
    calls.isZoomed = [&] { return zoomed; };
    calls.showWindow = [&](int command) {
        asked.push_back("show " + std::to_string(command));
        // Restoring a window minimised from maximised brings it back maximised first.
        if (command == SW_RESTORE && iconic) {
            iconic = false;
            zoomed = true;
        } else if (command == SW_RESTORE) {
            zoomed = false;
        }
    };
    calls.setForeground = [&] { asked.push_back("foreground"); };
    bringToFront(calls);
    // 9 is SW_RESTORE and 5 is SW_SHOW.
    EXPECT_EQ(asked, (std::vector<std::string>{"show 9", "show 9", "show 5", "foreground"}));
}

TEST(SingleInstance, WaitsForTheRunningInstanceAndRunsWhenItEndsOrNeverAnswers) {
    // The process id keeps test runs going on at the same time from sharing a mutex.
    const std::wstring name =
        L"Local\\Corvanta.SingleInstance.Test." + std::to_wstring(GetCurrentProcessId());
    // The running instance holds the mutex on a thread of its own; it makes no window.
    HANDLE ownerReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerEnd = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A thread of its own is needed because a mutex belongs to a thread: on the thread that owns
    // it, the wait in `claim` would succeed at once.
    std::thread owner([&] {
        SingleInstance first(name);
        EXPECT_EQ(first.claim({}), SingleInstance::Role::Primary);
        SetEvent(ownerReady);
        // Keeps `first`, and with it the mutex, until the main thread has finished the timed
        // claim.
        WaitForSingleObject(ownerEnd, INFINITE);
    });
    // Without this wait the claim below could come first and become the primary one.
    WaitForSingleObject(ownerReady, INFINITE);

    const auto started = std::chrono::steady_clock::now();
    SingleInstance waiting(name);
    // No window of this program exists, so each round finds nobody and waits 50 ms until the 300
    // ms are over.
    EXPECT_EQ(waiting.claim({"x"}, std::chrono::milliseconds(300)),
              SingleInstance::Role::Unreachable);
    // Only a lower bound, since the last round may run past the deadline.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    // The running instance ends while a later start waits: that start runs.
    std::thread later([&] {
        SingleInstance third(name);
        // The 20 seconds are only a ceiling; the claim returns soon after the owner ends.
        // `waiting` still holds a handle, so the mutex goes on existing and this start gets it by
        // waiting, not by creating it.
        EXPECT_EQ(third.claim({"y"}, std::chrono::seconds(20)), SingleInstance::Role::Primary);
    });
    SetEvent(ownerEnd);
    // The mutex comes free when this thread ends, because `first` closes its handle without
    // releasing it.
    owner.join();
    later.join();
    CloseHandle(ownerReady);
    CloseHandle(ownerEnd);
}
