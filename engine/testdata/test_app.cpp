// A stand-in application module for the engine's tests: answers on the channel "test_app"
// with the arguments it was started with.
#include <QWidget>

#include "corvanta_engine/engine.h"
#include "corvanta_engine/method_channel.h"

using namespace corvanta::engine;

extern "C" __attribute__((visibility("default"))) int corvanta_app_main(AppHost* host) {
    MethodChannel channel(host->messenger(), "test_app");
    EncodableList args;
    for (const auto& a : host->arguments()) args.emplace_back(a);
    const bool hasView = host->view() != nullptr;
    channel.setMethodCallHandler(
        [args, hasView](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            if (call.method == "arguments") {
                result->success(EncodableValue(args));
            } else if (call.method == "hasView") {
                result->success(EncodableValue(hasView));
            } else {
                result->notImplemented();
            }
        });
    return 7;
}
