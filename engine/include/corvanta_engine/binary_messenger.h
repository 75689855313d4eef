#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvanta::engine {

// Receives the reply bytes of one message; zero bytes mean no handler answered it.
using BinaryReply = std::function<void(const uint8_t* data, size_t size)>;
// Handles one message; must call the reply exactly once, now or later.
using BinaryMessageHandler =
    std::function<void(const uint8_t* message, size_t size, BinaryReply reply)>;

// Carries messages between the application and the plug-ins by channel name.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    virtual void send(const std::string& channel, const uint8_t* message, size_t size,
                      BinaryReply reply = nullptr) const = 0;
    // A null handler removes the channel's handler.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace corvanta::engine
