/*
 * Carries out a chosen file-manager entry on a tab. ItemActionRunner::run first looks up the
 * shared holder of the tab, then deals with copy, cut and paste on the clipboard itself. For the
 * rest it resolves the action to the items concerned and hands an ItemActionCall to a dialog hook
 * or to the general handler. In a runner built from ItemActions that handler is runItemAction,
 * which opens the dialogs and starts the picker coroutines. These outlast the call that started
 * them, so the screen travels as a QPointer and the tab as a shared pointer.
 */
#include "features/file_manager/widget/toolbar/item_action_runner.h"

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/file_manager/widgets/item_dialogs.h"
#include "features/file_manager/widgets/recycle_bin_dialog.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_dialog.h"
#include "utils/logger.h"

namespace corvanta {

using file_manager::DisplayMode;
using file_manager::ItemAction;

namespace {

// The file dialog, then the upload dialog for the chosen paths. `picker` none: the platform's.
QCoro::Task<void> pickAndUploadItems(FileUploadTargets targets,
                                     std::shared_ptr<FileManagerCubit> tab,
                                     QPointer<QWidget> screen, bool folder, FilePicker* picker) {
    // Lives in the coroutine frame, so the fallback picker stays valid across the awaits below.
    // The parameters are taken by value for the same reason: the caller has usually returned by
    // the time the user has chosen.
    FileDialogPicker platform(screen);
    FilePicker& dialogs = picker ? *picker : platform;
    QStringList paths;
    if (folder) {
        const auto chosen = co_await dialogs.pickFolder();
        if (chosen) paths << *chosen;
    } else {
        paths = co_await dialogs.pickFiles(true);
    }
    // No paths means nothing was chosen. The screen is tested again because it may have been
    // destroyed while the picker was open.
    if (paths.isEmpty() || !screen) co_return;
    co_await showFileUploadDialog(targets, std::move(tab), std::move(paths), {}, screen);
}

// Files and repository are owned by the coroutine, but `actions` is only referenced and has to
// outlive the download.
QCoro::Task<void> pickAndDownloadItems(const ItemActions& actions,
                                       std::vector<FileManagerFile> files,
                                       std::shared_ptr<IFileManagerRepository> repository,
                                       QPointer<QWidget> screen) {
    FileDialogPicker platform(screen);
    FilePicker* picker = actions.services().picker;
    co_await actions.download(picker ? *picker : platform, std::move(files), std::move(repository));
}

// The entries that open a dialog or a picker of the file manager or start a transfer.
void runItemAction(const ItemActions& actions, const ItemActionCall& call) {
    if (!call.screen || !call.tab) return;
    const auto& services = actions.services();
    const ItemDialogServices dialogs{actions.dialogServices(), services.notifications,
                                     &services.clock};
    const ItemActionScope scope{call.tab, nullptr};
    const auto& request = call.request;
    switch (request.action) {
        case ItemAction::rename:
            if (request.itemId)
                showRenameDialog(call.screen, dialogs, scope, request.isDirectory, *request.itemId);
            return;
        case ItemAction::newFolder:
            showDirectoryCreationDialog(call.screen, call.tab);
            return;
        case ItemAction::remove:
            showDeleteDialog(call.screen, dialogs, scope,
                             IdList(request.folderIds.begin(), request.folderIds.end()),
                             IdList(request.fileIds.begin(), request.fileIds.end()));
            return;
        case ItemAction::recycleBin:
            showRecycleBinDialog(call.screen, dialogs, call.tab);
            return;
        case ItemAction::upload:
        case ItemAction::uploadDirectory:
            // The returned task is dropped on purpose: a QCoro task starts at once and runs on to
            // its end without its handle, so the menu or toolbar does not wait for the upload.
            pickAndUploadItems(
                FileUploadTargets{services.uploads, services.transfers, services.fileExists},
                call.tab, call.screen, request.action == ItemAction::uploadDirectory,
                services.picker);
            return;
        case ItemAction::open:
            if (!request.files.empty()) actions.open(request.files.front(), call.tab);
            return;
        case ItemAction::openBrowser:
            actions.openInBrowser(call.tab->repositoryPtr(), request.files, request.folders);
            return;
        case ItemAction::download:
            if (!request.files.empty())
                pickAndDownloadItems(actions, request.files, call.tab->repositoryPtr(),
                                     call.screen);
            return;
        case ItemAction::convertPdf:
            if (!request.files.empty()) actions.convertToPdf(request.files.front(), call.tab);
            return;
        default:
            logger().d(QStringLiteral("No dialog opens for this file-manager action yet"));
            return;
    }
}

}  // namespace

// The lambdas keep a reference to `actions`, so it must outlive this runner and its copies.
ItemActionRunner::ItemActionRunner(const ItemActions& actions, ItemDialogHooks dialogs)
    : services_{&actions.services().transfers,
                [&actions](const FileManagerCubit& tab) { return actions.holderOf(tab.id()); },
                [&actions](const ItemActionCall& call) { runItemAction(actions, call); },
                std::move(dialogs)} {
    // A smart upload hook passed in by the caller wins. Filling the empty one here also takes the
    // entry off the list that withoutDialog returns.
    if (!services_.dialogs.smartUpload && actions.offersSmartUpload())
        services_.dialogs.smartUpload = [&actions](const ItemActionCall& call) {
            if (call.request.files.empty() || !call.tab) return;
            actions.smartUpload(call.request.files.front(), call.tab,
                                QPointer<QObject>(call.screen.data()));
        };
}

// Tells two cases apart: a null result means the action has no hook at all, while a pointer to an
// empty function means its dialog is not available.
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
    // This list has to name the same actions as the cases of dialogHook. One listed here without a
    // case there would give a null pointer, which the next line dereferences.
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
    // The shared pointer keeps the tab alive for the whole run, and its copy in the call does so
    // for the handler.
    auto holder = holderOf(tab);
    if (!holder) return;
    if (action == ItemAction::copy || action == ItemAction::cut) {
        if (!services_.clipboard) return;
        const auto kind = action == ItemAction::cut ? CopyActionType::cut : CopyActionType::copy;
        // The toolbar and the keys hand over the whole selection; the menu on an item outside
        // the selection that item alone.
        const DisplayMode mode = target.fromMenu ? target.mode : DisplayMode::multiple;
        // Keeps a failed copy from escaping into Qt's event handling, which does not support
        // exceptions thrown by handlers; the failure is logged instead.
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
    // An empty hook does not fall back to `other`: with no share hook set, share ends at the test
    // of `handler`, whereas rename, which has no hook, goes to `other`.
    const auto* hook = dialogHook(action);
    const auto& handler = hook ? *hook : services_.other;
    if (!handler) return;
    // Resolved against the tab's state at this moment, not the state when the menu was built, so a
    // selection that has changed since is taken into account. No request means there is nothing to
    // act on.
    auto request = file_manager::resolveAction(action, holder->state(), target);
    if (!request) return;
    handler(ItemActionCall{std::move(*request), holder, screen});
}

}  // namespace corvanta
