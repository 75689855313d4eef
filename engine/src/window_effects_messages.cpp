#include "corvanta_engine/window_effects_messages.h"

namespace corvanta::engine {

MethodCall windowEffectsCall(const WindowEffectRequest& request) {
    if (request.kind == WindowEffectRequest::Kind::disable) return {"disable", EncodableValue()};
    // A colour with an alpha of 0x80 or more does not fit a signed 32-bit number.
    return {"setAcrylic", EncodableValue(int64_t(request.argbTint))};
}

std::vector<uint8_t> encodeWindowEffectRequest(const WindowEffectRequest& request) {
    return StandardMethodCodec::encodeMethodCall(windowEffectsCall(request));
}

std::optional<WindowEffectRequest> windowEffectRequestOf(const MethodCall& call) {
    if (call.method == "disable") return WindowEffectRequest{};
    if (call.method != "setAcrylic") return std::nullopt;
    const std::optional<int64_t> tint = call.arguments.toInt();
    if (!tint) return std::nullopt;
    return WindowEffectRequest{WindowEffectRequest::Kind::acrylic, uint32_t(*tint)};
}

}  // namespace corvanta::engine
