#pragma once

#include <memory>

namespace corvanta {

class Clock;
class ServiceRegistry;
class SmartChatCubit;

// The AI chat client (address: the setting "smartChat.baseUrl"); part of start-up.
void registerSmartChat(ServiceRegistry& registry, Clock& clock);
// A chat holder for one home page; null when the client is not registered.
std::unique_ptr<SmartChatCubit> makeSmartChatCubit(ServiceRegistry& registry, bool mobile);

}  // namespace corvanta
