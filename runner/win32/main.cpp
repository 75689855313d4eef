// The Windows program: one instance per user and session, one window, the application module
// inside it.
#include <windows.h>

#include <cstdio>

#include "com_apartment.h"
#include "command_line.h"
#include "debug_console.h"
#include "engine_host_window.h"
#include "protocol_handler_host.h"
#include "single_instance.h"
#include "url_scheme.h"
#include "window_effects.h"

using namespace corvanta;

// The order of the steps counts: the claim on the single instance comes before the console, COM
// and the engine, so a start that hands over sets up none of them. The result is 1 after a
// hand-over or when the window cannot be made, and 0 once the message loop has ended.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    engine::restrictLibrarySearch();

    const std::vector<std::string> arguments = runner::collectArguments(GetCommandLineW());

    // A later start hands its command line to the running instance and ends.
    runner::SingleInstance instance;
    if (instance.claim(arguments) == runner::SingleInstance::Role::HandedOver) return 1;

    runner::setUpConsole(runner::systemConsoleCalls());
    // Declared before the window, so it is destroyed after it: COM is still there while the engine
    // and its plug-ins are torn down.
    runner::ComApartment com;

    engine::EngineProject project(L"data");
    project.entrypointArguments = arguments;

    runner::EngineHostWindow window(project);
    if (!window.openMainWindow(runner::kMainWindowTitle, {10, 10}, {1280, 720})) {
        // The window's error text is filled only when the engine fails to start; if it is empty,
        // the system's error code from creating the window explains the failure.
        const std::wstring reason = window.error().empty()
                                        ? L"cannot create the main window: " +
                                              engine::systemErrorText(window.creationError())
                                        : window.error();
        std::fwprintf(stderr, L"corvanta: %ls\n", reason.c_str());
        return 1;
    }
    window.quitWhenClosed(true);

    engine::Engine* engine = window.engine();
    const std::wstring executable = engine::modulePath(nullptr);
    runner::ProtocolHandlerHost protocolHandler(
        engine->platformMessenger(), arguments, [executable](const std::string& scheme) {
            return runner::registerUrlScheme(scheme, executable);
        });
    const HWND mainWindow = window.handle();
    runner::registerHandOverReceiver(
        engine::windowsRegistrarFromRef(engine->getRegistrarForPlugin("ProtocolHandler")),
        [&protocolHandler, mainWindow](const std::vector<std::string>& received) {
            protocolHandler.dispatch(received);
            runner::bringToFront(runner::systemWindowCalls(mainWindow));
        });

    // The acrylic backdrop the pages ask for, through the desktop window manager.
    runner::DwmWindowEffects effects(mainWindow);
    runner::registerWindowEffects(
        engine::windowsRegistrarFromRef(engine->getRegistrarForPlugin("WindowEffects")), effects);

    MSG message;
    // GetMessageW gives 0 for WM_QUIT but -1 for an error, so the comparison with 0 ends the loop
    // in both cases; a plain truth test would go on after an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
