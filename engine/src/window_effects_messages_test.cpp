// The window-effect requests as the application sends them and the program reads them.
#include "corvanta_engine/window_effects_messages.h"

#include <gtest/gtest.h>

namespace corvanta::engine {
namespace {

// Sends each request through encoding, decoding and interpretation, and expects the same request
// at the end.
TEST(WindowEffectsMessages, RequestsGoThroughTheirBytesAndTintsKeepAllFourChannels) {
    using Kind = WindowEffectRequest::Kind;
    // The tints lie on both sides of the signed 32-bit limit: 0x7FFFFFFF is the last that fits,
    // while 0xFFFFFFFF must travel as 4294967295.
    for (const WindowEffectRequest& request :
         {WindowEffectRequest{Kind::acrylic, 0xCC222222u}, WindowEffectRequest{Kind::acrylic, 0},
          WindowEffectRequest{Kind::acrylic, 0x7FFFFFFFu},
          WindowEffectRequest{Kind::acrylic, 0xFFFFFFFFu}, WindowEffectRequest{Kind::disable, 0}}) {
        SCOPED_TRACE(request.argbTint);
        const std::vector<uint8_t> bytes = encodeWindowEffectRequest(request);
        const MethodCall call = StandardMethodCodec::decodeMethodCall(bytes.data(), bytes.size());
        EXPECT_EQ(call.method, request.kind == Kind::acrylic ? "setAcrylic" : "disable");
        EXPECT_EQ(windowEffectRequestOf(call), request);
    }
}

TEST(WindowEffectsMessages, TheProgramReadsEitherNumberWidthAndRefusesAnythingElse) {
    // As an int32, 0xCC222222 is -870178270; converting it back to unsigned wraps modulo 2^32 and
    // restores the tint. Text or null in place of a number gives no request, and neither does an
    // unknown method, but "disable" ignores whatever argument comes with it.
    const struct {
        MethodCall call;
        std::optional<WindowEffectRequest> read;
    } rows[] = {
        {{"setAcrylic", EncodableValue(int32_t(0xCC222222u))},
         WindowEffectRequest{WindowEffectRequest::Kind::acrylic, 0xCC222222u}},
        {{"setAcrylic", EncodableValue(int64_t(0x99F0F0F0))},
         WindowEffectRequest{WindowEffectRequest::Kind::acrylic, 0x99F0F0F0u}},
        {{"setAcrylic", EncodableValue("red")}, std::nullopt},
        {{"setAcrylic", EncodableValue()}, std::nullopt},
        {{"disable", EncodableValue(int32_t(5))}, WindowEffectRequest{}},
        {{"setMica", EncodableValue(int32_t(1))}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call.method);
        EXPECT_EQ(windowEffectRequestOf(row.call), row.read);
    }
}

}  // namespace
}  // namespace corvanta::engine
