// The module's entry points, called by the engine.
#include <QString>
#include <vector>

#include "app/injection.h"
#include "app/main.h"
#include "utils/service_registry.h"

extern "C" __attribute__((visibility("default"))) int corvanta_app_main(
    corvanta::engine::AppHost* host) {
    std::vector<QString> arguments;
    for (const auto& argument : host->arguments())
        arguments.push_back(QString::fromStdString(argument));
    corvanta::StartupOptions options;
    options.host = host;
    // Runs on the event loop until its first wait; the engine does not wait for it.
    corvanta::main(std::move(arguments), std::move(options));
    return 0;
}

extern "C" __attribute__((visibility("default"))) void corvanta_app_shutdown() {
    // Services go while the engine, its plug-ins and the Qt application still exist, after the
    // screens that use them.
    corvanta::shutdown(corvanta::getIt);
}
