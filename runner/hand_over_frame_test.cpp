/*
 * The tests compare encoded frames byte for byte with ones built by hand, send arguments there and
 * back, and feed the decoder broken frames. The helpers build those frames without the encoder, so
 * a mistake made alike in encoding and decoding would still show.
 */
#include "hand_over_frame.h"

#include <gtest/gtest.h>

using namespace corvanta::runner;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

// The announced length is independent of the body, so a frame can lie about it: 10 with the body
// 8, 0 gives 10, 0, 0, 0, 8, 0.
std::vector<uint8_t> withHead(uint32_t announced, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    out.reserve(4 + body.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(announced >> (8 * i)));
    for (uint8_t b : body) out.push_back(b);
    return out;
}

}  // namespace

TEST(HandOverFrame, EncodesTheLengthAndTheListOfUtf8Arguments) {
    const auto frame = encodeHandOverFrame({"corvanta://sp/?ä", ""});
    // List tag, two items; string tag, 17 bytes; string tag, 0 bytes.
    std::vector<uint8_t> body = bytes({8, 2, 6, 17});
    // The link has 16 characters but 17 bytes, as the ä takes two in UTF-8.
    for (char c : std::string("corvanta://sp/?ä")) body.push_back(uint8_t(c));
    body.insert(body.end(), {6, 0});
    EXPECT_EQ(frame, withHead(uint32_t(body.size()), body));
    EXPECT_EQ(decodeHandOverFrame(frame.data(), frame.size()),
              (std::vector<std::string>{"corvanta://sp/?ä", ""}));
    const auto empty = encodeHandOverFrame({});
    // No arguments still make a body of two bytes, the list tag and a count of 0, so the length is
    // 2.
    EXPECT_EQ(empty, bytes({2, 0, 0, 0, 8, 0}));
    EXPECT_EQ(decodeHandOverFrame(empty.data(), empty.size()), std::vector<std::string>{});
}

TEST(HandOverFrame, LongArgumentsRoundTrip) {
    // Far more than 255 bytes, so the text's size cannot fit the single byte that short texts use.
    const std::string link = "corvanta://smartupload?C:/" + std::string(32000, 'x') + "ü.pdf";
    const auto frame = encodeHandOverFrame({link});
    EXPECT_EQ(decodeHandOverFrame(frame.data(), frame.size()), std::vector<std::string>{link});
}

TEST(HandOverFrame, RejectsFramesThatAreNotExactlyOneListOfTexts) {
    const auto good = encodeHandOverFrame({"a"});
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    auto trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> overLong = withHead(kMaxHandOverBody + 1, {});
    // Fills the body up to the announced length, so that the frame is over the limit without also
    // having a length mismatch.
    overLong.resize(4 + kMaxHandOverBody + 1, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // The first six cases fail on the size checks. The last four announce their true length, so
    // they reach the codec and fail on what the body holds.
    const Case cases[] = {
        {"empty", {}},
        {"head only part", bytes({1, 0})},
        {"truncated body", truncated},
        {"byte after the body", trailing},
        {"announced length longer than the data", withHead(10, bytes({8, 0}))},
        {"over-long body", overLong},
        {"not a list", withHead(3, bytes({6, 1, 'a'}))},
        {"list of a number", withHead(7, bytes({8, 1, 3, 1, 0, 0, 0}))},
        {"non-UTF-8 text", withHead(5, bytes({8, 1, 6, 1, 0xff}))},
        {"unknown type tag", withHead(3, bytes({8, 1, 42}))},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeHandOverFrame(c.data.data(), c.data.size())) << c.name;
    }
    // The size alone would pass for a whole frame, so the null pointer has to be caught before the
    // head is read.
    EXPECT_FALSE(decodeHandOverFrame(nullptr, 6));
}
