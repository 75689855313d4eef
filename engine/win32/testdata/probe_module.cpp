// A stand-in application module for the engine's tests: answers on the channel "probe" with
// what it was started with and what it heard on "corvanta/system".
#include <windows.h>

#include "corvanta_engine/engine_win32.h"
#include "corvanta_engine/method_channel.h"

using namespace corvanta::engine;

namespace {
// Collects each "corvanta/system" message undecoded, so a test can compare the exact bytes.
EncodableList systemNotices;
}

// Sets both handlers and returns at once; questions are answered later from the callbacks.
// Arguments and view are therefore copied out of `host` first and captured by value. The C linkage
// keeps the exported name undecorated, so it can be looked up as written.
extern "C" __declspec(dllexport) int corvanta_app_main(AppHost* host) {
    EncodableList args;
    for (const auto& a : host->arguments()) args.emplace_back(a);
    const HWND view = host->view();
    host->messenger()->setMessageHandler(
        "corvanta/system", [](const uint8_t* message, size_t size, BinaryReply reply) {
            systemNotices.emplace_back(EncodableBytes(message, message + size));
            reply(nullptr, 0);
        });
    MethodChannel(host->messenger(), "probe")
        .setMethodCallHandler(
            [args, view](const MethodCall& call, std::unique_ptr<MethodResult> result) {
                if (call.method == "arguments") {
                    result->success(EncodableValue(args));
                } else if (call.method == "hasView") {
                    result->success(EncodableValue(IsWindow(view) != FALSE));
                } else if (call.method == "systemNotices") {
                    result->success(EncodableValue(systemNotices));
                } else {
                    result->notImplemented();
                }
            });
    // Differs from the engine's initial result of 0, which lets a test tell that the entry point
    // has run.
    return 7;
}
