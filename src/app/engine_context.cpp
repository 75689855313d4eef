#include "app/engine_context.h"

#include <QCoreApplication>
#include <memory>

#include "corvanta_engine/engine_messenger.h"

namespace corvanta {
namespace {
engine::AppHost* currentHost = nullptr;
}

void EngineContext::set(engine::AppHost* host) {
    currentHost = host;
}

engine::AppHost* EngineContext::host() {
    return currentHost;
}

engine::BinaryMessenger* EngineContext::messenger() {
    if (currentHost) return currentHost->messenger();
    // Without an engine (tests) channels still work: nobody answers, so every call gets the
    // "not implemented" reply.
    static std::unique_ptr<engine::EngineMessenger> standalone;
    if (!standalone)
        standalone = std::make_unique<engine::EngineMessenger>(QCoreApplication::instance());
    return standalone.get();
}

}  // namespace corvanta
