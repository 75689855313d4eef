#pragma once

namespace corvanta::engine {

// What the application module exports: its entry point, called once with the host, and an
// optional shutdown, called before the engine lets go of the plug-ins.
class AppHost;
inline constexpr const char* kDefaultEntrypoint = "corvanta_app_main";
inline constexpr const char* kShutdownSymbol = "corvanta_app_shutdown";
extern "C" {
using AppEntryPoint = int (*)(AppHost* host);
using AppShutdown = void (*)();
}

}  // namespace corvanta::engine
