#pragma once

#include <memory>
#include <string>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta::engine {

class Plugin {
public:
    virtual ~Plugin() = default;
};

// What a plug-in gets from the engine: the messenger, and a place to keep itself alive
// until the engine shuts down.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual BinaryMessenger* messenger() = 0;
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

}  // namespace corvanta::engine

// The opaque handle that plug-in libraries receive in their C registration functions.
typedef struct CorvantaDesktopPluginRegistrar* CorvantaDesktopPluginRegistrarRef;

namespace corvanta::engine {
// The registrar behind a handle; one per plug-in name, owned by the engine.
inline PluginRegistrar* registrarFromRef(CorvantaDesktopPluginRegistrarRef ref) {
    return reinterpret_cast<PluginRegistrar*>(ref);
}
inline CorvantaDesktopPluginRegistrarRef refFromRegistrar(PluginRegistrar* registrar) {
    return reinterpret_cast<CorvantaDesktopPluginRegistrarRef>(registrar);
}
}  // namespace corvanta::engine
