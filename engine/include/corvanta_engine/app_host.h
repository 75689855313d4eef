#pragma once

#include <string>
#include <vector>

#include "corvanta_engine/binary_messenger.h"

class QWidget;

namespace corvanta::engine {

// What the application module gets from the engine when its entry point is called.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual const std::vector<std::string>& arguments() const = 0;
    virtual BinaryMessenger* messenger() = 0;
    // The view the application draws into; its top-level window is the program's window.
    virtual QWidget* view() = 0;
};

inline constexpr const char* kDefaultEntrypoint = "corvanta_app_main";
inline constexpr const char* kShutdownSymbol = "corvanta_app_shutdown";
extern "C" {
using AppEntryPoint = int (*)(AppHost* host);
using AppShutdown = void (*)();
}

}  // namespace corvanta::engine
