/*
 * Classifies a selection by its folder and file counts and carries the toolbar's state from one
 * listing to the next. Each ToolbarCubit method copies the current state, changes the fields its
 * event concerns and emits the copy, so whatever it leaves alone carries over.
 */
#include "features/file_manager/cubit/toolbar_state.h"

#include "features/file_manager/cubit/file_manager_cubit.h"

namespace corvanta::file_manager {

DisplayMode displayModeOf(std::size_t folders, std::size_t files) {
    if (folders == 0 && files == 0) return DisplayMode::none;
    if (folders == 0 && files == 1) return DisplayMode::singleFile;
    if (folders == 1 && files == 0) return DisplayMode::singleDirectory;
    // Zero and one item are handled above, so an empty side here means at least two on the other:
    // 0 folders and 3 files give multipleFiles.
    if (folders == 0) return DisplayMode::multipleFiles;
    if (files == 0) return DisplayMode::multipleDirectories;
    return DisplayMode::multiple;
}

DisplayMode displayModeOf(const std::optional<SelectedIds>& folderIds,
                          const std::optional<SelectedIds>& fileIds) {
    // An absent id set counts as zero, the same as an empty one.
    return displayModeOf(folderIds ? folderIds->size() : 0, fileIds ? fileIds->size() : 0);
}

void ToolbarCubit::setSelectedFileManager(FileManagerCubit* holder, const QString& connectionId) {
    ToolbarState next = state();
    next.updater += 1;
    next.activeFileManagers.insert(connectionId, holder->id());
    // A snapshot: selection changes made in the holder afterwards reach currentMode only through
    // another call.
    next.currentMode =
        displayModeOf(holder->state().selectedDirectories, holder->state().selectedFiles);
    next.selectedFileManager = holder;
    next.backgroundSelectedFileManager = holder;
    next.selectedTabId = holder->id();
    emit(std::move(next));
}

void ToolbarCubit::setSelectedFileManagerId(const QString& tabId, const QString& connectionId) {
    ToolbarState next = state();
    next.activeFileManagers.insert(connectionId, tabId);
    next.selectedTabId = tabId;
    // currentMode keeps the previous listing's value until a holder is set again.
    next.selectedFileManager.clear();
    emit(std::move(next));
}

void ToolbarCubit::clearSelectedFileManager() {
    ToolbarState next = state();
    next.activeFileManagers.clear();
    next.selectedFileManager.clear();
    emit(std::move(next));
}

}  // namespace corvanta::file_manager
