/*
 * Checks the command text and the registry entries behind a link scheme by registering one under
 * the real HKEY_CURRENT_USER and reading it back. The tests share one key, so the writing test
 * deletes it before and after, and the rejecting test counts on it being absent.
 */
#include "url_scheme.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace corvanta::runner;

namespace {

constexpr wchar_t kTestKey[] = L"Software\\Classes\\corvanta-unit-test";

// Reads in two passes: the first call only asks for the size in bytes, the second fills a buffer
// of that size. A missing key or value gives nullopt, which keeps it distinct from an empty text.
std::optional<std::wstring> readText(const std::wstring& key, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The size includes the terminating null: an empty value reports 2 bytes, and 2 / 2 - 1 leaves
    // length 0.
    value.resize(bytes / sizeof(wchar_t) - 1);
    return value;
}

bool keyExists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

}  // namespace

TEST(UrlScheme, OpenCommandQuotesThePathAndTheLink) {
    EXPECT_EQ(openCommandFor(L"C:\\Program Files\\Corvanta\\corvanta.exe"),
              L"\"C:\\Program Files\\Corvanta\\corvanta.exe\" \"%1\"");
}

TEST(UrlScheme, WritesTheEntriesWithTheWholePath) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    // Longer than MAX_PATH: nothing is cut.
    const std::wstring path =
        L"C:\\Program Files\\" + std::wstring(300, L'\u00e4') + L"\\corvanta.exe";
    ASSERT_TRUE(registerUrlScheme("corvanta-unit-test", path));
    EXPECT_EQ(readText(kTestKey, L"URL Protocol"), L"");
    EXPECT_EQ(readText(std::wstring(kTestKey) + L"\\shell\\open\\command", nullptr),
              L"\"" + path + L"\" \"%1\"");
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
}

TEST(UrlScheme, NamesThatAreNoSchemeWriteNothing) {
    for (const char* scheme : {"..\\corvanta-unit-test", "corvanta-unit-test\\shell", "", "a b"}) {
        EXPECT_FALSE(registerUrlScheme(scheme, L"C:\\corvanta.exe")) << scheme;
    }
    EXPECT_FALSE(registerUrlScheme("corvanta-unit-test", L""));
    EXPECT_FALSE(keyExists(kTestKey));
    // Where the name starting with "..\" would end up if it were followed as a relative path.
    EXPECT_FALSE(keyExists(L"Software\\corvanta-unit-test"));
}
