// A stand-in application module for the program's tests, loaded as data\app.so. It writes what
// it sees to the file named by CORVANTA_TEST_LOG, one line each:
//   class/title/visible/rect/classicon   the main window when the entry point runs
//   arg HEX                               each start argument, as UTF-8 bytes
//   reply N HEX                           the raw reply to the N-th call of CORVANTA_TEST_CALLS
//   link HEX                              each link a later start hands over
//   system HEX                            each notice on "corvanta/system"
//   started, done                         the loop runs; every call has its reply
// CORVANTA_TEST_CALLS holds calls, one a line, as channel TAB method TAB kind TAB value (kind n:
// none, s: text, x: text as hex bytes, i: 32-bit number; w: a window-effect request of the
// method "setAcrylic" or "disable" with its ARGB tint in hex, sent as the application's facade
// encodes it). CORVANTA_TEST_WINDOW shows the window
// normal (default), minimized, maximized or leaves it hidden; CORVANTA_TEST_CLOSE=1 closes it
// once done; CORVANTA_TEST_HANG=1 stops the message loop for a minute.
#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corvanta_engine/engine_win32.h"
#include "corvanta_engine/standard_codec.h"
#include "corvanta_engine/window_effects_messages.h"
#include "win32_test_support.h"

using namespace corvanta::engine;

namespace {

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

std::string hex(const uint8_t* data, size_t size) {
    return corvanta::test::hex(std::vector<uint8_t>(data, data + size));
}

void log(const std::string& line) {
    const std::wstring path = variable(L"CORVANTA_TEST_LOG");
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

EncodableValue argumentOf(const std::string& kind, const std::string& value) {
    if (kind == "s") return EncodableValue(value);
    if (kind == "x") {
        const auto bytes = corvanta::test::fromHex(value);
        return EncodableValue(std::string(bytes.begin(), bytes.end()));
    }
    if (kind == "i") return EncodableValue(int32_t(std::stoi(value)));
    return EncodableValue();
}

struct Run {
    HWND window = nullptr;
    size_t calls = 0;
    size_t replies = 0;
    bool closeWhenDone = false;

    void finishIfDone() {
        if (replies < calls) return;
        log("done");
        if (closeWhenDone) PostMessageW(window, WM_CLOSE, 0, 0);
    }
};

}  // namespace

extern "C" __declspec(dllexport) int corvanta_app_main(AppHost* host) {
    auto run = std::make_shared<Run>();
    run->window = GetAncestor(host->view(), GA_ROOT);
    run->closeWhenDone = variable(L"CORVANTA_TEST_CLOSE") == L"1";

    wchar_t className[256] = {};
    GetClassNameW(run->window, className, 256);
    wchar_t title[256] = {};
    GetWindowTextW(run->window, title, 256);
    RECT frame{};
    GetWindowRect(run->window, &frame);
    const auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(run->window, GCLP_HICON));
    log("class " + corvanta::test::narrow(className));
    log("title " + corvanta::test::narrow(title));
    log("visible " + std::to_string(IsWindowVisible(run->window) ? 1 : 0));
    log("rect " + std::to_string(frame.left) + " " + std::to_string(frame.top) + " " +
        std::to_string(frame.right) + " " + std::to_string(frame.bottom));
    log("classicon " + std::to_string(classIcon && classIcon == LoadIconW(GetModuleHandleW(nullptr),
                                                                          MAKEINTRESOURCEW(101))
                                          ? 1
                                          : 0));
    for (const auto& argument : host->arguments()) log("arg " + corvanta::test::hex(argument));

    BinaryMessenger* messenger = host->messenger();
    messenger->setMessageHandler(
        "protocol_handler", [](const uint8_t* message, size_t size, BinaryReply reply) {
            try {
                const auto call = StandardMethodCodec::decodeMethodCall(message, size);
                if (const auto* link = call.arguments.getIf<std::string>())
                    log("link " + corvanta::test::hex(*link));
            } catch (const CodecError&) {
            }
            const auto ok = StandardMethodCodec::encodeSuccessEnvelope();
            reply(ok.data(), ok.size());
        });
    messenger->setMessageHandler("corvanta/system",
                                 [](const uint8_t* message, size_t size, BinaryReply reply) {
                                     log("system " + hex(message, size));
                                     reply(nullptr, 0);
                                 });

    const std::vector<std::string> calls =
        split(corvanta::test::narrow(variable(L"CORVANTA_TEST_CALLS")), '\n');
    run->calls = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        auto fields = split(calls[i], '\t');
        fields.resize(4);
        const auto bytes =
            fields[2] == "w"
                ? encodeWindowEffectRequest(
                      {fields[1] == "setAcrylic" ? WindowEffectRequest::Kind::acrylic
                                                 : WindowEffectRequest::Kind::disable,
                       fields[3].empty() ? 0u : uint32_t(std::stoul(fields[3], nullptr, 16))})
                : StandardMethodCodec::encodeMethodCall(
                      {fields[1], argumentOf(fields[2], fields[3])});
        messenger->send(fields[0], bytes.data(), bytes.size(),
                        [run, i](const uint8_t* data, size_t size) {
                            log("reply " + std::to_string(i) + " " + hex(data, size));
                            ++run->replies;
                            run->finishIfDone();
                        });
    }

    const std::wstring state = variable(L"CORVANTA_TEST_WINDOW");
    if (state == L"minimized") {
        ShowWindow(run->window, SW_SHOWMINIMIZED);
    } else if (state == L"maximized") {
        ShowWindow(run->window, SW_SHOWMAXIMIZED);
    } else if (state != L"hidden") {
        ShowWindow(run->window, SW_SHOW);
    }
    log("started");
    if (calls.empty()) run->finishIfDone();

    if (variable(L"CORVANTA_TEST_HANG") == L"1") {
        // A hung application: the loop does not turn for a minute.
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, 60000);
        CloseHandle(never);
    }
    return 0;
}
