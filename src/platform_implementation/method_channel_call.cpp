/*
 * Lets a coroutine await a method channel that answers through a callback. The callback stores the
 * response in a PendingReply and emits its signal; the coroutine then resumes and turns the
 * response into a value or an exception. Both hold the PendingReply by shared pointer, so it lives
 * as long as either needs it.
 */
#include "platform_implementation/method_channel_call.h"

#include <qcoro/qcorosignal.h>
#include <QObject>
#include <memory>
#include <optional>

#include "corvanta_engine/method_channel.h"

namespace corvanta {

namespace {
class PendingReply : public QObject {
    Q_OBJECT
public:
    std::optional<engine::MethodResponse> response;
Q_SIGNALS:
    void arrived();
};
}  // namespace

QCoro::Task<engine::EncodableValue> invokeChannelMethod(engine::BinaryMessenger* messenger,
                                                        std::string channel, std::string method,
                                                        engine::EncodableValue arguments) {
    auto pending = std::make_shared<PendingReply>();
    engine::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments, [pending](const engine::MethodResponse& response) {
            // Stored before the signal, since the resumed coroutine dereferences the response.
            pending->response = response;
            Q_EMIT pending->arrived();
        });
    // The reply may already have come during invokeMethod; waiting then would miss the signal and
    // never resume.
    if (!pending->response) co_await qCoro(pending.get(), &PendingReply::arrived);
    const engine::MethodResponse& response = *pending->response;
    switch (response.kind) {
        case engine::MethodResponse::Kind::Success:
            co_return response.value;
        case engine::MethodResponse::Kind::Error:
            // An empty message is replaced by the code, so what() still says something.
            throw PlatformChannelError(response.error.code, response.error.message.empty()
                                                                ? response.error.code
                                                                : response.error.message);
        case engine::MethodResponse::Kind::NotImplemented:
            break;
    }
    throw PlatformChannelError("not_implemented", "No implementation found for method " + method +
                                                      " on channel " + channel);
}

}  // namespace corvanta

#include "method_channel_call.moc"
