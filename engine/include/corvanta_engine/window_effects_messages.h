#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvanta_engine/standard_codec.h"

namespace corvanta::engine {

// The channel on which the application asks the program for the window's backdrop.
inline constexpr char kWindowEffectsChannel[] = "window_effects";

// One request of the application: the acrylic backdrop tinted with an ARGB colour, or none.
struct WindowEffectRequest {
    enum class Kind { acrylic, disable };
    Kind kind = Kind::disable;
    uint32_t argbTint = 0;
    bool operator==(const WindowEffectRequest&) const = default;
};

// The call of a request: "setAcrylic" with the tint as a number, "disable" without arguments.
MethodCall windowEffectsCall(const WindowEffectRequest& request);
// The bytes the application sends for a request; the program's tests send the same.
std::vector<uint8_t> encodeWindowEffectRequest(const WindowEffectRequest& request);
// The request a call carries; none for another method or a tint that is not a number.
std::optional<WindowEffectRequest> windowEffectRequestOf(const MethodCall& call);

}  // namespace corvanta::engine
