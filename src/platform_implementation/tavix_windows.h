#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// The application's side of the file-icon plug-in's channel "tavix_windows".
class TavixWindowsPlatform {
public:
    virtual ~TavixWindowsPlatform() = default;

    virtual QCoro::Task<std::optional<QString>> getPlatformVersion() = 0;
    // Whether the file system marks the file hidden; raises when the plug-in gives no answer.
    virtual QCoro::Task<bool> fileAtPathIsHidden(QString path) = 0;
};

class MethodChannelTavixWindows : public TavixWindowsPlatform {
public:
    // `messenger`: the engine's.
    explicit MethodChannelTavixWindows(engine::BinaryMessenger& messenger);
    QCoro::Task<std::optional<QString>> getPlatformVersion() override;
    QCoro::Task<bool> fileAtPathIsHidden(QString path) override;

private:
    engine::BinaryMessenger* messenger() const { return &messenger_; }
    engine::BinaryMessenger& messenger_;
};

}  // namespace corvanta
