#include "app/transfer_wiring.h"

#include "features/document_library/models/library_selection_item.h"
#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"
#include "features/file_manager/cubit/actions_view/actions_view_cubit.h"
#include "features/file_manager/cubit/copy_action/conversion_services.h"
#include "features/file_manager/cubit/download/download_file_cubit.h"
#include "features/file_manager/cubit/download/in_app_download_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/upload/upload_file_cubit.h"
#include "features/file_manager/utils/temporary_downloads.h"
#include "utils/backend/backend_client.h"
#include "utils/service_registry.h"

namespace corvanta {

ConversionServices& registerTransfers(ServiceRegistry& registry, Clock& clock,
                                      CorvantaHydratedStorage& store, ActionsQueueCubit& queue,
                                      FileManagerSingleton& listings,
                                      InAppNotificationUtils& notifications,
                                      BackendClient& backend) {
    // What transfers of an ended process (a crash, a kill) left: nothing runs yet to own it.
    clearAbandonedTransferWork();
    registry.registerSingleton(std::make_unique<ActionsViewCubit>(store));
    registry.registerSingleton(std::make_unique<DownloadFileCubit>(queue, clock));
    auto& inApp = registry.registerSingleton(std::make_unique<InAppDownloadCubit>());
    registry.registerSingleton(std::make_unique<UploadFileCubit>(
        UploadServices{queue, clock, &notifications, [&listings] { return listings.cubits(); },
                       [&listings](LibrarySelectionItem choice) {
                           return listings.getTempRepository(std::move(choice));
                       }}));
    auto conversion = std::make_unique<ConversionServices>();
    conversion->convertToPdf = [&backend](QString path,
                                          std::shared_ptr<CorvantaCancelToken> cancel) {
        return backend.convertToPdf(std::move(path), std::move(cancel));
    };
    conversion->inAppDownloads = &inApp;
    return registry.registerSingleton(std::move(conversion));
}

}  // namespace corvanta
