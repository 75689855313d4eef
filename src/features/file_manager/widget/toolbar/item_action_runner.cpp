#include "features/file_manager/widget/toolbar/item_action_runner.h"

#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "utils/logger.h"

namespace corvanta {

using file_manager::DisplayMode;
using file_manager::ItemAction;

ItemActionRunner::ItemActionRunner(FileManagerSingleton& listings, CopyActionCubit* clipboard,
                                   std::function<void(const ItemActionCall&)> other,
                                   ItemDialogHooks dialogs)
    : services_{clipboard,
                [&listings](const FileManagerCubit& tab) { return listings.getCubit(tab.id()); },
                std::move(other), std::move(dialogs)} {}

const std::function<void(const ItemActionCall&)>* ItemActionRunner::dialogHook(
    ItemAction action) const {
    switch (action) {
        case ItemAction::properties:
            return &services_.dialogs.properties;
        case ItemAction::history:
            return &services_.dialogs.history;
        case ItemAction::share:
            return &services_.dialogs.share;
        case ItemAction::shareInfo:
            return &services_.dialogs.shareInfo;
        case ItemAction::smartUpload:
            return &services_.dialogs.smartUpload;
        default:
            return nullptr;
    }
}

std::vector<ItemAction> ItemActionRunner::withoutDialog() const {
    std::vector<ItemAction> missing;
    for (ItemAction action : {ItemAction::properties, ItemAction::history, ItemAction::share,
                              ItemAction::shareInfo, ItemAction::smartUpload})
        if (!*dialogHook(action)) missing.push_back(action);
    return missing;
}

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
    const auto* hook = dialogHook(action);
    const auto& handler = hook ? *hook : services_.other;
    if (!handler) return;
    auto request = file_manager::resolveAction(action, holder->state(), target);
    if (!request) return;
    handler(ItemActionCall{std::move(*request), holder, screen});
}

}  // namespace corvanta
