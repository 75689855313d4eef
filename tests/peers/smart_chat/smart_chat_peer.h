#pragma once

// The Node.js peer of the AI chat service (server.js of this folder), started once per test
// program, with the control routes of peers/service_peer.h and the chat's switches.
#include "peers/service_peer.h"

namespace corvanta::test {

class SmartChatPeer : public ServicePeer<SmartChatPeer> {
public:
    SmartChatPeer() : ServicePeer(QStringLiteral("smart_chat")) {}
    QString baseUrl() const { return QStringLiteral("https://") + host(); }
};

}  // namespace corvanta::test
