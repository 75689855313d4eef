#include "app/injection.h"

#include "app/connection_services.h"
#include "app/repository_wiring.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/auth_services.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"
#include "features/file_manager/cubit/copy_action/copy_action_cubit.h"
#include "features/file_manager/cubit/file_exists/file_exists_cubit.h"
#include "features/file_manager/cubit/file_manager_registrations.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/log_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

namespace {

// The actions queue, the name-conflict questions and the clipboard with its paste engine.
void registerTransfers() {
    Clock& clock = Clock::instance();
    auto& queue = getIt.registerSingleton(std::make_unique<ActionsQueueCubit>(clock));
    FileExistsPrompt* prompt =
        getIt.isRegistered<FileExistsPrompt>() ? &getIt.get<FileExistsPrompt>() : nullptr;
    auto& fileExists = getIt.registerSingleton(std::make_unique<FileExistsCubit>(prompt));
    FileExistsQuestion::setAsker(fileExists.asker());
    getIt.registerSingleton(std::make_unique<CopyActionCubit>(CopyActionServices{
        queue, fileExists, clock, &getIt.get<InAppNotificationUtils>(),
        [](const QString& tenantId) {
            if (!getIt.isRegistered<DocumentLibrariesCubit>()) return QString();
            for (const auto& c : getIt.get<DocumentLibrariesCubit>().state().connectionList())
                if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) return c.keyText();
            return QString();
        }}));
}

}  // namespace

void configureDependencies() {
    // Rows c1 to c34 in table order. No constructor here looks up another service: look-ups
    // happen when the services are used.
    getIt.registerSingleton(std::make_unique<AppSettingsCubit>());  // c3
    // c4 and c17: AuthCubit, HttpClientUtils, and sign-in's side of the registry's, the backend
    // client's and the splash page's interfaces.
    registerAuthServices();
    getIt.registerSingleton(std::make_unique<FileManagerSingleton>());    // c15
    getIt.registerSingleton(std::make_unique<InAppNotificationUtils>());  // c19
    // Error reports reach the backend client registered after this table, and the one a
    // workspace reset registers anew.
    getIt.registerSingleton(std::make_unique<LogUtils>([]() -> BackendClient* {
        return getIt.isRegistered<BackendClient>() ? &getIt.get<BackendClient>() : nullptr;
    }));
    getIt.registerSingleton(std::make_unique<SmartUploadWatcherCubit>());  // c28
    getIt.registerSingleton(std::make_unique<TabsManagerSingleton>());     // c29
    wireRepositoryServices();
    registerTransfers();
    // How the connection registry and the listing holders reach the rows above.
    registerFileManagerServices();
    registerConnectionServices();
}

}  // namespace corvanta
