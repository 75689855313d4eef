#include "app/repository_wiring.h"

#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/models/file_manager_file.h"
#include "features/file_manager/repositories/local_repository.h"
#include "features/file_manager/repositories/repository_file_watch.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {

void wireRepositoryServices() {
    // Looked up on every listing, so a changed setting applies to the next one.
    LocalRepository::setShowHiddenElements([] {
        return getIt.isRegistered<AppSettingsCubit>() &&
               getIt.get<AppSettingsCubit>().state().showHiddenElements;
    });
    // The user must learn that an edit did not reach the service.
    RepositoryFileWatch::setFailureListener([](const FileManagerFile& file, const QString& error) {
        if (!getIt.isRegistered<InAppNotificationUtils>()) return;
        getIt.get<InAppNotificationUtils>().showUploadFinishedMessage(file.name, error);
    });
}

}  // namespace corvanta
