/*
 * Turns the wide command line into UTF-8 strings in two steps: the shell's splitter cuts it into
 * pieces, then each piece after the first is converted on its own. A piece that cannot be
 * converted becomes an empty string and keeps its place in the list.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace corvanta::runner {

std::string toUtf8(const wchar_t* text) {
    if (!text) return {};
    const size_t length = std::wcslen(text);
    if (length == 0 || length > 0x7fffffff) return {};
    // The explicit length leaves the terminator out, so size is the exact byte count that the
    // second call has to return.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(length), nullptr,
                                         0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(size_t(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(length), utf8.data(), size,
                            nullptr, nullptr) != size)
        return {};
    return utf8;
}

std::vector<std::string> collectArguments(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    if (!commandLine) return arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(split[i]));
    // The splitter's one block holds the list and the texts.
    LocalFree(split);
    return arguments;
}

}  // namespace corvanta::runner
