#pragma once

#include <QObject>
#include <memory>
#include <unordered_map>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta::engine {

// One end of the engine's message link between the application and the platform side: what
// one end sends reaches the handlers of the other end. Every message and every reply is
// delivered later on the event loop of `context`, never inside the sender's call, and each
// message is answered exactly once (with zero bytes when no handler is set).
class EngineMessenger : public BinaryMessenger {
public:
    explicit EngineMessenger(QObject* context);
    ~EngineMessenger() override;
    static void link(EngineMessenger& a, EngineMessenger& b);

    void send(const std::string& channel, const uint8_t* message, size_t size,
              BinaryReply reply = nullptr) const override;
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

private:
    void deliver(const std::string& channel, const std::vector<uint8_t>& message,
                 BinaryReply reply) const;
    QObject* context_;
    EngineMessenger* peer_ = nullptr;
    std::unordered_map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace corvanta::engine
