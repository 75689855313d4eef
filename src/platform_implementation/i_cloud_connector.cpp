/*
 * Turns two bookmark calls into method-channel messages and narrows the loosely typed replies to
 * optionals. A reply of an unexpected type, null included, becomes nullopt, while a failed call
 * reaches the awaiting caller as the PlatformChannelError that invokeChannelMethod throws.
 */
#include "platform_implementation/i_cloud_connector.h"

#include "platform_implementation/method_channel_call.h"

namespace corvanta {

namespace {
const std::string kICloudChannel = "i_cloud_connector";
}  // namespace

MethodChannelICloudConnector::MethodChannelICloudConnector(engine::BinaryMessenger& messenger)
    : messenger_(messenger) {}

QCoro::Task<std::optional<QString>> MethodChannelICloudConnector::loadUrl() {
    const engine::EncodableValue value =
        co_await invokeChannelMethod(&messenger_, kICloudChannel, "loadBookmark");
    if (const auto* text = value.getIf<std::string>()) co_return QString::fromStdString(*text);
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> MethodChannelICloudConnector::saveUrl(QString path) {
    const engine::EncodableMap arguments{
        {engine::EncodableValue("dir"), engine::EncodableValue(path.toStdString())}};
    const engine::EncodableValue value = co_await invokeChannelMethod(
        &messenger_, kICloudChannel, "saveBookmark", engine::EncodableValue(arguments));
    // Tests the reply's type, not its truth: false comes back as optional(false), distinct from
    // nullopt.
    if (const auto* saved = value.getIf<bool>()) co_return *saved;
    co_return std::nullopt;
}

}  // namespace corvanta
