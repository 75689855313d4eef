/*
 * Gives the Windows tests their helpers for waiting, text and hex conversion, files, temporary
 * folders and child processes. Both waitUntil and Process::wait dispatch this thread's messages
 * while they wait, so its windows and queued work keep moving. Cleanup follows scope: a TempFolder
 * removes its tree and a Process ends a child that still runs when they are destroyed. The file
 * helpers report failure through their return value.
 */
#include "win32_test_support.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace corvanta::test {

// Each pass empties the message queue before it tests the condition, so an effect of a message
// just handled is seen at once. The condition is tested before the deadline, so it gets at least
// one look even with a zero timeout.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Wakes for the next message, or looks again shortly for conditions outside the loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::wstring widen(const std::string& utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures. With an explicit length no terminator is counted and embedded
    // zeros survive; "ä" is two bytes in and one wide character out.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    return out;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// Writes the high half of each byte first: 0x3f becomes "3f".
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string hex(const std::string& bytes) {
    return hex(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Takes upper and lower case digits: "3F" gives 3 << 4 | 15, which is 63. Expects hex digits only,
// and a last digit without a partner is dropped.
std::vector<uint8_t> fromHex(const std::string& text) {
    const auto value = [](char c) {
        return c >= 'a' ? c - 'a' + 10 : (c >= 'A' ? c - 'A' + 10 : c - '0');
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(value(text[i]) << 4 | value(text[i + 1])));
    return out;
}

std::wstring testFolder() {
    // Large enough for the longest path Windows supports. The call returns the length without the
    // terminator, which trims the string to the real path.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

// The parent of the test folder: for tests in C:\b\tests this is C:\b.
std::wstring buildFolder() {
    const std::wstring tests = testFolder();
    return tests.substr(0, tests.find_last_of(L'\\'));
}

bool writeFile(const std::wstring& path, const std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A partial write counts as failure too.
    const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    return ok;
}

std::optional<std::string> readFile(const std::wstring& path) {
    // Sharing is fully open so that a file can be read while another process, such as a child
    // writing its output, still holds it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop. An empty file
    // thus gives an empty string, while one that cannot be opened gives no value.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

bool copyFile(const std::wstring& from, const std::wstring& to) {
    // FALSE means that an existing target is overwritten.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

namespace {

// Empties the folder depth first, because RemoveDirectoryW only removes an empty one.
void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // These entries name the folder itself and its parent; following them would leave the
            // tree being deleted.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses read-only files, so the attribute is cleared first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        // An open search handle can keep the folder from going away, so it is closed before the
        // removal below.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    static int counter = 0;
    for (;;) {
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one. A name that already exists makes the creation fail, and the next
        // number is tried.
        path_ = std::wstring(base) + L"corvanta-test-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

TempFolder::~TempFolder() {
    removeTree(path_);
}

// Wine's ntdll exports this function and the one from Windows does not. The library is loaded in
// every process, so a lookup without loading is enough.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Quotes an argument so that the usual Windows command-line parsing gives it back unchanged.
// Backslashes are special only in front of a quote, so a run of them is counted and written once
// the next character is known.
std::wstring quoteArgument(const std::wstring& argument) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Doubling the run keeps its backslashes literal and the extra one escapes the quote:
            // one backslash and a quote become three backslashes and a quote.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Starts the child at once with a merged environment and, when `outputFile` is given, both output
// streams in that file.
Process::Process(const std::wstring& program, const std::vector<std::wstring>& arguments,
                 const std::map<std::wstring, std::wstring>& environment,
                 const std::wstring& folder, const std::wstring& outputFile) {
    std::wstring commandLine = quoteArgument(program);
    for (const auto& argument : arguments) commandLine += L" " + quoteArgument(argument);

    // This process's variables, then the given ones in their place.
    std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)>
        variables([](const std::wstring& a, const std::wstring& b) {
            // Ignores case as Windows does for variable names, so a given "PATH" replaces an
            // inherited "Path". The map's order also gives the sorted block that Windows expects.
            return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
                   CSTR_LESS_THAN;
        });
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // The search skips the first character because Windows keeps hidden per-drive entries such
        // as "=C:=C:\dir", whose names begin with an equals sign.
        const auto equals = text.find(L'=', 1);
        if (equals != std::wstring::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& [name, value] : environment) {
        // An empty value removes the inherited variable instead of setting it to nothing.
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::wstring environmentBlock;
    for (const auto& [name, value] : variables) environmentBlock += name + L"=" + value + L'\0';
    // Each entry ends in its own zero, and one more marks the end of the block.
    environmentBlock.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!outputFile.empty()) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        output = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handles
    // are inherited only when there is an output file to pass on.
    const BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                        output != INVALID_HANDLE_VALUE, CREATE_UNICODE_ENVIRONMENT,
                                        environmentBlock.data(),
                                        folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // The child holds its own inherited copy, so this one is no longer needed whether or not the
    // start succeeded.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (created) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
    }
}

Process::~Process() {
    if (process_) {
        // A zero timeout only polls: no exit code means that the child still runs.
        if (!wait(std::chrono::milliseconds(0))) kill();
        CloseHandle(process_);
    }
}

// Gives the exit code once the child ends, and no value when there is no process, the time runs
// out or the wait fails.
std::optional<DWORD> Process::wait(std::chrono::milliseconds timeout) {
    if (!process_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Messages keep flowing meanwhile: the program may send to this thread's windows.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is clamped at zero, since a negative number cast to DWORD would become a
        // wait of weeks.
        const DWORD result = MsgWaitForMultipleObjects(
            1, &process_, FALSE, DWORD(std::max<long long>(0, left.count())), QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) break;
        // WAIT_OBJECT_0 + 1 says that messages are waiting; they are dispatched and the wait
        // resumes with the time that is left.
        if (result != WAIT_OBJECT_0 + 1) return std::nullopt;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void Process::kill() {
    if (process_) {
        TerminateProcess(process_, 255);
        // Termination is only requested by the call above, so this waits up to five seconds for
        // the child to be gone and its files released.
        WaitForSingleObject(process_, 5000);
    }
}

}  // namespace corvanta::test
