/*
 * Tests the value format and the method-call format built on it, by round trips and with
 * hand-written bad bytes. The round trips compare decoded values with the originals, so they rest
 * on the codec's own equality operator. The rejection tests expect a CodecError for each broken
 * input, which also shows that the reader stops before the end of the buffer instead of running
 * past it.
 */
#include "corvanta_engine/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvanta::engine;

namespace {

// One or more samples of each kind, chosen at the edges: integer limits, infinity, empty text and
// lists, multi-byte UTF-8, and a map that mixes key kinds and holds a null.
std::vector<EncodableValue> sampleValues() {
    EncodableMap nested;
    nested[EncodableValue("k")] = EncodableValue(EncodableList{1, "x", false});
    nested[EncodableValue(int32_t(3))] = EncodableValue();
    return {
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(false),
        EncodableValue(int32_t(0)),
        EncodableValue(std::numeric_limits<int32_t>::min()),
        EncodableValue(std::numeric_limits<int64_t>::max()),
        EncodableValue(-0.5),
        EncodableValue(std::numeric_limits<double>::infinity()),
        EncodableValue(""),
        EncodableValue("Grüße, 世界 🙂"),
        EncodableValue(std::string(300, 'a')),  // a length needing two size bytes
        EncodableValue(EncodableBytes{0, 255, 7}),
        EncodableValue(EncodableList{}),
        EncodableValue(EncodableList{EncodableValue(EncodableList{EncodableValue()})}),
        EncodableValue(nested),
    };
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

}  // namespace

TEST(StandardMessageCodec, RoundTripsEveryKindOfValue) {
    for (const auto& value : sampleValues()) {
        auto encoded = StandardMessageCodec::encode(value);
        EXPECT_EQ(StandardMessageCodec::decode(encoded.data(), encoded.size()), value)
            << "index " << value.index();
    }
}

// The same number takes 5 bytes as an int32 and 9 as an int64, tag included, and decoding must
// give back the width that was sent, not the narrowest that fits.
TEST(StandardMessageCodec, KeepsIntegerWidthAndNaN) {
    auto small = StandardMessageCodec::encode(EncodableValue(int32_t(5)));
    auto wide = StandardMessageCodec::encode(EncodableValue(int64_t(5)));
    EXPECT_LT(small.size(), wide.size());
    auto back = StandardMessageCodec::decode(wide.data(), wide.size());
    EXPECT_TRUE(back.getIf<int64_t>());
    EXPECT_EQ(back.toInt(), 5);

    auto nan = StandardMessageCodec::encode(EncodableValue(std::nan("")));
    // NaN is unequal to itself, so it cannot be among the round-trip samples and is checked with
    // isnan.
    EXPECT_TRUE(std::isnan(*StandardMessageCodec::decode(nan.data(), nan.size()).getIf<double>()));
}

TEST(StandardMessageCodec, RejectsMalformedInputWithoutCrashing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> deep(200, 8);  // 200 nested one-element lists
    // Each level takes two bytes, the tag 8 and a count of 1, so the vector holds 100 nested
    // lists. The depth limit of 64 is passed while bytes are still left, so the error is not mere
    // truncation.
    for (size_t i = 1; i < deep.size(); i += 2) deep[i] = 1;
    // Each row is meant to reach a different check. The huge list claims 0xffffffff elements with
    // nothing behind them, the endless size has ten continuation bytes, 0x28 is no continuation
    // byte after 0xc3, and ed a0 80 decodes to the surrogate 0xd800.
    const Case cases[] = {
        {"empty", {}},
        {"unknown tag", bytes({42})},
        {"truncated int32", bytes({3, 1, 2})},
        {"truncated double", bytes({5, 0, 0, 0})},
        {"string longer than message", bytes({6, 10, 'a'})},
        {"huge list size", bytes({8, 0xff, 0xff, 0xff, 0xff, 0x0f})},
        {"endless size", bytes({7, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80})},
        {"invalid UTF-8", bytes({6, 2, 0xc3, 0x28})},
        {"surrogate in UTF-8", bytes({6, 3, 0xed, 0xa0, 0x80})},
        {"trailing bytes", bytes({0, 0})},
        {"map missing value", bytes({9, 1, 0})},
        {"nesting too deep", deep},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(StandardMessageCodec::decode(c.data.data(), c.data.size()), CodecError)
            << c.name;
    }
}

TEST(StandardMethodCodec, CallsAndEnvelopesRoundTrip) {
    MethodCall call{"isFileHidden", EncodableValue("/tmp/ä")};
    auto encoded = StandardMethodCodec::encodeMethodCall(call);
    auto decoded = StandardMethodCodec::decodeMethodCall(encoded.data(), encoded.size());
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);

    auto success = StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(true));
    auto response = StandardMethodCodec::decodeEnvelope(success.data(), success.size());
    EXPECT_EQ(response.kind, MethodResponse::Kind::Success);
    EXPECT_EQ(response.value, EncodableValue(true));

    auto error = StandardMethodCodec::encodeErrorEnvelope("ICON_ERROR", "no icon",
                                                          EncodableValue(int32_t(2)));
    response = StandardMethodCodec::decodeEnvelope(error.data(), error.size());
    EXPECT_EQ(response.kind, MethodResponse::Kind::Error);
    EXPECT_EQ(response.error.code, "ICON_ERROR");
    EXPECT_EQ(response.error.message, "no icon");
    EXPECT_EQ(response.error.details, EncodableValue(int32_t(2)));

    // A null pointer is fine with size 0, because the function returns before it reads anything.
    response = StandardMethodCodec::decodeEnvelope(nullptr, 0);
    EXPECT_EQ(response.kind, MethodResponse::Kind::NotImplemented);
}

TEST(StandardMethodCodec, RejectsMalformedCallsAndEnvelopes) {
    auto notString = StandardMessageCodec::encode(EncodableValue(int32_t(1)));
    // A valid null argument follows the integer, so the name's type is the only thing wrong.
    notString.push_back(0);
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(notString.data(), notString.size()),
                 CodecError);
    // The name is complete but the message ends there, so reading the arguments fails.
    auto onlyName = StandardMessageCodec::encode(EncodableValue("m"));
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(onlyName.data(), onlyName.size()),
                 CodecError);
    auto badEnvelope = bytes({9, 0});
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(badEnvelope.data(), badEnvelope.size()),
                 CodecError);
    // An error envelope with the int32 1 as code, then null for message and details. All three
    // values can be read, so it is the check on the code's type that throws.
    auto errorWithIntCode = bytes({1, 3, 1, 0, 0, 0, 0, 0});
    EXPECT_THROW(
        StandardMethodCodec::decodeEnvelope(errorWithIntCode.data(), errorWithIntCode.size()),
        CodecError);
}
