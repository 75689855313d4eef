/*
 * Asks the plug-in over its method channel: a call sends one method name, suspends until the reply
 * is there and checks the type of the value. The two methods differ in what a reply of the wrong
 * type means, an empty optional for the version and an error for the hidden flag.
 */
#include "platform_implementation/tavix_windows.h"

#include "platform_implementation/method_channel_call.h"

namespace corvanta {

namespace {
const std::string kTavixChannel = "tavix_windows";
}  // namespace

MethodChannelTavixWindows::MethodChannelTavixWindows(engine::BinaryMessenger& messenger)
    : messenger_(messenger) {}

QCoro::Task<std::optional<QString>> MethodChannelTavixWindows::getPlatformVersion() {
    const engine::EncodableValue value =
        co_await invokeChannelMethod(messenger(), kTavixChannel, "getPlatformVersion");
    if (const auto* text = value.getIf<std::string>()) co_return QString::fromStdString(*text);
    co_return std::nullopt;
}

QCoro::Task<bool> MethodChannelTavixWindows::fileAtPathIsHidden(QString path) {
    // The plug-in takes the path itself as the argument, not a map.
    const engine::EncodableValue value = co_await invokeChannelMethod(
        messenger(), kTavixChannel, "isFileHidden", engine::EncodableValue(path.toStdString()));
    if (const auto* hidden = value.getIf<bool>()) co_return *hidden;
    // Answering false here would make a file of unknown state look visible.
    throw PlatformChannelError("null_result", "isFileHidden gave no answer for a path");
}

}  // namespace corvanta
