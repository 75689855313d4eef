#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corvanta_engine/method_channel.h"

namespace corvanta::runner {

// Makes this program the handler of a URL scheme for the current user; false when it could not.
using SchemeRegistrar = std::function<bool(const std::string& scheme)>;

// A URL scheme name as links write it: a letter, then letters, digits, "+", "-" or ".". Only such
// a name may become part of a registry key or a file name.
bool isValidUrlScheme(const std::string& scheme);

// The program's side of the channel "protocol_handler": the link this instance was started
// with, the links that later starts hand over, and, where the host has a `registerScheme`,
// "register" for a scheme.
class ProtocolHandlerHost {
public:
    ProtocolHandlerHost(engine::BinaryMessenger* messenger, std::vector<std::string> arguments,
                        SchemeRegistrar registerScheme = nullptr);
    // A later start's command line: its link goes to the application as a received-URL event.
    void dispatch(const std::vector<std::string>& arguments) const;

private:
    engine::MethodChannel channel_;
};

}  // namespace corvanta::runner
