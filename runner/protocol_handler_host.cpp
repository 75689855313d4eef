#include "protocol_handler_host.h"

namespace corvanta::runner {

ProtocolHandlerHost::ProtocolHandlerHost(engine::BinaryMessenger* messenger,
                                         std::vector<std::string> arguments)
    : channel_(messenger, "protocol_handler") {
    // The scheme's open command passes the link as the first argument.
    const engine::EncodableValue initial = arguments.empty() || arguments.front().empty()
                                               ? engine::EncodableValue()
                                               : engine::EncodableValue(arguments.front());
    channel_.setMethodCallHandler(
        [initial](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method == "getInitialUrl")
                result->success(initial);
            else
                result->notImplemented();
        });
}

void ProtocolHandlerHost::dispatch(const std::vector<std::string>& arguments) const {
    if (arguments.empty() || arguments.front().empty()) return;
    channel_.invokeMethod("onProtocolUrlReceived", engine::EncodableValue(arguments.front()));
}

}  // namespace corvanta::runner
