/*
 * Ties a URL scheme to a program for the current user, so that opening such a link starts it. The
 * scheme key is written first and the command key is then opened beneath it; a failure part-way
 * returns false and leaves what was already written in place.
 */
#include "url_scheme.h"

#include <windows.h>

#include "protocol_handler_host.h"

namespace corvanta::runner {
namespace {

bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    // REG_SZ data counts its terminating null in bytes, so an empty value is stored as 2 bytes,
    // not 0.
    const DWORD bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

// A key opened for writing that closes itself.
struct Key {
    HKEY value = nullptr;
    Key(HKEY parent, const std::wstring& path) {
        if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &value,
                            nullptr) != ERROR_SUCCESS)
            value = nullptr;
    }
    ~Key() {
        if (value) RegCloseKey(value);
    }
};

}  // namespace

std::wstring openCommandFor(const std::wstring& executablePath) {
    return L"\"" + executablePath + L"\" \"%1\"";
}

bool registerUrlScheme(const std::string& scheme, const std::wstring& executablePath) {
    if (!isValidUrlScheme(scheme) || executablePath.empty()) return false;
    // The scheme name is ASCII, checked above.
    const std::wstring name(scheme.begin(), scheme.end());
    Key classes(HKEY_CURRENT_USER, L"Software\\Classes\\" + name);
    if (!classes.value || !setText(classes.value, L"URL Protocol", L"")) return false;
    Key command(classes.value, L"shell\\open\\command");
    // A null name writes the key's default value, which is where the shell reads the command.
    return command.value && setText(command.value, nullptr, openCommandFor(executablePath));
}

}  // namespace corvanta::runner
