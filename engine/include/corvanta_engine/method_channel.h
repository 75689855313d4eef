#pragma once

#include <functional>
#include <memory>
#include <string>

#include "corvanta_engine/binary_messenger.h"
#include "corvanta_engine/standard_codec.h"

namespace corvanta::engine {

// The answer to one incoming call. Answers once; a result dropped unanswered replies
// "not implemented" so that the caller never waits for ever.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(const EncodableValue& value = {});
    void error(const std::string& code, const std::string& message = {},
               const EncodableValue& details = {});
    void notImplemented();
    bool answered() const { return !reply_; }

private:
    void send(const std::vector<uint8_t>& bytes);
    BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;
using MethodReplyCallback = std::function<void(const MethodResponse&)>;

// A named channel on a messenger, speaking the standard method codec. The object may be
// dropped after setting a handler: the handler stays bound to the name on the messenger.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, std::string name);

    const std::string& name() const { return name_; }
    void setMethodCallHandler(MethodCallHandler handler) const;
    void invokeMethod(const std::string& method, const EncodableValue& arguments = {},
                      MethodReplyCallback onReply = nullptr) const;

private:
    BinaryMessenger* messenger_;
    std::string name_;
};

}  // namespace corvanta::engine
