/*
 * Tests the Windows side at three levels: the text conversion directly, the icon reading against a
 * table of fake GDI functions, and the channel methods as encoded messages sent through an engine.
 * The fake keeps its switches and records in static members, because plain function pointers carry
 * no object; a test therefore resets it before setting a failure. The channel fixture returns raw
 * reply bytes, which the tests compare with encoded envelopes or decode first.
 */
#include "platform_windows.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>

#include "corvanta_engine/engine_win32.h"
#include "corvanta_engine/method_channel.h"
#include "ico_writer.h"
#include "tavix_windows/tavix_windows_plugin_c_api.h"
#include "win32_test_support.h"

using namespace corvanta::engine;
using namespace tavix_windows;
using corvanta::test::TempFolder;
using corvanta::test::waitUntil;
using corvanta::test::widen;

namespace {

// A GDI double that hands out fixed handles, fails where told and records each release.
struct FakeGdi {
    // Names in the order of release, so a comparison checks both completeness and order.
    static inline std::vector<std::string> released;
    static inline bool hasColour = true;
    static inline bool iconInfoFails = false;
    static inline bool screenFails = false;
    static inline bool memoryFails = false;
    // What getDIBits reports. Zero makes iconPixels return nothing, while a positive count lets it
    // keep the pixels.
    static inline int linesRead = 32;
    // Width and height at once: the fake bitmap is always square.
    static inline LONG side = 32;
    static inline std::vector<std::string> selected;
    // What the last getDIBits call asked for, kept for the test to compare.
    static inline UINT askedLines = 0;
    static inline LONG askedHeight = 0;

    // The handles are made-up numbers that are only compared and never reach Windows. They must be
    // distinct and non-null, since iconPixels takes null for a failure.
    static HICON icon() { return reinterpret_cast<HICON>(0x10); }
    static HBITMAP colour() { return reinterpret_cast<HBITMAP>(0x20); }
    static HBITMAP mask() { return reinterpret_cast<HBITMAP>(0x30); }
    static HDC screen() { return reinterpret_cast<HDC>(0x40); }
    static HDC memory() { return reinterpret_cast<HDC>(0x50); }
    static HGDIOBJ previous() { return reinterpret_cast<HGDIOBJ>(0x60); }

    // The switches outlive a test, so without this one case's failure would carry over into the
    // next.
    static void reset() {
        released.clear();
        selected.clear();
        hasColour = true;
        iconInfoFails = screenFails = memoryFails = false;
        linesRead = 32;
        side = 32;
    }

    static BOOL WINAPI getIconInfo(HICON, PICONINFO info) {
        // Leaves the caller's structure untouched. iconPixels zeroes it beforehand, so it finds no
        // bitmaps to delete and releases the icon alone.
        if (iconInfoFails) return FALSE;
        info->fIcon = TRUE;
        info->hbmColor = hasColour ? colour() : nullptr;
        // Set even without a colour bitmap, as for a monochrome icon: the mask still has to be
        // deleted by the caller.
        info->hbmMask = mask();
        return TRUE;
    }
    static HDC WINAPI getDC(HWND) { return screenFails ? nullptr : screen(); }
    static HDC WINAPI createCompatibleDC(HDC) { return memoryFails ? nullptr : memory(); }
    static int WINAPI getObject(HANDLE, int size, LPVOID out) {
        BITMAP bitmap{};
        bitmap.bmWidth = side;
        bitmap.bmHeight = side;
        bitmap.bmBitsPixel = 32;
        std::memcpy(out, &bitmap, sizeof bitmap);
        // iconPixels accepts the bitmap only if the returned size equals that of the structure it
        // passed.
        return size;
    }
    static HGDIOBJ WINAPI selectObject(HDC, HGDIOBJ object) {
        selected.push_back(object == colour() ? "colour" : "previous");
        // Gives back the object that was selected before, as the real call does. It has to be
        // non-null for the colour bitmap, or iconPixels would skip the step that restores the old
        // object.
        return object == colour() ? previous() : colour();
    }
    static int WINAPI getDIBits(HDC, HBITMAP, UINT start, UINT lines, LPVOID bits,
                                LPBITMAPINFO info, UINT usage) {
        // Folds three arguments into one number: a wrong start line or colour usage records 0, so
        // the check for 64 lines covers them as well.
        askedLines = start == 0 && usage == DIB_RGB_COLORS ? lines : 0;
        askedHeight = info->bmiHeader.biHeight;
        // Fills the colour half only, 4 * 32 * 32 = 4096 of 8192 bytes, so the test can see that
        // the other half stays as iconPixels prepared it.
        if (linesRead > 0) std::memset(bits, 0x7f, size_t(4) * side * side);
        return linesRead;
    }
    // The comma operator records the release first and then yields the return value.
    static BOOL WINAPI deleteDC(HDC) { return released.push_back("memory dc"), TRUE; }
    static int WINAPI releaseDC(HWND, HDC) { return released.push_back("screen dc"), 1; }
    static BOOL WINAPI deleteObject(HGDIOBJ object) {
        released.push_back(object == colour() ? "colour" : "mask");
        return TRUE;
    }
    static BOOL WINAPI destroyIcon(HICON) { return released.push_back("icon"), TRUE; }

    // Filled by position, so the order must follow the members of GdiCalls.
    static GdiCalls calls() {
        return {getIconInfo, getDC,    createCompatibleDC, getObject,    selectObject,
                getDIBits,   deleteDC, releaseDC,          deleteObject, destroyIcon};
    }
};

// The full order once everything was made: both device contexts go before the bitmaps, and the
// icon goes last.
const std::vector<std::string> kAllReleased{"memory dc", "screen dc", "colour", "mask", "icon"};

// The plug-in registered the way the program does it, reached over its channel.
class TavixChannel : public testing::Test {
protected:
    Engine engine{EngineProject(L"C:\\nowhere")};

    void SetUp() override {
        // The shell's icon lookup needs COM initialised on the calling thread; TearDown holds the
        // matching call.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        TavixWindowsPluginCApiRegisterWithRegistrar(
            engine.getRegistrarForPlugin("TavixWindowsPluginCApi"));
    }
    void TearDown() override { CoUninitialize(); }

    // Sends the encoded call past any channel object and returns the reply's bytes unchanged. An
    // empty vector is what an unimplemented method answers.
    std::vector<uint8_t> call(const std::string& method, const EncodableValue& args = {}) {
        std::vector<std::vector<uint8_t>> replies;
        const auto bytes = StandardMethodCodec::encodeMethodCall({method, args});
        engine.messenger()->send(
            "tavix_windows", bytes.data(), bytes.size(),
            [&](const uint8_t* data, size_t size) { replies.emplace_back(data, data + size); });
        EXPECT_TRUE(waitUntil([&] { return !replies.empty(); }));
        // The condition never holds, so this waits out the 20 ms and gives a surplus second reply
        // time to arrive before the count.
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(replies.size(), 1u) << "exactly one reply to " << method;
        return replies.empty() ? std::vector<uint8_t>{} : replies.front();
    }
};

}  // namespace

TEST(ToWide, OnlyWholeUtf8WithoutNulConverts) {
    struct Case {
        std::string utf8;
        std::optional<std::wstring> wide;
    };
    // Empty text must give an empty string, not none. The last case passes its length of 10
    // because a plain literal would end at the NUL and leave a valid "C:\a". The four-byte
    // character becomes two UTF-16 units on Windows.
    const Case cases[] = {
        {"", L""},
        {"C:\\Größe Ärger.pdf", L"C:\\Gr\u00f6\u00dfe \u00c4rger.pdf"},
        {"\xf0\x9f\x99\x82", L"\U0001F642"},
        {"abc\xff", std::nullopt},
        {"\xed\xa0\x80", std::nullopt},  // an encoded surrogate
        {"\xc0\xaf", std::nullopt},      // overlong '/'
        {std::string("C:\\a\0b.txt", 10), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(toWide(c.utf8), c.wide) << c.utf8;
}

TEST(IconPixels, ReadsTwiceTheHeightTopRowFirstAndReleasesEverythingInOrder) {
    FakeGdi::reset();
    const auto pixels = iconPixels(FakeGdi::icon(), FakeGdi::calls());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 32);
    EXPECT_EQ(pixels->height, 32);
    ASSERT_EQ(pixels->bgra.size(), 8u * 32 * 32);
    // Byte 4095 is the last of the colour half and 4096 the first of the mask half.
    EXPECT_EQ(pixels->bgra[4 * 32 * 32 - 1], 0x7f);
    EXPECT_EQ(pixels->bgra[4 * 32 * 32], 0) << "the mask half stays zero";
    EXPECT_EQ(FakeGdi::askedLines, 64u);
    EXPECT_EQ(FakeGdi::askedHeight, -64);
    // The colour bitmap is put into the memory context for reading and the earlier object put back
    // afterwards, before the context is deleted.
    EXPECT_EQ(FakeGdi::selected, (std::vector<std::string>{"colour", "previous"}));
    EXPECT_EQ(FakeGdi::released, kAllReleased);
}

// Each case lists just what had been made when the step failed. The icon is in every list, because
// iconPixels owns it from the call on. The last two cases fail after both contexts exist, so
// everything is released; a side of 4096 is over the limit of 256.
TEST(IconPixels, EveryFailureIsNoIconAndReleasesWhatWasMade) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> released;
    };
    const Case cases[] = {
        {"monochrome icon", [] { FakeGdi::hasColour = false; }, {"mask", "icon"}},
        {"no icon information", [] { FakeGdi::iconInfoFails = true; }, {"icon"}},
        {"no screen", [] { FakeGdi::screenFails = true; }, {"colour", "mask", "icon"}},
        {"no memory context",
         [] { FakeGdi::memoryFails = true; },
         {"screen dc", "colour", "mask", "icon"}},
        {"no line read", [] { FakeGdi::linesRead = 0; }, kAllReleased},
        {"bitmap too large", [] { FakeGdi::side = 4096; }, kAllReleased},
    };
    for (const auto& c : cases) {
        // Has to run before arrange, which sets only the one switch its case is about.
        FakeGdi::reset();
        c.arrange();
        EXPECT_FALSE(iconPixels(FakeGdi::icon(), FakeGdi::calls())) << c.name;
        EXPECT_EQ(FakeGdi::released, c.released) << c.name;
    }
}

// Each mask has 32 rows of 32 bits, so 4 bytes a row and 128 in all.
TEST(IconPixels, ARealMonochromeIconIsNoIcon) {
    // 1 bit a pixel, AND and XOR masks only: the system keeps no colour bitmap for it.
    std::vector<uint8_t> andMask(32 * 4, 0xff);
    std::vector<uint8_t> xorMask(32 * 4, 0x00);
    HICON monochrome =
        CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, andMask.data(), xorMask.data());
    ASSERT_TRUE(monochrome);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for its caller, so the two obtained for this look are deleted
    // here; iconPixels later gets its own.
    ASSERT_TRUE(GetIconInfo(monochrome, &info));
    const bool colourless = info.hbmColor == nullptr;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (!colourless) GTEST_SKIP() << "this system keeps a colour bitmap for monochrome icons";
    // Runs with the real GDI calls and takes the icon over, so it must not be destroyed again
    // afterwards.
    EXPECT_FALSE(iconPixels(monochrome));
}

// Compares the undecoded replies, so envelope and icon bytes must both agree. A size of 8254 means
// 1024 pixels: (8254 - 62) / 8.
TEST_F(TavixChannel, ShellIconIsOneIcoFileAndTheSameForNameAndExtension) {
    const auto byName = call("getIconForFileType", EncodableValue("Bericht 2024.pdf"));
    const auto byExtension = call("getIconForFileType", EncodableValue(".pdf"));
    const auto response = StandardMethodCodec::decodeEnvelope(byName.data(), byName.size());
    ASSERT_EQ(response.kind, MethodResponse::Kind::Success);
    const auto* bytes = response.value.getIf<EncodableBytes>();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 8254u);
    EXPECT_EQ(byName, byExtension);
}

TEST_F(TavixChannel, BadArgumentsAreTheIconErrorAndHiddenTrue) {
    const auto iconError = StandardMethodCodec::encodeErrorEnvelope(
        "ICON_ERROR", "Failed to retrieve the icon for the file type");
    const auto hidden = StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(true));
    // A number, no value at all, and a text with a NUL inside. The first two are not strings; the
    // third is, but toWide refuses it, so it is not looked up as "x.pdf". The length 10 keeps the
    // part behind the NUL.
    const EncodableValue badNames[] = {
        EncodableValue(int32_t(3)),
        EncodableValue(),
        EncodableValue(std::string("x.pdf\0.exe", 10)),
    };
    for (const auto& name : badNames) {
        EXPECT_EQ(call("getIconForFileType", name), iconError);
        EXPECT_EQ(call("isFileHidden", name), hidden);
    }
    // An unknown method name gets an empty reply rather than an error envelope.
    EXPECT_EQ(call("getIconForFile", EncodableValue(".pdf")), std::vector<uint8_t>{});
}

// Here the file attribute decides, for files and folders alike. A missing file has no readable
// attributes and so counts as hidden.
TEST_F(TavixChannel, HiddenFilesTable) {
    TempFolder folder;
    const auto make = [&](const std::wstring& name) {
        return corvanta::test::writeFile(folder.file(name), "x");
    };
    ASSERT_TRUE(make(L"plain.txt"));
    ASSERT_TRUE(make(L"Gr\u00f6\u00dfe \u00c4rger.txt"));
    ASSERT_TRUE(make(L"marked.txt"));
    SetFileAttributesW(folder.file(L"marked.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryW(folder.file(L"Versteckt").c_str(), nullptr);
    SetFileAttributesW(folder.file(L"Versteckt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryW(folder.file(L"Ordner").c_str(), nullptr);
    struct Case {
        std::wstring path;
        bool hidden;
    };
    // Cut to 32767 characters below, this name is too long for any file, so reading its attributes
    // fails and the answer is true.
    const std::wstring longPath = folder.path() + L"\\" + std::wstring(32767, L'a');
    const Case cases[] = {
        {folder.file(L"plain.txt"), false}, {folder.file(L"Gr\u00f6\u00dfe \u00c4rger.txt"), false},
        {folder.file(L"Ordner"), false},    {folder.file(L"marked.txt"), true},
        {folder.file(L"Versteckt"), true},  {folder.file(L"missing.txt"), true},
        {longPath.substr(0, 32767), true},
    };
    for (const auto& c : cases) {
        const auto reply = call("isFileHidden", EncodableValue(corvanta::test::narrow(c.path)));
        // The failure message shows at most 200 characters of the path, which keeps the long one
        // readable.
        EXPECT_EQ(reply, StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(c.hidden)))
            << corvanta::test::narrow(c.path.substr(0, 200));
    }
    SetFileAttributesW(folder.file(L"marked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(folder.file(L"Versteckt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The bare "Windows " is the answer when none of the version tests holds. Which name comes depends
// on the system the test runs on, so the text is also compared with a direct call.
TEST_F(TavixChannel, PlatformVersionNamesWindowsAndItsClass) {
    const auto reply = call("getPlatformVersion");
    const auto response = StandardMethodCodec::decodeEnvelope(reply.data(), reply.size());
    ASSERT_EQ(response.kind, MethodResponse::Kind::Success);
    const std::string text = *response.value.getIf<std::string>();
    EXPECT_TRUE(text == "Windows 10+" || text == "Windows 8" || text == "Windows 7" ||
                text == "Windows ")
        << text;
    EXPECT_EQ(text, platformVersion());
}
