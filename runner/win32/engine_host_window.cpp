#include "engine_host_window.h"

#include "tavix_windows/tavix_windows_plugin_c_api.h"

namespace corvanta::runner {

void registerPluginLibraries(engine::Engine* engine) {
    // The other platform services come with the application itself; the file-icon plug-in is
    // the one library of our own, bound through the import table.
    TavixWindowsPluginCApiRegisterWithRegistrar(
        engine->getRegistrarForPlugin("TavixWindowsPluginCApi"));
}

EngineHostWindow::EngineHostWindow(const engine::EngineProject& project) : project_(project) {}

EngineHostWindow::~EngineHostWindow() {
    controller_.reset();
}

engine::Engine* EngineHostWindow::engine() const {
    return controller_ ? controller_->engine() : nullptr;
}

bool EngineHostWindow::onWindowCreated() {
    Win32Window::onWindowCreated();
    const RECT frame = clientArea();
    controller_ = std::make_unique<engine::ViewController>(frame.right - frame.left,
                                                           frame.bottom - frame.top, project_);
    if (!controller_->engine() || !controller_->view()) {
        error_ = controller_->error();
        controller_.reset();
        return false;
    }
    registerPluginLibraries(controller_->engine());
    attachEngineView(controller_->view());
    // Not shown here: the application shows the window when it is ready.
    return true;
}

void EngineHostWindow::onWindowDestroyed() {
    controller_.reset();
    Win32Window::onWindowDestroyed();
}

LRESULT EngineHostWindow::handleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    if (controller_ && controller_->engine()) {
        if (auto result =
                controller_->engine()->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && controller_ && controller_->engine())
        controller_->engine()->reloadSystemFonts();
    return Win32Window::handleWindowMessage(window, message, wparam, lparam);
}

}  // namespace corvanta::runner
