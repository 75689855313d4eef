/*
 * Answers the application's calls about URL links on a method channel and pushes the links of
 * later starts to it. The constructor turns the first argument into a fixed reply for the initial
 * link and installs one handler; dispatch() works the other way and sends an event. A scheme to
 * register passes isValidUrlScheme() before the registrar sees it.
 */
#include "protocol_handler_host.h"

namespace corvanta::runner {

bool isValidUrlScheme(const std::string& scheme) {
    // The emptiness test comes first because front() needs a character. The ranges are plain
    // ASCII, whatever the locale: "A.b+c-1" passes, "a:b" stops at the colon.
    if (scheme.empty() || scheme.size() > 64) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) return false;
    for (const char c : scheme) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

ProtocolHandlerHost::ProtocolHandlerHost(engine::BinaryMessenger* messenger,
                                         std::vector<std::string> arguments,
                                         SchemeRegistrar registerScheme)
    : channel_(messenger, "protocol_handler") {
    // The scheme's open command passes the link as the first argument.
    const engine::EncodableValue initial = arguments.empty() || arguments.front().empty()
                                               ? engine::EncodableValue()
                                               : engine::EncodableValue(arguments.front());
    // The handler owns copies of the link and the registrar, so it needs none of the constructor's
    // parameters once they are gone.
    channel_.setMethodCallHandler([initial, registerScheme = std::move(registerScheme)](
                                      const engine::MethodCall& call,
                                      std::unique_ptr<engine::MethodResult> result) {
        if (call.method == "getInitialUrl") {
            result->success(initial);
        } else if (call.method == "register" && registerScheme) {
            // The scheme names a registry key: a name like "..\x" must not reach elsewhere.
            const auto* scheme = call.arguments.getIf<std::string>();
            if (!scheme || !isValidUrlScheme(*scheme)) {
                result->error("invalid_scheme", "A URL scheme name was expected");
            } else if (!registerScheme(*scheme)) {
                result->error("register_failed", "The URL scheme could not be registered");
            } else {
                result->success();
            }
        } else {
            // A "register" call ends here too when the host was given no registrar.
            result->notImplemented();
        }
    });
}

void ProtocolHandlerHost::dispatch(const std::vector<std::string>& arguments) const {
    if (arguments.empty() || arguments.front().empty()) return;
    channel_.invokeMethod("onProtocolUrlReceived", engine::EncodableValue(arguments.front()));
}

}  // namespace corvanta::runner
