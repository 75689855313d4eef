/*
 * Puts an acrylic backdrop behind a window in two steps, first the frame stretched over the client
 * area and then an accent policy, and undoes both when either is refused. The system calls sit
 * behind a struct of functions, so the same logic runs with substitutes. A method channel and a
 * window procedure delegate drive one sink and share a small record of the tint now showing, which
 * lets a move drop the effect and bring it back. The sink is held by reference and has to outlive
 * both handlers.
 */
#include "window_effects.h"

#include <dwmapi.h>

#include <memory>

#include "corvanta_engine/method_channel.h"
#include "corvanta_engine/window_effects_messages.h"

namespace corvanta::runner {

namespace {

// SetWindowCompositionAttribute's record and attribute, which the system exports by name only.
struct WindowCompositionAttribData {
    DWORD attribute;
    void* data;
    SIZE_T size;
};
constexpr DWORD kAccentPolicyAttribute = 19;
using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, WindowCompositionAttribData*);

constexpr MARGINS kWholeWindow = {-1, -1, -1, -1};
constexpr MARGINS kNoFrame = {0, 0, 0, 0};

}  // namespace

DwmCalls systemDwmCalls() {
    DwmCalls calls;
    calls.extendFrame = [](HWND window, const MARGINS& margins) {
        return DwmExtendFrameIntoClientArea(window, &margins);
    };
    calls.setAccent = [](HWND window, const AccentPolicy& policy) {
        // Looked up once, on the first call; a null result is kept as well, so each later call
        // answers false without another lookup.
        static const auto set =
            reinterpret_cast<SetWindowCompositionAttributeFn>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetWindowCompositionAttribute")));
        if (!set) return false;
        // The record takes a non-const pointer, so a local copy is passed and the caller's policy
        // stays as it was.
        AccentPolicy value = policy;
        WindowCompositionAttribData data{kAccentPolicyAttribute, &value, sizeof value};
        return set(window, &data) != FALSE;
    };
    return calls;
}

uint32_t accentColor(uint32_t argb) {
    const uint32_t a = (argb >> 24) & 0xFF;
    const uint32_t r = (argb >> 16) & 0xFF;
    const uint32_t g = (argb >> 8) & 0xFF;
    const uint32_t b = argb & 0xFF;
    // Red and blue trade places: 0x80112233 becomes 0x80332211.
    return (a << 24) | (b << 16) | (g << 8) | r;
}

DwmWindowEffects::DwmWindowEffects(HWND window, DwmCalls calls)
    : window_(window), calls_(std::move(calls)) {}

bool DwmWindowEffects::setAcrylic(uint32_t argbTint) {
    if (FAILED(calls_.extendFrame(window_, kWholeWindow))) {
        takeBack();
        return false;
    }
    const AccentPolicy acrylic{kAccentAcrylicBlurBehind, kAccentDrawAllBorders,
                               accentColor(argbTint), 0};
    if (!calls_.setAccent(window_, acrylic)) {
        // Refused: the frame goes back too, so that the window is drawn plain, not see-through.
        takeBack();
        return false;
    }
    acrylic_ = true;
    tint_ = argbTint;
    return true;
}

bool DwmWindowEffects::disableEffect() {
    takeBack();
    return true;
}

void DwmWindowEffects::takeBack() {
    // Both results below are ignored, so this also clears up a half-applied effect. tint_ is kept,
    // since it records the last acrylic that was shown.
    acrylic_ = false;
    calls_.setAccent(window_, AccentPolicy{kAccentDisabled, 0, 0, 0});
    calls_.extendFrame(window_, kNoFrame);
}

void registerWindowEffects(engine::PluginRegistrarWindows* registrar, WindowEffectSink& sink) {
    struct Shown {
        std::optional<uint32_t> acrylic;  // the application's tint while its acrylic shows
        bool moving = false;
    };
    // Owned by both lambdas together, as it has to live on after this function returns.
    auto shown = std::make_shared<Shown>();
    engine::MethodChannel channel(registrar->messenger(), engine::kWindowEffectsChannel);
    channel.setMethodCallHandler([&sink, shown](const engine::MethodCall& call,
                                                std::unique_ptr<engine::MethodResult> result) {
        using Kind = engine::WindowEffectRequest::Kind;
        // Read as the application writes it (the same code encodes its requests).
        const std::optional<engine::WindowEffectRequest> request =
            engine::windowEffectRequestOf(call);
        if (!request) {
            if (call.method == "setAcrylic")
                result->error("BAD_ARGS", "setAcrylic takes the tint as a number");
            else
                result->notImplemented();
            return;
        }
        if (request->kind == Kind::disable) {
            shown->acrylic.reset();
            result->success(engine::EncodableValue(sink.disableEffect()));
            return;
        }
        const bool applied = sink.setAcrylic(request->argbTint);
        // A refused request also clears an earlier tint, so the next move finds nothing to pause.
        shown->acrylic = applied ? std::optional(request->argbTint) : std::nullopt;
        result->success(engine::EncodableValue(applied));
    });
    registrar->registerTopLevelWindowProcDelegate(
        [&sink, shown](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_ENTERSIZEMOVE && shown->acrylic && !shown->moving) {
                shown->moving = true;
                sink.disableEffect();
            } else if (message == WM_EXITSIZEMOVE && shown->moving) {
                shown->moving = false;
                // The tint is read again here: a disable that came during the move leaves nothing
                // to restore, and a refusal now forgets the tint.
                if (shown->acrylic && !sink.setAcrylic(*shown->acrylic)) shown->acrylic.reset();
            }
            return std::nullopt;
        });
}

}  // namespace corvanta::runner
