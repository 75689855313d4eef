// The resources of the built program, read back from corvanta.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "win32_test_support.h"

using namespace corvanta::test;

namespace {

class ProgramResources : public ::testing::Test {
protected:
    // Mapped as data, so none of the program's code runs. A null handle would make FindResourceW
    // search the test program itself, so the tests that use it assert on it first.
    HMODULE exe = LoadLibraryExW((buildFolder() + L"\\corvanta.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    ~ProgramResources() override {
        if (exe) FreeLibrary(exe);
    }

    // The size comes from the resource and not from a terminator, so zero bytes inside binary data
    // survive. The returned copy stays valid after the library is freed.
    std::optional<std::string> resource(const wchar_t* type, const wchar_t* name) const {
        HRSRC found = FindResourceW(exe, name, type);
        if (!found) return std::nullopt;
        HGLOBAL loaded = LoadResource(exe, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data ? std::optional(std::string(data, SizeofResource(exe, found))) : std::nullopt;
    }

    std::wstring versionText(const std::wstring& name) const {
        const std::wstring path = buildFolder() + L"\\corvanta.exe";
        DWORD ignored = 0;
        std::vector<char> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
        if (block.empty() ||
            !GetFileVersionInfoW(path.c_str(), 0, DWORD(block.size()), block.data()))
            return {};
        wchar_t* text = nullptr;
        UINT length = 0;
        // 0409 is US English and 04b0 is code page 1200, Unicode. A string stored under another
        // pair is not found and gives empty text.
        if (!VerQueryValueW(block.data(), (L"\\StringFileInfo\\040904b0\\" + name).c_str(),
                            reinterpret_cast<void**>(&text), &length))
            return {};
        // The length counts the terminating null: "Corvanta" comes as 9 and gives 8 characters. A
        // length of 0 stays 0 instead of wrapping round.
        return std::wstring(text, length ? length - 1 : 0);
    }
};

}  // namespace

TEST_F(ProgramResources, ManifestAndUpdateKeyAreTheSourceFilesByteForByte) {
    ASSERT_TRUE(exe);
    EXPECT_EQ(resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)),
              readFile(testFolder() + L"\\expected\\corvanta.exe.manifest"));
    const auto key = resource(L"DSAPEM", L"DSAPUB");
    ASSERT_TRUE(key);
    EXPECT_EQ(key, readFile(testFolder() + L"\\expected\\update_public_key.pem"));
    // A backward search from position 0 can match only at the very start.
    EXPECT_EQ(key->rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
}

TEST_F(ProgramResources, IconGroup101HoldsOne256PixelImageOf32Bits) {
    ASSERT_TRUE(exe);
    const auto group = resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(101));
    ASSERT_TRUE(group);
    // A 6-byte header and one 14-byte entry.
    ASSERT_EQ(group->size(), 6u + 14u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(group->data());
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 1) << "an icon group";
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 1) << "one image";
    // Each side has a single byte, which cannot hold 256; 0 stands for it.
    EXPECT_EQ(bytes[6], 0) << "width 256";
    EXPECT_EQ(bytes[7], 0) << "height 256";
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 32) << "bits per pixel";
    // The entry ends with the id under which the image itself is stored.
    const int id = bytes[18] | bytes[19] << 8;
    const auto image = resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id));
    ASSERT_TRUE(image);
    BITMAPINFOHEADER header;
    std::memcpy(&header, image->data(), sizeof header);
    EXPECT_EQ(header.biWidth, 256);
    // The height counts the colour rows and the mask rows: 2 * 256.
    EXPECT_EQ(header.biHeight, 512);
    EXPECT_EQ(header.biBitCount, 32);
}

TEST_F(ProgramResources, VersionBlockNamesTheProductTheFileAndTheVersion) {
    EXPECT_EQ(versionText(L"ProductName"), L"Corvanta");
    EXPECT_EQ(versionText(L"OriginalFilename"), L"corvanta.exe");
    EXPECT_EQ(versionText(L"FileVersion"), widen(CORVANTA_APP_VERSION));
    EXPECT_EQ(versionText(L"ProductVersion"), widen(CORVANTA_APP_VERSION));
}
