#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <optional>

#include "platform_implementation/deep_link.h"
#include "platform_implementation/ipc_controller.h"
#include "utils/cubit.h"

namespace corvanta {

class ProtocolHandlerDefault;

struct SmartUploadWatcherState {
    std::optional<QStringList> paths;
    std::optional<DeepLinkStart> deepLinkStart;
    bool operator==(const SmartUploadWatcherState&) const = default;
    // "SmartUploadWatcherState(paths: [a, b], deepLinkStart: DeepLinkStart(…))", "null" when
    // absent.
    QString toString() const;
};

// Hand-overs for smart upload and item display. Each change is a one-shot signal: the state
// with data is followed at once by the empty state.
class SmartUploadWatcherCubit : public Cubit<SmartUploadWatcherState>, public HandOverReceiver {
public:
    // Subscribes to received links of the protocol handler.
    explicit SmartUploadWatcherCubit(ProtocolHandlerDefault& protocolHandler,
                                     QObject* parent = nullptr);

    void runDeepLinkAction(const QString& link);
    // Back to the empty state.
    void clear() { emit({}); }
    void fileReadyForSmartUpload(const QString& path) override;
    void fileDeepLink(const QString& documentId, const QString& driveId, const QString& siteName,
                      const QString& tenantId) override;
    // Runs the link this instance was started with, on every call.
    QCoro::Task<void> readInitalDeepLink();

private:
    ProtocolHandlerDefault& protocolHandler_;
};

}  // namespace corvanta
