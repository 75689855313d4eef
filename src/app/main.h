#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "corvanta_engine/engine.h"

namespace corvanta {

class AutoUpdater;
class Clock;
class ServiceRegistry;

// The title-bar window of a desktop web view, asked for by the arguments
// "web_view_title_bar" <id> [<top padding>].
struct WebViewTitleBarArguments {
    int webViewId = 0;
    int topPadding = 0;
};
std::optional<WebViewTitleBarArguments> parseWebViewTitleBarArguments(
    const std::vector<QString>& arguments);

// What start-up takes from its surroundings; each empty field means the program's own.
struct StartupOptions {
    QString executablePath;
    QString storeFolder;
    QStringList legacyStoreFolders;
    AutoUpdater* updater = nullptr;
    // The view the application draws into; none: the engine's.
    QWidget* view = nullptr;
    // The engine that runs this module: its view and the messenger of the platform channels.
    // Without one the channels get a messenger that nobody answers.
    engine::AppHost* host = nullptr;
    // The registry to fill; none: `getIt`.
    ServiceRegistry* registry = nullptr;
    // The clock of every timer; none: the system's.
    Clock* clock = nullptr;
    // The preferences store's file; empty: the user's configuration folder.
    QString preferencesFile;
};

// The window title; a second start finds the running instance by it.
inline constexpr const char* kWindowTitle = "dorvik";

// The application's entry point, called by the engine with the program's arguments.
// Completes once the app root runs and the window-ready callback is requested.
QCoro::Task<void> main(std::vector<QString> arguments, StartupOptions options = {});

// Ends the application: its screens go first, as they write their last state into the store
// and stop their holders on the way, then every service of `registry`.
void shutdown(ServiceRegistry& registry);

// Runs once after the first frame: minimum size, the size stored at the last close, centred,
// titled, shown, and the single-instance listener of `registry` started with the window.
void onWindowReady(QWidget* window, ServiceRegistry& registry);

}  // namespace corvanta
