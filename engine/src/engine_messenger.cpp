#include "corvanta_engine/engine_messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace corvanta::engine {

EngineMessenger::EngineMessenger(QObject* context) : context_(context) {}

EngineMessenger::~EngineMessenger() {
    if (peer_) peer_->peer_ = nullptr;
}

void EngineMessenger::link(EngineMessenger& a, EngineMessenger& b) {
    a.peer_ = &b;
    b.peer_ = &a;
}

void EngineMessenger::send(const std::string& channel, const uint8_t* message, size_t size,
                           BinaryReply reply) const {
    std::vector<uint8_t> bytes(message, message + size);
    QMetaObject::invokeMethod(
        context_,
        [this, channel, bytes = std::move(bytes), reply = std::move(reply)]() mutable {
            if (peer_) {
                peer_->deliver(channel, bytes, std::move(reply));
            } else if (reply) {
                reply(nullptr, 0);
            }
        },
        Qt::QueuedConnection);
}

void EngineMessenger::deliver(const std::string& channel, const std::vector<uint8_t>& message,
                              BinaryReply reply) const {
    // The reply goes back through the loop as well, and only once.
    auto answered = std::make_shared<bool>(false);
    QPointer<QObject> context(context_);
    BinaryReply queuedReply = [context, answered, reply = std::move(reply)](const uint8_t* data,
                                                                            size_t size) {
        if (*answered) return;
        *answered = true;
        if (!reply || !context) return;
        std::vector<uint8_t> bytes(data, data + size);
        QMetaObject::invokeMethod(
            context, [reply, bytes = std::move(bytes)]() { reply(bytes.data(), bytes.size()); },
            Qt::QueuedConnection);
    };

    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        queuedReply(nullptr, 0);
        return;
    }
    // Keep the handler alive even if it replaces itself while running.
    std::shared_ptr<BinaryMessageHandler> handler = it->second;
    (*handler)(message.data(), message.size(), std::move(queuedReply));
}

void EngineMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
    if (handler) {
        handlers_[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
    } else {
        handlers_.erase(channel);
    }
}

}  // namespace corvanta::engine
