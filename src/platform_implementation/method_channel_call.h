#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <stdexcept>
#include <string>

#include "corvanta_engine/binary_messenger.h"
#include "corvanta_engine/encodable_value.h"

namespace corvanta {

// A failed platform-channel call: the platform's error, or no handler on the other side
// (code "not_implemented").
class PlatformChannelError : public std::runtime_error {
public:
    PlatformChannelError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// Calls a method on a named channel with the standard method codec and answers the success
// value; raises PlatformChannelError otherwise.
QCoro::Task<engine::EncodableValue> invokeChannelMethod(engine::BinaryMessenger* messenger,
                                                        std::string channel, std::string method,
                                                        engine::EncodableValue arguments = {});

}  // namespace corvanta
