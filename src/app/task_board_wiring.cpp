/*
 * Registers the task board holder and supplies the library choices that it and other pickers
 * offer. The connector API is looked up in the registry at each call, so its absence shows only
 * then: the choices come back empty, while resolving a library id raises an error. The registry
 * has to outlive the closures made here.
 */
#include "app/task_board_wiring.h"

#include <stdexcept>

#include "features/document_library/utils/general_connector_api.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

namespace {

QCoro::Task<std::vector<LibrarySelectionItem>> libraryChoices(ServiceRegistry* registry,
                                                              QString tenantId) {
    auto* api = registry->find<GeneralConnecorApi>();
    if (!api) co_return std::vector<LibrarySelectionItem>{};
    co_return co_await api->getLibrarySelectionItems(std::move(tenantId));
}

}  // namespace

LibraryChoicesSource libraryChoicesOf(ServiceRegistry& registry) {
    return [registry = &registry](QString tenantId) {
        // The lambda is no coroutine itself: it passes the pointer and the id on as arguments, so
        // a pending task does not depend on the lambda's captures.
        return libraryChoices(registry, std::move(tenantId));
    };
}

QCoro::Task<QString> taskBoardLibraryId(GeneralConnecorApi* api, LibrarySelectionItem item) {
    // Thrown inside the coroutine, so the caller meets it when awaiting the task.
    if (!api) throw std::runtime_error("Unsupported connection type");
    const DocumentLibraryInfo library = co_await api->getConfigBySelection(std::move(item));
    co_return library.lib.id;
}

void registerTaskBoards(ServiceRegistry& registry) {
    TaskBoardServices services;
    // Both are plain pointers and null when the service is not registered at this point.
    services.backend = registry.find<BackendClient>();
    services.notifications = registry.find<InAppNotificationUtils>();
    // The connector API is registered after this: looked up at each call.
    services.librarySelectionItems = libraryChoicesOf(registry);
    services.libraryIdOf = [&registry](LibrarySelectionItem item) {
        return taskBoardLibraryId(registry.find<GeneralConnecorApi>(), std::move(item));
    };
    registry.registerSingleton(std::make_unique<TaskBoardCubit>(std::move(services)));
}

}  // namespace corvanta
