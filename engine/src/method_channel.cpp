/*
 * Carries method calls over a BinaryMessenger. invokeMethod encodes a name and its arguments and
 * sends them under the channel's name; on the receiving side the registered handler decodes them
 * and passes on a MethodResult for the answer. That answer may come during the handler or long
 * after it, and the first one uses up the reply callback.
 */
#include "corvanta_engine/method_channel.h"

namespace corvanta::engine {

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

MethodResult::~MethodResult() {
    // A result dropped without an answer still replies, so the caller is not left waiting.
    if (reply_) notImplemented();
}

void MethodResult::success(const EncodableValue& value) {
    send(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const std::string& code, const std::string& message,
                         const EncodableValue& details) {
    send(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() {
    // Zero bytes stand for this answer: decodeEnvelope reads nothing from them and leaves the
    // response at its default kind.
    send({});
}

void MethodResult::send(const std::vector<uint8_t>& bytes) {
    if (!reply_) return;  // a second answer is ignored: the caller gets exactly one
    // Emptied before the call, so an answer made from inside the reply already finds reply_ null.
    BinaryReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(bytes.data(), bytes.size());
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    messenger_->setMessageHandler(
        name_,
        [handler = std::move(handler)](const uint8_t* message, size_t size, BinaryReply reply) {
            auto result = std::make_unique<MethodResult>(std::move(reply));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message, size);
            } catch (const CodecError& e) {
                // The handler is skipped; without this answer the destructor would report bad
                // bytes as an unimplemented method.
                result->error("malformed_message", e.what());
                return;
            }
            handler(call, std::move(result));
        });
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 MethodReplyCallback onReply) const {
    auto bytes = StandardMethodCodec::encodeMethodCall({method, arguments});
    BinaryReply reply;
    if (onReply) {
        reply = [onReply = std::move(onReply)](const uint8_t* data, size_t size) {
            MethodResponse response;
            try {
                response = StandardMethodCodec::decodeEnvelope(data, size);
            } catch (const CodecError& e) {
                response.kind = MethodResponse::Kind::Error;
                response.error = {"malformed_reply", e.what(), {}};
            }
            onReply(response);
        };
    }
    messenger_->send(name_, bytes.data(), bytes.size(), std::move(reply));
}

}  // namespace corvanta::engine
