#include "platform_implementation/i_cloud_connector.h"

#include "app/engine_context.h"
#include "platform_implementation/method_channel_call.h"

namespace corvanta {

namespace {
const std::string kICloudChannel = "i_cloud_connector";

std::unique_ptr<ICloudConnectorPlatform>& current() {
    static std::unique_ptr<ICloudConnectorPlatform> platform;
    return platform;
}
}  // namespace

ICloudConnectorPlatform& ICloudConnectorPlatform::instance() {
    if (!current()) current() = std::make_unique<MethodChannelICloudConnector>();
    return *current();
}

void ICloudConnectorPlatform::setInstance(std::unique_ptr<ICloudConnectorPlatform> platform) {
    current() = std::move(platform);
}

MethodChannelICloudConnector::MethodChannelICloudConnector(engine::BinaryMessenger* messenger)
    : messenger_(messenger) {}

QCoro::Task<std::optional<QString>> MethodChannelICloudConnector::loadUrl() {
    const engine::EncodableValue value = co_await invokeChannelMethod(
        messenger_ ? messenger_ : EngineContext::messenger(), kICloudChannel, "loadBookmark");
    if (const auto* text = value.getIf<std::string>()) co_return QString::fromStdString(*text);
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> MethodChannelICloudConnector::saveUrl(QString path) {
    const engine::EncodableMap arguments{
        {engine::EncodableValue("dir"), engine::EncodableValue(path.toStdString())}};
    const engine::EncodableValue value = co_await invokeChannelMethod(
        messenger_ ? messenger_ : EngineContext::messenger(), kICloudChannel, "saveBookmark",
        engine::EncodableValue(arguments));
    if (const auto* saved = value.getIf<bool>()) co_return *saved;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ICloudConnector::loadUrl() {
    co_return co_await ICloudConnectorPlatform::instance().loadUrl();
}

QCoro::Task<std::optional<bool>> ICloudConnector::saveUrl(QString path) {
    co_return co_await ICloudConnectorPlatform::instance().saveUrl(std::move(path));
}

}  // namespace corvanta
