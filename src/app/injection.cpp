#include "app/injection.h"

#include "app/repository_wiring.h"
#include "features/app_settings/app_settings_cubit.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

void configureDependencies() {
    // Rows c1 to c34 in table order. No constructor here looks up another service: look-ups
    // happen when the services are used.
    getIt.registerSingleton(std::make_unique<AppSettingsCubit>());         // c3
    getIt.registerSingleton(std::make_unique<InAppNotificationUtils>());   // c19
    getIt.registerSingleton(std::make_unique<SmartUploadWatcherCubit>());  // c28
    wireRepositoryServices();
}

}  // namespace corvanta
