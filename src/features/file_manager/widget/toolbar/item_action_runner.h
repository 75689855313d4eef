#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/file_manager/cubit/toolbar_actions.h"

namespace corvanta {

class CopyActionCubit;
class FileManagerCubit;
class FileManagerSingleton;

// One chosen entry with the items it acts on, handed to the dialogs and transfers.
struct ItemActionCall {
    file_manager::ActionRequest request;
    std::shared_ptr<FileManagerCubit> tab;
    QPointer<QWidget> screen;
};

// Runs what the toolbar, the context menu and the keys ask for. The clipboard entries run here;
// every other entry goes to `other` (the dialogs, pickers and transfers of the program).
struct ItemActionRunnerServices {
    CopyActionCubit* clipboard = nullptr;
    // Finds the shared holder of a tab's listing; none: entries that need it do nothing.
    std::function<std::shared_ptr<FileManagerCubit>(const FileManagerCubit&)> holderOf = {};
    std::function<void(const ItemActionCall&)> other = {};
};

class ItemActionRunner {
public:
    explicit ItemActionRunner(ItemActionRunnerServices services) : services_(std::move(services)) {}
    ItemActionRunner(FileManagerSingleton& listings, CopyActionCubit* clipboard,
                     std::function<void(const ItemActionCall&)> other);

    CopyActionCubit* clipboard() const { return services_.clipboard; }
    std::shared_ptr<FileManagerCubit> holderOf(const FileManagerCubit& tab) const;
    // Runs `action` for the tab; an entry with nothing to act on does nothing.
    void run(file_manager::ItemAction action, QWidget* screen, const FileManagerCubit& tab,
             const file_manager::ActionTarget& target) const;

private:
    ItemActionRunnerServices services_;
};

}  // namespace corvanta
