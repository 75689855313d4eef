#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::test {

// Turns this thread's message loop until `condition` holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
std::string hex(const std::vector<uint8_t>& bytes);
std::string hex(const std::string& bytes);
std::vector<uint8_t> fromHex(const std::string& text);

// The folder of the running test program, and the build folder above it.
std::wstring testFolder();
std::wstring buildFolder();

bool writeFile(const std::wstring& path, const std::string& content);
std::optional<std::string> readFile(const std::wstring& path);
bool copyFile(const std::wstring& from, const std::wstring& to);

// A new folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// True when the tests run under wine rather than on Windows.
bool underWine();

// A started program. Its environment is this process's with `environment` set on top (an empty
// value removes the variable); its standard output goes to `outputFile` when one is named.
class Process {
public:
    Process(const std::wstring& program, const std::vector<std::wstring>& arguments,
            const std::map<std::wstring, std::wstring>& environment = {},
            const std::wstring& folder = {}, const std::wstring& outputFile = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    // The exit code once it ended within `timeout`; none while it still runs.
    std::optional<DWORD> wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void kill();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// A command line argument quoted by the rules the shell's splitter reads.
std::wstring quoteArgument(const std::wstring& argument);

}  // namespace corvanta::test
