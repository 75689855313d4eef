#pragma once

#include <QWidget>

#include "corvanta_engine/binary_messenger.h"
#include "corvanta_engine/engine.h"

namespace corvanta {

// The engine this module runs in: its messenger for the platform channels and the view the
// application draws into. Absent in tests, which then get a messenger of their own.
class EngineContext {
public:
    static void set(engine::AppHost* host);
    static engine::AppHost* host();
    static engine::BinaryMessenger* messenger();
    // The application's top-level window, or null without a host.
    static QWidget* window();
};

}  // namespace corvanta
