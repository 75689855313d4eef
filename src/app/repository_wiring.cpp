#include "app/repository_wiring.h"

#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/models/file_manager_file.h"
#include "utils/in_app_notification_utils.h"

namespace corvanta {

RepositoryServices repositoryServices(AppSettingsCubit& settings,
                                      InAppNotificationUtils& notifications, Clock& clock) {
    RepositoryServices services;
    services.clock = &clock;
    services.showHiddenElements = [&settings] { return settings.state().showHiddenElements; };
    // The user must learn that an edit did not reach the service.
    services.onWatchFailure = [&notifications](const FileManagerFile& file, const QString& error) {
        notifications.showUploadFinishedMessage(file.name, error);
    };
    return services;
}

}  // namespace corvanta
