#pragma once

#include <QWidget>
#include <memory>

#include "corvanta_engine/engine.h"

namespace corvanta::runner {

// The program's one top-level window; the engine's view fills it. It starts hidden and without
// the system frame: the application draws its own title bar and shows the window when ready.
class EngineHostWindow : public QWidget {
public:
    explicit EngineHostWindow(engine::EngineProject project);
    ~EngineHostWindow() override;

    // Creates the view controller, registers the plug-ins and attaches the view. False when
    // the engine could not start.
    bool openMainWindow(const QString& title, QPoint origin, QSize size);
    engine::Engine* engine() const;
    QString error() const { return error_; }

    // Shows the window in its normal state and in front.
    void bringToFront();

private:
    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> controller_;
    QString error_;
};

// The plug-in libraries, in their registration order.
void registerPluginLibraries(engine::Engine* engine);

}  // namespace corvanta::runner
