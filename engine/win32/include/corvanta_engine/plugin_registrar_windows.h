#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "corvanta_engine/plugin_registrar.h"

namespace corvanta::engine {

// Sees a message of the program's top-level window before the window does; a value answers
// the message and ends its handling.
using TopLevelWindowProcDelegate =
    std::function<std::optional<LRESULT>(HWND window, UINT message, WPARAM wparam, LPARAM lparam)>;

// What a plug-in gets from the engine on Windows: besides the messenger, the engine's view
// and the top-level window hook.
class PluginRegistrarWindows : public PluginRegistrar {
public:
    virtual HWND view() = 0;
    // Delegates are asked in the order they were registered; the id removes one again.
    virtual int registerTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate) = 0;
    virtual void unregisterTopLevelWindowProcDelegate(int id) = 0;
};

// On Windows every registrar the engine hands out is a Windows registrar.
inline PluginRegistrarWindows* windowsRegistrarFromRef(CorvantaDesktopPluginRegistrarRef ref) {
    return static_cast<PluginRegistrarWindows*>(registrarFromRef(ref));
}

}  // namespace corvanta::engine
