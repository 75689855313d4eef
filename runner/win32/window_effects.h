#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <uxtheme.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "corvanta_engine/plugin_registrar_windows.h"

namespace corvanta::runner {

// The window effect behind the main window's content as the application's pages ask for it:
// the acrylic backdrop, tinted with the page background, or none. The runner's own sink: the
// application module's needs Qt, which the Windows host does not have.
class WindowEffectSink {
public:
    virtual ~WindowEffectSink() = default;
    // True when the window shows the effect; false when the system refused it, and the window
    // then stays plain.
    virtual bool setAcrylic(uint32_t argbTint) = 0;
    virtual bool disableEffect() = 0;
};

// The accent of a window's composition: its state (0 none, 4 acrylic blur behind), flags and
// the tint laid over the blur, in ABGR.
struct AccentPolicy {
    int state = 0;
    int flags = 0;
    uint32_t gradientColor = 0;
    int animationId = 0;
    bool operator==(const AccentPolicy&) const = default;
};
inline constexpr int kAccentDisabled = 0;
inline constexpr int kAccentAcrylicBlurBehind = 4;
// Draws the tint over the whole blur.
inline constexpr int kAccentDrawAllBorders = 2;

// What the effect asks of the desktop window manager; tests put in their own.
struct DwmCalls {
    // The frame reaching into the client area: -1 on every side lets the backdrop show through
    // the whole window, 0 takes it back.
    std::function<HRESULT(HWND, const MARGINS&)> extendFrame;
    // The window's accent; false when the system refuses it or lacks the call (before
    // Windows 10).
    std::function<bool(HWND, const AccentPolicy&)> setAccent;
};
DwmCalls systemDwmCalls();

// An ARGB colour in the ABGR order of the accent.
uint32_t accentColor(uint32_t argb);

class DwmWindowEffects : public WindowEffectSink {
public:
    explicit DwmWindowEffects(HWND window, DwmCalls calls = systemDwmCalls());
    bool setAcrylic(uint32_t argbTint) override;
    bool disableEffect() override;
    bool acrylic() const { return acrylic_; }
    // The tint of the last acrylic the window showed.
    std::optional<uint32_t> lastTint() const { return tint_; }

private:
    void takeBack();
    HWND window_;
    DwmCalls calls_;
    bool acrylic_ = false;
    std::optional<uint32_t> tint_;
};

// The application's channel "window_effects": "setAcrylic" with the tint (ARGB, as a number)
// and "disable", each answered true when applied and false when refused. While the user moves
// or sizes the window its acrylic is off (it stutters on some systems): one request to disable
// when the move starts, one for acrylic with the application's tint when it has ended.
void registerWindowEffects(engine::PluginRegistrarWindows* registrar, WindowEffectSink& sink);

}  // namespace corvanta::runner
