/*
 * Loads the web socket module on the first call and keeps the outcome, a failed load included, for
 * later calls.
 */
#include "utils/graphql/web_socket_module.h"

#include "utils/program_module.h"

namespace corvanta::ws {

const Module* module() {
    static const LoadedModule<Module> loaded = loadModuleInterface<Module>(
        QStringLiteral("ws.so"), "corvanta_ws_module", QStringLiteral("The web socket module"));
    return loaded.module;
}

}  // namespace corvanta::ws
