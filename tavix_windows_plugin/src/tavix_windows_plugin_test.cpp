/*
 * Checks the icon file layout byte by byte and the plug-in's methods over its channel, on a system
 * with POSIX file permissions. The layout tests call the writer directly and need no engine. The
 * others share a fixture that registers the plug-in through its C entry point, sends a call and
 * waits for its single reply.
 */
#include "tavix_windows_plugin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "corvanta_engine/engine.h"
#include "ico_writer.h"
#include "support/test_support.h"
#include "tavix_windows/tavix_windows_plugin_c_api.h"

using namespace corvanta::engine;
using corvanta::test::waitUntil;

namespace {

// Copies the bytes because the offsets need not be aligned: the image size sits at 14. The value
// comes out in the machine's byte order, so the expected numbers hold on a little-endian one.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Puts the low byte first whatever the machine's byte order: bytes 32, 0 give 32.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The plug-in registered the way the program does it, reached over its channel.
class TavixChannel : public testing::Test {
protected:
    // Must stay above the channel: members are built in declaration order, and the channel takes
    // the engine's messenger.
    Engine engine{EngineProject("data")};
    MethodChannel channel{engine.messenger(), "tavix_windows"};

    void SetUp() override {
        TavixWindowsPluginCApiRegisterWithRegistrar(
            engine.getRegistrarForPlugin("TavixWindowsPlugin"));
    }

    MethodResponse call(const std::string& method, const EncodableValue& args = {}) {
        std::vector<MethodResponse> replies;
        channel.invokeMethod(method, args, [&](const MethodResponse& r) { replies.push_back(r); });
        EXPECT_TRUE(waitUntil([&] { return !replies.empty(); }));
        // Lets a surplus second reply come in before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(replies.size(), 1u) << "exactly one reply";
        return replies.empty() ? MethodResponse{} : replies.front();
    }
};

}  // namespace

// The size adds up as 6 bytes of file header, 16 of directory entry, 40 of bitmap header and 8 *
// 32 * 32 = 8192 of pixels and mask: 8254. The entry's image size leaves out the first 22 bytes:
// 8232.
TEST(IcoLayout, DefaultLargeIconHasTheExpectedBytes) {
    std::vector<uint8_t> pixels(32 * 32 * 4);
    // Values run from 1 to 251 and are never 0, so colour bytes cannot pass for the zeroed mask;
    // the period does not divide the 128-byte row, so a shifted row shows up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 251 + 1);
    auto ico = tavix_windows::buildIcoBytes(32, 32, pixels.data());

    ASSERT_EQ(ico.size(), 8254u);
    EXPECT_EQ(u16(ico, 0), 0);
    EXPECT_EQ(u16(ico, 2), 1);
    EXPECT_EQ(u16(ico, 4), 1);
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 192);  // low byte of -64, not the height
    EXPECT_EQ(ico[8], 0);
    EXPECT_EQ(ico[9], 0);
    EXPECT_EQ(u16(ico, 10), 1);
    EXPECT_EQ(u16(ico, 12), 32);
    EXPECT_EQ(u32(ico, 14), 8232u);
    EXPECT_EQ(u32(ico, 18), 22u);
    EXPECT_EQ(u32(ico, 22), 40u);
    EXPECT_EQ(int32_t(u32(ico, 26)), 32);
    EXPECT_EQ(int32_t(u32(ico, 30)), -64);
    EXPECT_EQ(u16(ico, 34), 1);
    EXPECT_EQ(u16(ico, 36), 32);
    // The six bitmap header fields from the compression on, at 38, 42 and so forth up to 58.
    for (size_t at = 38; at < 62; at += 4) EXPECT_EQ(u32(ico, at), 0u) << at;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), ico.begin() + 62));
    // The input holds the 4096 colour bytes only; the 4096 zeros behind them come from the writer.
    EXPECT_TRUE(std::all_of(ico.begin() + 62 + 4096, ico.end(), [](uint8_t b) { return b == 0; }));
}

// The entry has one byte per side: 256 becomes 0, and the doubled negative height -32 becomes 224.
TEST(IcoLayout, WidthAndHeightBytesWrapAt256) {
    std::vector<uint8_t> pixels(256 * 16 * 4, 1);
    auto ico = tavix_windows::buildIcoBytes(256, 16, pixels.data());
    EXPECT_EQ(ico.size(), 62u + 8 * 256 * 16);
    EXPECT_EQ(ico[6], 0);
    EXPECT_EQ(ico[7], uint8_t(-32));
}

TEST_F(TavixChannel, PlatformVersionAndUnknownMethods) {
    auto r = call("getPlatformVersion");
    ASSERT_EQ(r.kind, MethodResponse::Kind::Success);
    EXPECT_FALSE(r.value.getIf<std::string>()->empty());
    EXPECT_EQ(call("GetPlatformVersion").kind, MethodResponse::Kind::NotImplemented);
    EXPECT_EQ(call("somethingElse", EncodableValue("x")).kind,
              MethodResponse::Kind::NotImplemented);
}

// Equal replies for a full name and a bare extension show that the rest of the name has no
// influence. The size 8254 fits 32 by 32 pixels: 62 + 8 * 1024.
TEST_F(TavixChannel, IconForFileTypeIsOneIcoFileAndTheSameForNameAndExtension) {
    auto byName = call("getIconForFileType", EncodableValue("Bericht 2024.pdf"));
    auto byExtension = call("getIconForFileType", EncodableValue(".pdf"));
    ASSERT_EQ(byName.kind, MethodResponse::Kind::Success) << byName.error.message;
    const auto* bytes = byName.value.getIf<EncodableBytes>();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 8254u);
    EXPECT_EQ(u16(*bytes, 2), 1);
    EXPECT_EQ(byName.value, byExtension.value);

    auto notText = call("getIconForFileType", EncodableValue(int32_t(3)));
    EXPECT_EQ(notText.kind, MethodResponse::Kind::Error);
    EXPECT_EQ(notText.error.code, "ICON_ERROR");
    EXPECT_EQ(notText.error.message, "Failed to retrieve the icon for the file type");
}

TEST_F(TavixChannel, IsFileHiddenTable) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(".versteckt");
    QDir(dir.path()).mkpath("Übersicht Ärger");
    corvanta::test::writeFile(dir.filePath("Übersicht Ärger/Größe.txt"), "x");
    corvanta::test::writeFile(dir.filePath(".hidden.txt"), "x");
    corvanta::test::writeFile(dir.filePath("plain.txt"), "x");
    QDir(dir.path()).mkpath("locked/inner");
    corvanta::test::writeFile(dir.filePath("locked/inner/file.txt"), "x");
    // Without any permission on the folder the file inside cannot be looked up, and what cannot be
    // read counts as hidden. This comes after the file is written, which would otherwise fail too.
    QFile::setPermissions(dir.filePath("locked"), QFile::Permissions());

    struct Case {
        QString path;
        bool hidden;
    };
    const bool root = ::geteuid() == 0;  // root reads through missing permissions
    const Case cases[] = {
        {dir.filePath("does-not-exist"), true},
        {dir.filePath(".versteckt"), true},
        {dir.filePath(".hidden.txt"), true},
        {dir.filePath("plain.txt"), false},
        {dir.filePath("Übersicht Ärger"), false},
        {dir.filePath("Übersicht Ärger/Größe.txt"), false},
        {dir.filePath("locked/inner/file.txt"), !root},
        {QString(), true},
    };
    for (const auto& c : cases) {
        auto r = call("isFileHidden", EncodableValue(c.path.toStdString()));
        ASSERT_EQ(r.kind, MethodResponse::Kind::Success);
        EXPECT_EQ(*r.value.getIf<bool>(), c.hidden) << c.path.toStdString();
    }
    EXPECT_EQ(*call("isFileHidden", EncodableValue(true)).value.getIf<bool>(), true);
    // Given back so that the temporary folder can delete what is inside.
    QFile::setPermissions(dir.filePath("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
