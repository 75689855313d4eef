/*
 * Carries a message to the linked end in one posted task and brings the reply back in a second
 * one, if the sender asked for a reply. The handler is looked up when the first task runs, not at
 * the send, so one set in between still gets the message. Without a live peer the sender gets an
 * empty reply from that first task.
 */
#include "corvanta_engine/linked_messenger.h"

namespace corvanta::engine {

LinkedMessenger::LinkedMessenger(std::shared_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}

LinkedMessenger::~LinkedMessenger() {
    // The other end may live on; with its pointer cleared, its later sends end in an empty reply.
    if (peer_) peer_->peer_ = nullptr;
}

void LinkedMessenger::link(LinkedMessenger& a, LinkedMessenger& b) {
    a.peer_ = &b;
    b.peer_ = &a;
}

void LinkedMessenger::send(const std::string& channel, const uint8_t* message, size_t size,
                           BinaryReply reply) const {
    std::vector<uint8_t> bytes(message, message + size);
    std::weak_ptr<char> alive = alive_;
    queue_->post([this, alive, channel, bytes = std::move(bytes),
                  reply = std::move(reply)]() mutable {
        // The token is tested first because peer_ is read through `this`, which may be gone by
        // now.
        if (!alive.expired() && peer_) {
            peer_->deliver(channel, bytes, std::move(reply));
        } else if (reply) {
            reply(nullptr, 0);
        }
    });
}

void LinkedMessenger::deliver(const std::string& channel, const std::vector<uint8_t>& message,
                              BinaryReply reply) const {
    // The reply goes back through the loop as well, and only once.
    auto answered = std::make_shared<bool>(false);
    BinaryReply queuedReply = [queue = queue_, answered, reply = std::move(reply)](
                                  const uint8_t* data, size_t size) {
        // The flag is shared because copies of a std::function copy its captures: an answer
        // through one copy silences the others.
        if (*answered) return;
        *answered = true;
        if (!reply) return;
        std::vector<uint8_t> bytes(data, data + size);
        queue->post([reply, bytes = std::move(bytes)]() { reply(bytes.data(), bytes.size()); });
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

void LinkedMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
    if (handler) {
        handlers_[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
    } else {
        handlers_.erase(channel);
    }
}

}  // namespace corvanta::engine
