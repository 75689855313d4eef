// The share-link, sharing-information and history dialogs of the file manager's entries.
#include <memory>
#include <variant>

#include "app/app_root.h"
#include "app/document_properties.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/history/widget/history_dialog.h"
#include "features/sharing/widget/share_dialog.h"
#include "features/sharing/widget/share_dialog_info.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"

namespace corvanta {
namespace {

// The one file or folder a share entry acts on: the first file, else the first folder.
std::optional<AnyItem> sharedItemOf(const ItemActionCall& call) {
    // An empty request gives no item, and both share hooks then return without opening a dialog.
    if (!call.request.files.empty()) return AnyItem(call.request.files.front());
    if (!call.request.folders.empty()) return AnyItem(call.request.folders.front());
    return std::nullopt;
}

}  // namespace

// Each service is looked up separately, so one that is not registered leaves just its own field
// unset. The tag-history callback holds the plain backend pointer and must not be called after the
// registry's backend is gone.
HistoryServices historyServicesOf(ServiceRegistry& registry) {
    HistoryServices services;
    if (auto* backend = registry.find<BackendClient>())
        services.tagHistory = [backend](QString documentId, QString driveId,
                                        std::optional<QString> tenantId) {
            return backend->getTagHistory(std::move(documentId), std::move(driveId),
                                          std::move(tenantId));
        };
    services.downloads = registry.find<DownloadFileCubit>();
    services.notifications = registry.find<InAppNotificationUtils>();
    return services;
}

HistoryServices App::historyServices() {
    return historyServicesOf(registry_);
}

// The notification service is looked up once, here, and captured by the two share hooks, so it has
// to be registered before this runs. The history hook captures the App instead and collects its
// services each time it opens the dialog.
void App::addSharingHooks(ItemDialogHooks& hooks) {
    auto* notifications = registry_.find<InAppNotificationUtils>();
    hooks.share = [notifications](const ItemActionCall& call) {
        const auto item = sharedItemOf(call);
        if (!item || !call.tab) return;
        showShareDialog(call.screen, *item, call.tab->repositoryPtr(), notifications);
    };
    hooks.shareInfo = [notifications](const ItemActionCall& call) {
        const auto item = sharedItemOf(call);
        // The tab is tested before its repository is used, and a repository that has no sharing
        // information opens nothing.
        if (!item || !call.tab || !call.tab->repository().hasSharingInformation()) return;
        showShareDialogInfo(call.screen, *item, call.tab->repositoryPtr(), notifications);
    };
    hooks.history = [this](const ItemActionCall& call) {
        // Only files have a history here: a selection of folders alone stops at this test, which
        // also keeps front() off an empty list.
        if (call.request.files.empty() || !call.tab) return;
        showHistoryDialog(call.screen, call.request.files.front().id, call.tab->repositoryPtr(),
                          historyServices());
    };
}

}  // namespace corvanta
