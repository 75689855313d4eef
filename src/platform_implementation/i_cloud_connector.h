#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// The channel "i_cloud_connector", which the iCloud repository and the add-connection dialog
// are handed. Its native side is not part of this program: without it every call raises
// PlatformChannelError ("not_implemented").
class ICloudConnectorPlatform {
public:
    virtual ~ICloudConnectorPlatform() = default;

    virtual QCoro::Task<std::optional<QString>> loadUrl() = 0;
    virtual QCoro::Task<std::optional<bool>> saveUrl(QString path) = 0;
};

class MethodChannelICloudConnector : public ICloudConnectorPlatform {
public:
    // `messenger`: the engine's.
    explicit MethodChannelICloudConnector(engine::BinaryMessenger& messenger);
    // "loadBookmark" without arguments: its text, or none.
    QCoro::Task<std::optional<QString>> loadUrl() override;
    // "saveBookmark" with {"dir": path}: its boolean, or none.
    QCoro::Task<std::optional<bool>> saveUrl(QString path) override;

private:
    engine::BinaryMessenger& messenger_;
};

}  // namespace corvanta
