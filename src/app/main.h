#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

namespace corvanta {

class AutoUpdater;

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
    QWidget* view = nullptr;
};

// The window title; a second start finds the running instance by it.
inline constexpr const char* kWindowTitle = "dorvik";

// The application's entry point, called by the engine with the program's arguments.
// Completes once the app root runs and the window-ready callback is requested.
QCoro::Task<void> main(std::vector<QString> arguments, StartupOptions options = {});

// Step 7: the preferences store, the token store, `configureDependencies` and the registry's
// later rows, in table order.
void registerServices();

// Runs once after the first frame: minimum size, centred, titled, shown.
void onWindowReady(QWidget* window);

}  // namespace corvanta
