#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "features/file_manager/cubit/selected_ids.h"
#include "utils/cubit.h"

namespace corvanta {
class FileManagerCubit;
}

// The file manager's toolbar selection; the PDF toolbar has a state of the same name.
namespace corvanta::file_manager {

// What the selection of the selected listing is; `writePermission` and `any` only mark an
// action's list of allowed modes and never classify a selection.
enum class DisplayMode {
    singleFile,
    singleDirectory,
    multipleFiles,
    multipleDirectories,
    multiple,
    writePermission,
    any,
    none,
};

// From the counts of selected folders and files, first match wins.
DisplayMode displayModeOf(std::size_t folders, std::size_t files);
DisplayMode displayModeOf(const std::optional<SelectedIds>& folderIds,
                          const std::optional<SelectedIds>& fileIds);

struct ToolbarState {
    // Raised by one by every selection of a listing, so that listeners hear each one.
    int updater = 0;
    // Connection id to the id of that connection's active tab.
    QHash<QString, QString> activeFileManagers;
    DisplayMode currentMode = DisplayMode::none;
    // Compared by identity.
    QPointer<FileManagerCubit> selectedFileManager;
    // The listing selected last; survives the clearing of `selectedFileManager`.
    QPointer<FileManagerCubit> backgroundSelectedFileManager;
    std::optional<QString> selectedTabId;

    bool operator==(const ToolbarState& o) const {
        return updater == o.updater && activeFileManagers == o.activeFileManagers &&
               currentMode == o.currentMode &&
               selectedFileManager.data() == o.selectedFileManager.data() &&
               backgroundSelectedFileManager.data() == o.backgroundSelectedFileManager.data() &&
               selectedTabId == o.selectedTabId;
    }
};

// Which tab's listing the user works in and what is selected there; one per page, not stored.
class ToolbarCubit : public Cubit<ToolbarState> {
public:
    explicit ToolbarCubit(QObject* parent = nullptr) : Cubit<ToolbarState>({}, parent) {}

    void setSelectedFileManager(FileManagerCubit* holder, const QString& connectionId);
    // A tab was opened whose listing has not registered itself yet.
    void setSelectedFileManagerId(const QString& tabId, const QString& connectionId);
    void clearSelectedFileManager();
};

}  // namespace corvanta::file_manager
