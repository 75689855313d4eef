#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta::engine {

// Runs work later on the owner's event loop. Work posted once the loop's owner is gone is
// dropped, never run.
class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    virtual void post(std::function<void()> task) = 0;
};

// One end of the engine's message link between the application and the platform side: what
// one end sends reaches the handlers of the other end. Every message and every reply is
// delivered later through the task queue, never inside the sender's call, and each message is
// answered exactly once (with zero bytes when no handler is set). Plain C++: the Qt engine and
// the Win32 engine differ only in their queue.
class LinkedMessenger : public BinaryMessenger {
public:
    explicit LinkedMessenger(std::shared_ptr<TaskQueue> queue);
    ~LinkedMessenger() override;
    LinkedMessenger(const LinkedMessenger&) = delete;
    LinkedMessenger& operator=(const LinkedMessenger&) = delete;
    static void link(LinkedMessenger& a, LinkedMessenger& b);

    void send(const std::string& channel, const uint8_t* message, size_t size,
              BinaryReply reply = nullptr) const override;
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

private:
    void deliver(const std::string& channel, const std::vector<uint8_t>& message,
                 BinaryReply reply) const;
    std::shared_ptr<TaskQueue> queue_;
    // Expires with this object, so that queued work never reaches a messenger that is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    LinkedMessenger* peer_ = nullptr;
    std::unordered_map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace corvanta::engine
