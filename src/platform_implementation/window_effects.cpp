/*
 * Encodes each window effect request and sends it on the window effects channel, with no reply
 * handler.
 */
#include "platform_implementation/window_effects.h"

#include "corvanta_engine/window_effects_messages.h"

namespace corvanta {

namespace {
void send(engine::BinaryMessenger& messenger, const engine::WindowEffectRequest& request) {
    const std::vector<uint8_t> bytes = engine::encodeWindowEffectRequest(request);
    messenger.send(engine::kWindowEffectsChannel, bytes.data(), bytes.size(), nullptr);
}
}  // namespace

void WindowEffectsDefault::disableEffect() {
    // The 0 fills the place of the tint, which this request does not need.
    send(messenger_, {engine::WindowEffectRequest::Kind::disable, 0});
}

// Alpha is the top byte: red at alpha 128 is sent as 0x80FF0000.
void WindowEffectsDefault::setAcrylic(const QColor& tint) {
    // ARGB, as the program reads the tint.
    send(messenger_, {engine::WindowEffectRequest::Kind::acrylic, uint32_t(tint.rgba())});
}

}  // namespace corvanta
