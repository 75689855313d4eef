// The program: one instance per user, one window, the application module inside it.
#include <QApplication>
#include <cstdio>

#include "arguments.h"
#include "corvanta_engine/warning_filter.h"
#include "crash_report.h"
#include "engine_host_window.h"
#include "first_window_probe.h"
#include "protocol_handler_host.h"
#include "single_instance.h"
#include "startup_heap.h"

using namespace corvanta;

int main(int argc, char** argv) {
    // A crash names its place in the program's output, with or without a core.
    runner::installCrashReport();
    const std::vector<std::string> arguments = runner::collectArguments(argc, argv);

    // A second start hands its command line to the running instance and ends.
    runner::SingleInstance instance;
    const auto role = instance.claim(arguments);
    if (role == runner::SingleInstance::Role::HandedOver) return 1;
    // About what the start-up allocates before the first window.
    runner::prefaultStartupHeap(700 * 1024);

    QApplication app(argc, argv);
    runner::FirstWindowProbe::installIfAsked(app);
    QCoreApplication::setApplicationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));

    engine::EngineProject project(QStringLiteral("data"));
    project.entrypointArguments = arguments;

    auto window = std::make_unique<runner::EngineHostWindow>(project);
    bool opened = false;
    {
        // Qt WebEngine, which the module links, warns when it is loaded after the application
        // object without shared GL contexts. The module makes that context itself before its
        // first web page: made here, it would load the GL driver at every start.
        engine::ScopedWarningFilter late(QStringLiteral("Qt WebEngine seems to be initialized"));
        opened = window->openMainWindow(QStringLiteral("dorvik"), QPoint(10, 10), QSize(1280, 720));
    }
    if (!opened) {
        std::fprintf(stderr, "corvanta: %s\n", qPrintable(window->error()));
        return 1;
    }

    runner::ProtocolHandlerHost protocolHandler(window->engine()->platformMessenger(), arguments);
    if (role == runner::SingleInstance::Role::Primary) {
        QObject::connect(&instance, &runner::SingleInstance::commandLineReceived, window.get(),
                         [&](const std::vector<std::string>& received) {
                             protocolHandler.dispatch(received);
                             window->bringToFront();
                         });
        instance.listenAfterFirstFrame(window.get());
    }

    const int result = app.exec();
    window.reset();
    return result;
}
