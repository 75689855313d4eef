/*
 * Wraps the reply callback of a method channel in an awaiter, so that a coroutine can co_await the
 * plug-in's answer. A null messenger, a reply that is not a Success or a value that is not a bool
 * ends in std::runtime_error, which reaches the caller when the task is awaited.
 */
#include "features/storage/repositories/hidden_file_check.h"

#include <coroutine>
#include <stdexcept>

#include "corvanta_engine/method_channel.h"

namespace corvanta {
namespace {

struct ChannelCall {
    engine::BinaryMessenger* messenger;
    std::string path;
    engine::MethodResponse response;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        engine::MethodChannel(messenger, "tavix_windows")
            .invokeMethod("isFileHidden", engine::EncodableValue(path),
                          [this, handle](const engine::MethodResponse& r) {
                              response = r;
                              // The reply has to be stored before this call: resuming runs
                              // await_resume(), which moves it out, and may go on to destroy this
                              // object.
                              handle.resume();
                          });
    }
    engine::MethodResponse await_resume() { return std::move(response); }
};

}  // namespace

QCoro::Task<bool> defaultHiddenTest(engine::BinaryMessenger* messenger, QString path) {
    if (!messenger)
        throw std::runtime_error("No native plug-in answers the hidden-file test for " +
                                 path.toStdString());
    // A named awaiter: GCC 12 destroys a temporary one twice.
    ChannelCall call{messenger, path.toStdString(), {}};
    const engine::MethodResponse response = co_await call;
    if (response.kind == engine::MethodResponse::Kind::Success) {
        if (const bool* hidden = response.value.getIf<bool>()) co_return *hidden;
    }
    throw std::runtime_error("The hidden-file test of the native plug-in gave no answer for " +
                             path.toStdString());
}

}  // namespace corvanta
