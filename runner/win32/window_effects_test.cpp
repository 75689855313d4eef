// The main window's acrylic backdrop: what is asked of the desktop window manager, what a
// refusal leaves, and the application's channel with the pause while the window moves.
#include "window_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvanta_engine/engine_win32.h"
#include "corvanta_engine/method_channel.h"
#include "win32_test_support.h"

using namespace corvanta::engine;
using namespace corvanta::runner;
using corvanta::test::waitUntil;

namespace {

// Records the calls as text; refuses what the test says.
struct FakeDwm {
    // Kept in call order, so a test compares the sequence as well as the arguments.
    std::vector<std::string> calls;
    HRESULT frameAnswer = S_OK;
    bool accentAnswer = true;
    // The functions keep this pointer, so the FakeDwm has to stay in place and outlive the effects
    // built on it.
    DwmCalls calls_() {
        DwmCalls c;
        c.extendFrame = [this](HWND, const MARGINS& m) {
            calls.push_back("frame " + std::to_string(m.cxLeftWidth) + " " +
                            std::to_string(m.cxRightWidth) + " " + std::to_string(m.cyTopHeight) +
                            " " + std::to_string(m.cyBottomHeight));
            return frameAnswer;
        };
        c.setAccent = [this](HWND, const AccentPolicy& p) {
            char color[16];
            // Eight digits with leading zeros, so that a cleared accent reads 00000000; with the
            // terminator that takes 9 of the 16 chars.
            std::snprintf(color, sizeof color, "%08x", unsigned(p.gradientColor));
            calls.push_back("accent " + std::to_string(p.state) + " " + std::to_string(p.flags) +
                            " " + color);
            // Taking an accent back is always allowed.
            return p.state == kAccentDisabled || accentAnswer;
        };
        return c;
    }
};

}  // namespace

TEST(WindowEffects, AcrylicAsksForTheBackdropWithTheTintAndARefusalLeavesAPlainWindow) {
    // Red F0 and blue D0 trade places, while alpha 99 and green E0 stay.
    EXPECT_EQ(accentColor(0x99F0E0D0u), 0x99D0E0F0u) << "ARGB becomes ABGR, alpha kept";

    struct Case {
        const char* name;
        HRESULT frame;
        bool accent;
        bool applied;
        std::vector<std::string> calls;
    };
    // The three ways setAcrylic can end: both calls accepted, the accent refused after the frame,
    // and the frame refused before an accent is tried. The third result has its high bit set,
    // which makes FAILED true. Each refusal has to end with the accent off and then the frame
    // taken back.
    const Case cases[] = {
        {"shown", S_OK, true, true, {"frame -1 -1 -1 -1", "accent 4 2 99d0e0f0"}},
        {"accent refused",
         S_OK,
         false,
         false,
         {"frame -1 -1 -1 -1", "accent 4 2 99d0e0f0", "accent 0 0 00000000", "frame 0 0 0 0"}},
        {"no composition",
         HRESULT(0x80263001),
         true,
         false,
         {"frame -1 -1 -1 -1", "accent 0 0 00000000", "frame 0 0 0 0"}},
    };
    for (const Case& c : cases) {
        // A new fake and a new object for each case, so that lastTint starts empty and can be
        // compared with the expected answer.
        FakeDwm dwm;
        dwm.frameAnswer = c.frame;
        dwm.accentAnswer = c.accent;
        DwmWindowEffects effects(nullptr, dwm.calls_());
        EXPECT_EQ(effects.setAcrylic(0x99F0E0D0u), c.applied) << c.name;
        EXPECT_EQ(effects.acrylic(), c.applied) << c.name;
        EXPECT_EQ(dwm.calls, c.calls) << c.name;
        EXPECT_EQ(effects.lastTint().has_value(), c.applied) << c.name;
    }

    FakeDwm dwm;
    DwmWindowEffects effects(nullptr, dwm.calls_());
    ASSERT_TRUE(effects.setAcrylic(0xCC222222u));
    // Drops the calls made by setAcrylic, so the comparison below sees only those of
    // disableEffect.
    dwm.calls.clear();
    EXPECT_TRUE(effects.disableEffect());
    EXPECT_FALSE(effects.acrylic());
    EXPECT_EQ(dwm.calls, (std::vector<std::string>{"accent 0 0 00000000", "frame 0 0 0 0"}));
}

// The system's own calls on a real window: answered either way, and a window whose acrylic was
// refused is still a normal, shown window.
TEST(WindowEffects, TheSystemCallsAnswerOnARealWindow) {
    HWND window = CreateWindowExW(0, L"STATIC", L"effects", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                                  20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    DwmWindowEffects effects(window);
    // The system may accept or refuse here, so only the agreement between the answer and the
    // object's state is tested.
    const bool applied = effects.setAcrylic(0xCC222222u);
    EXPECT_EQ(effects.acrylic(), applied);
    EXPECT_TRUE(effects.disableEffect());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT), 0);
    DestroyWindow(window);
}

namespace {

// Records what the application and the moves ask; refuses acrylic when told.
struct RecordingSink : WindowEffectSink {
    std::vector<std::string> asked;
    bool refuse = false;
    bool setAcrylic(uint32_t tint) override {
        // "acrylic ", eight digits and the terminator take 17 of the 24 chars.
        char text[24];
        std::snprintf(text, sizeof text, "acrylic %08x", unsigned(tint));
        asked.emplace_back(text);
        return !refuse;
    }
    bool disableEffect() override {
        asked.emplace_back("disabled");
        return true;
    }
};

}  // namespace

TEST(WindowEffects, TheChannelAnswersAndAMovePausesTheAcrylicOnce) {
    Engine engine(EngineProject{L"C:\\nowhere"});
    RecordingSink sink;
    registerWindowEffects(windowsRegistrarFromRef(engine.getRegistrarForPlugin("WindowEffects")),
                          sink);
    MethodChannel channel(engine.messenger(), "window_effects");
    const auto call = [&](const std::string& method, const EncodableValue& args) {
        std::optional<MethodResponse> response;
        channel.invokeMethod(method, args, [&](const MethodResponse& r) { response = r; });
        // The answer may arrive later than the call, so the test waits for the callback; without
        // one the expectation fails and a default response is returned instead of reading an empty
        // optional.
        EXPECT_TRUE(waitUntil([&] { return response.has_value(); }));
        return response.value_or(MethodResponse{});
    };
    const auto move = [&](UINT message) {
        // Hands the message straight to the engine, so the delegate runs without a real window
        // being moved.
        return engine.handleTopLevelWindowProc(nullptr, message, 0, 0);
    };
    // With an alpha of 0x80 or more the tint does not fit a positive int32_t and arrives as a
    // negative number; the next call sends one as a positive int64_t. Both forms have to be
    // accepted.
    EXPECT_EQ(call("setAcrylic", EncodableValue(int32_t(0xCC222222u))).value, EncodableValue(true));
    EXPECT_EQ(call("setAcrylic", EncodableValue(int64_t(0x99F0F0F0))).value, EncodableValue(true));
    EXPECT_EQ(call("setAcrylic", EncodableValue("red")).kind, MethodResponse::Kind::Error);

    // One disable at the start of a move, however many move messages, one acrylic at its end.
    sink.asked.clear();
    EXPECT_EQ(move(WM_ENTERSIZEMOVE), std::nullopt) << "the window still sees its move";
    move(WM_ENTERSIZEMOVE);
    move(WM_MOVING);
    move(WM_EXITSIZEMOVE);
    // The tint that comes back is that of the second request, the last one applied, and WM_MOVING
    // leaves no entry.
    EXPECT_EQ(sink.asked, (std::vector<std::string>{"disabled", "acrylic 99f0f0f0"}));

    // Refused, or disabled by the application: a move asks nothing.
    sink.refuse = true;
    EXPECT_EQ(call("setAcrylic", EncodableValue(int32_t(0x11223344))).value, EncodableValue(false));
    // The refused request was recorded too, so the log is emptied before the move.
    sink.asked.clear();
    move(WM_ENTERSIZEMOVE);
    move(WM_EXITSIZEMOVE);
    EXPECT_TRUE(sink.asked.empty());
    sink.refuse = false;
    // Accepted again before the disable, so that the empty log below is due to the disable and not
    // to the earlier refusal.
    call("setAcrylic", EncodableValue(int32_t(0x11223344)));
    EXPECT_EQ(call("disable", EncodableValue()).value, EncodableValue(true));
    sink.asked.clear();
    move(WM_ENTERSIZEMOVE);
    move(WM_EXITSIZEMOVE);
    EXPECT_TRUE(sink.asked.empty());
    // An unknown method gets a different answer from a known one with a bad argument, which gave
    // an Error above.
    EXPECT_EQ(call("blur", EncodableValue()).kind, MethodResponse::Kind::NotImplemented);
}
