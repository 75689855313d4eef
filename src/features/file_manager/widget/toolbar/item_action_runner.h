#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/file_manager/cubit/toolbar_actions.h"

namespace corvanta {

class CopyActionCubit;
class FileManagerCubit;
class ItemActions;

// One chosen entry with the items it acts on, handed to the dialogs and transfers.
struct ItemActionCall {
    file_manager::ActionRequest request;
    std::shared_ptr<FileManagerCubit> tab;
    QPointer<QWidget> screen;
};

// The dialogs some entries open, one hook each. While a hook is empty its entry is not offered
// in the toolbar or the menus, rather than offered doing nothing.
struct ItemDialogHooks {
    std::function<void(const ItemActionCall&)> properties = {};
    std::function<void(const ItemActionCall&)> history = {};
    std::function<void(const ItemActionCall&)> share = {};
    std::function<void(const ItemActionCall&)> shareInfo = {};
    std::function<void(const ItemActionCall&)> smartUpload = {};
};

// Runs what the toolbar, the context menu and the keys ask for. The clipboard entries run here,
// the entries of `dialogs` through their hook; every other entry goes to `other` (the dialogs,
// pickers and transfers of the program).
struct ItemActionRunnerServices {
    CopyActionCubit* clipboard = nullptr;
    // Finds the shared holder of a tab's listing; none: entries that need it do nothing.
    std::function<std::shared_ptr<FileManagerCubit>(const FileManagerCubit&)> holderOf = {};
    std::function<void(const ItemActionCall&)> other = {};
    ItemDialogHooks dialogs = {};
};

class ItemActionRunner {
public:
    explicit ItemActionRunner(ItemActionRunnerServices services) : services_(std::move(services)) {}
    // The program's runner: the item actions' dialogs, pickers and transfers, smart upload
    // when the actions offer it, and the dialogs of `dialogs`.
    ItemActionRunner(const ItemActions& actions, ItemDialogHooks dialogs = {});

    CopyActionCubit* clipboard() const { return services_.clipboard; }
    std::shared_ptr<FileManagerCubit> holderOf(const FileManagerCubit& tab) const;
    // The entries whose dialog hook is empty.
    std::vector<file_manager::ItemAction> withoutDialog() const;
    // Runs `action` for the tab; an entry with nothing to act on does nothing.
    void run(file_manager::ItemAction action, QWidget* screen, const FileManagerCubit& tab,
             const file_manager::ActionTarget& target) const;

private:
    // The hook of an entry that opens one of `dialogs`; null for every other entry.
    const std::function<void(const ItemActionCall&)>* dialogHook(
        file_manager::ItemAction action) const;

    ItemActionRunnerServices services_;
};

}  // namespace corvanta
