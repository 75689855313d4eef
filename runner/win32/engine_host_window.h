#pragma once

#include <memory>

#include "corvanta_engine/engine_win32.h"
#include "win32_window.h"

namespace corvanta::runner {

// The main window with the engine's view filling it.
class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(const engine::EngineProject& project);
    ~EngineHostWindow() override;

    // Null until the window is created, and after it is destroyed.
    engine::Engine* engine() const;
    // Why the engine did not start.
    const std::wstring& error() const { return error_; }

protected:
    LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> controller_;
    std::wstring error_;
};

// The plug-in libraries, in their registration order.
void registerPluginLibraries(engine::Engine* engine);

}  // namespace corvanta::runner
