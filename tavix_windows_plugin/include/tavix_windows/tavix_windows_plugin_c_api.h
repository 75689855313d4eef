/*
 * Declares the plug-in's registration entry point with C linkage, so its exported name is not
 * mangled.
 */
#pragma once

#include "corvanta_engine/plugin_registrar.h"

#if defined(_WIN32) && defined(TAVIX_WINDOWS_PLUGIN_IMPLEMENTATION)
// The plug-in's own Windows build must define TAVIX_WINDOWS_PLUGIN_IMPLEMENTATION; other includers
// import the function.
#define TAVIX_WINDOWS_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#define TAVIX_WINDOWS_EXPORT __declspec(dllimport)
#else
#define TAVIX_WINDOWS_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Binds the channel "tavix_windows" on the registrar's messenger.
TAVIX_WINDOWS_EXPORT void TavixWindowsPluginCApiRegisterWithRegistrar(
    CorvantaDesktopPluginRegistrarRef registrar);
}
