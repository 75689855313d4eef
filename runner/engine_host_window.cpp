#include "engine_host_window.h"

#include <QVBoxLayout>

#include "tavix_windows/tavix_windows_plugin_c_api.h"

namespace corvanta::runner {

void registerPluginLibraries(engine::Engine* engine) {
    // The other platform services (updates, secure storage, web view, pasteboard, ...) come
    // with Qt inside the application; the file-icon plug-in is the one library of our own.
    TavixWindowsPluginCApiRegisterWithRegistrar(
        engine->getRegistrarForPlugin("TavixWindowsPluginCApi"));
}

EngineHostWindow::EngineHostWindow(engine::EngineProject project) : project_(std::move(project)) {
    setWindowFlag(Qt::FramelessWindowHint);
}

EngineHostWindow::~EngineHostWindow() {
    // The engine shuts down before the window's widgets go.
    controller_.reset();
}

engine::Engine* EngineHostWindow::engine() const {
    return controller_ ? controller_->engine() : nullptr;
}

bool EngineHostWindow::openMainWindow(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    controller_ = std::make_unique<engine::ViewController>(size.width(), size.height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        error_ = controller_->error();
        controller_.reset();
        return false;
    }
    registerPluginLibraries(controller_->engine());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller_->view());
    controller_->view()->setFocus();
    return true;
}

void EngineHostWindow::bringToFront() {
    if (isMinimized() || isMaximized()) showNormal();
    show();
    raise();
    activateWindow();
}

}  // namespace corvanta::runner
