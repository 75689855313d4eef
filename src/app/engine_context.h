#pragma once

#include "corvanta_engine/app_host.h"
#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// The engine this module runs in: its messenger for the platform channels and the view the
// application draws into. Absent in tests, which then get a messenger of their own.
class EngineContext {
public:
    static void set(engine::AppHost* host);
    static engine::AppHost* host();
    static engine::BinaryMessenger* messenger();
};

}  // namespace corvanta
