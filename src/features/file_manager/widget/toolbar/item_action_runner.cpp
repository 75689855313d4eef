#include "features/file_manager/widget/toolbar/item_action_runner.h"

#include "features/file_manager/cubit/copy_action/copy_action_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "utils/logger.h"

namespace corvanta {

using file_manager::DisplayMode;
using file_manager::ItemAction;

ItemActionRunner::ItemActionRunner(FileManagerSingleton& listings, CopyActionCubit* clipboard,
                                   std::function<void(const ItemActionCall&)> other)
    : services_{clipboard,
                [&listings](const FileManagerCubit& tab) { return listings.getCubit(tab.id()); },
                std::move(other)} {}

std::shared_ptr<FileManagerCubit> ItemActionRunner::holderOf(const FileManagerCubit& tab) const {
    return services_.holderOf ? services_.holderOf(tab) : nullptr;
}

void ItemActionRunner::run(ItemAction action, QWidget* screen, const FileManagerCubit& tab,
                           const file_manager::ActionTarget& target) const {
    auto holder = holderOf(tab);
    if (!holder) return;
    if (action == ItemAction::copy || action == ItemAction::cut) {
        if (!services_.clipboard) return;
        const auto kind = action == ItemAction::cut ? CopyActionType::cut : CopyActionType::copy;
        // The toolbar and the keys hand over the whole selection; the menu on an item outside
        // the selection that item alone.
        const DisplayMode mode = target.fromMenu ? target.mode : DisplayMode::multiple;
        try {
            services_.clipboard->copyToClipboardFromFileManager(kind, mode, target.itemId, holder);
        } catch (const std::exception& e) {
            logger().w(QStringLiteral("Copy to the clipboard failed: %1").arg(e.what()));
        }
        return;
    }
    if (action == ItemAction::paste) {
        if (services_.clipboard && !services_.clipboard->state().isClear())
            services_.clipboard->runPasteAction(holder);
        return;
    }
    auto request = file_manager::resolveAction(action, holder->state(), target);
    if (!request || !services_.other) return;
    services_.other(ItemActionCall{std::move(*request), holder, screen});
}

}  // namespace corvanta
