/*
 * Gathers what a repository needs into one value, partly closures and partly values fixed when it
 * is built. The closures hold references to the settings, notifications, clients and backend, and
 * the clock is kept as a plain pointer, so all five must outlive the returned value and its
 * copies. The setting, the clients and the preview addresses are therefore looked up at each call,
 * while the base addresses are read once and don't follow a later configuration change.
 */
#include "app/repository_wiring.h"

#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/config/auth_configs.h"
#include "features/storage/models/file_manager_file.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_settings.h"

namespace corvanta {

RepositoryServices repositoryServices(AppSettingsCubit& settings,
                                      InAppNotificationUtils& notifications,
                                      HttpClientUtils& clients, BackendClient& backend,
                                      Clock& clock) {
    RepositoryServices services;
    services.clock = &clock;
    services.showHiddenElements = [&settings] { return settings.state().showHiddenElements; };
    // The user must learn that an edit did not reach the service.
    services.onWatchFailure = [&notifications](const FileManagerFile& file, const QString& error) {
        notifications.showUploadFinishedMessage(file.name, error);
    };
    services.connectionClient = [&clients](const QString& tenantId) -> HttpClient* {
        // An empty id ends here with an exception, before the client lookup, so callers must
        // expect a throw as well as a returned pointer.
        if (tenantId.isEmpty()) throw std::runtime_error("The library has no connection");
        return clients.getDioClient(tenantId);
    };
    services.plainClient = makePlainClient(clock);
    services.graphBaseUrl = QUrl(authSetting(AuthSetting::microsoftGraph));
    // DRACOON's document preview opens on the backend.
    services.backendRestBase =
        QUrl(QStringLiteral("https://") +
             ServiceSettings::instance().value(QLatin1String(BackendClient::kHostSetting)));
    services.googleDriveApiUrl = QUrl(authSetting(AuthSetting::googleDriveApi));
    services.googleDriveWebUrl = QUrl(authSetting(AuthSetting::googleDriveWeb));
    // A local file is shown in the browser by the backend's preview service.
    services.previewAddress = [&backend](QString path, QString name) {
        return backend.getPreviewUrl(std::move(path), std::move(name), {});
    };
    return services;
}

}  // namespace corvanta
