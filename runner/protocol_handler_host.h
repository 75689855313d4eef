#pragma once

#include <string>
#include <vector>

#include "corvanta_engine/method_channel.h"

namespace corvanta::runner {

// The program's side of the channel "protocol_handler": the link this instance was started
// with, and the links that later starts hand over.
class ProtocolHandlerHost {
public:
    ProtocolHandlerHost(engine::BinaryMessenger* messenger, std::vector<std::string> arguments);
    // A later start's command line: its link goes to the application as a received-URL event.
    void dispatch(const std::vector<std::string>& arguments) const;

private:
    engine::MethodChannel channel_;
};

}  // namespace corvanta::runner
