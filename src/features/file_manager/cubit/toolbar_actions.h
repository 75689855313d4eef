#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/file_manager/cubit/file_manager_cubit.h"  // toolbar_state.h needs it whole
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"

namespace corvanta {
struct FileManagerState;
class IFileManagerRepository;
}  // namespace corvanta

// The actions of the file manager's toolbar and context menu: which entries a selection gets,
// and on which items each entry acts. No widgets here, so the rules are checked without a screen.
namespace corvanta::file_manager {

// Which page hosts the shared toolbar.
enum class ToolbarMode { fileManager, smartSearch, taskBoard, smartChat };

enum class ItemAction {
    aiChat,
    newFolder,
    upload,
    uploadDirectory,
    recycleBin,
    properties,
    open,
    openBrowser,
    rename,
    remove,
    download,
    smartUpload,
    convertPdf,
    history,
    paste,
    copy,
    cut,
    share,
    shareInfo,
};

// One entry of the toolbar's item group or of the context menu.
struct ActionEntry {
    ItemAction action = ItemAction::open;
    // A translation key, unless `literal`.
    QString caption;
    bool literal = false;
    // Appended to the caption as it stands, e.g. " (3)".
    QString suffix;
    char16_t icon = 0;
    // The selection kinds the entry is offered for; empty: always.
    std::vector<DisplayMode> modes;
    QString tooltip;   // translation key, may be empty
    QString shortcut;  // translation key of the menu's shortcut hint, may be empty
    bool selected = false;
    // Shown but not usable: the selection holds a read-only item.
    bool disabled = false;
    // A group entry without action of its own.
    std::vector<ActionEntry> subEntries;

    bool operator==(const ActionEntry&) const = default;
    bool offeredFor(DisplayMode mode) const;
    bool needsWritePermission() const;
};

// Everything the entries depend on, read once when the toolbar rebuilds or the menu opens.
struct ActionFacts {
    DisplayMode mode = DisplayMode::none;
    bool hasTab = false;
    bool writable = false;
    bool readOnlySelection = false;
    bool hasError = false;
    bool sharingMode = false;
    bool supportsRecycleBin = false;
    bool supportsHistory = false;
    bool canShareFiles = false;
    bool canShareFolders = false;
    // The service has a tab of sharing information (people, groups or links) to show.
    bool sharingInformation = false;
    bool localConnection = false;
    bool aiDrive = false;
    bool clipboardClear = true;
    int clipboardCount = 0;
    CopyActionType clipboardKind = CopyActionType::copy;
    // The name of the first selected file (toolbar) or the item file (menu).
    std::optional<QString> firstFileName;
    // The repository can show that file in the browser.
    bool previewInBrowser = false;
    // Entries whose dialog the program cannot open yet: not offered.
    std::vector<ItemAction> withoutDialog;
    // Menu only: how many files the menu acts on, and a search hit's document name.
    int menuFileCount = 0;
    std::optional<QString> searchHitName;
};

// The file's name ends in an Office extension that the PDF conversion takes.
bool convertibleToPdf(const QString& name, bool caseSensitive);

// The item group of the toolbar, every offered entry in its order. An entry that needs write
// permission is disabled while the selection is read-only, as in the menu.
std::vector<ActionEntry> toolbarItemEntries(const ActionFacts& facts);
// Whether a toolbar entry shows: its modes hold the current one (or `any`), the page is the file
// manager and a tab is selected or the selection is not considered lost.
bool toolbarEntryShown(const ActionEntry& entry, DisplayMode current, ToolbarMode mode,
                       bool tabSelected, bool noSelection);
// The toolbar's entries after the error rule and the visibility test.
std::vector<ActionEntry> shownToolbarItems(const ActionFacts& facts, ToolbarMode mode,
                                           bool noSelection);

// The context menu's entries that pass for `matching` (`none` on empty space); empty: no menu.
std::vector<ActionEntry> menuEntries(const ActionFacts& facts, DisplayMode matching);

// What the user clicked when a menu opened, or the toolbar's selection when `itemId` is empty.
struct ActionTarget {
    DisplayMode mode = DisplayMode::none;
    std::optional<QString> itemId;
    // The toolbar acts on the whole selection; the menu on the clicked item when given.
    bool fromMenu = false;
};

// The items one action works on, resolved against the tab's listing.
struct ActionRequest {
    ItemAction action = ItemAction::open;
    std::optional<QString> itemId;
    bool isDirectory = false;
    QStringList folderIds;
    QStringList fileIds;
    std::vector<FileManagerFile> files;
    std::vector<FileManagerDirectory> folders;
    // The file's position among the listing's sorted files (properties).
    int sortedIndex = -1;
};

// Resolves `action` for the tab's state; none when it has nothing to act on (a properties or
// open entry whose file is not listed, a rename without any id).
std::optional<ActionRequest> resolveAction(ItemAction action, const FileManagerState& tab,
                                           const ActionTarget& target);

// The facts of a tab's state: mode, rights, read-only selection and the first file.
void fillSelectionFacts(ActionFacts& facts, const FileManagerState& tab, DisplayMode mode,
                        const std::optional<QString>& itemId);
// The clipboard's part of the facts.
void fillClipboardFacts(ActionFacts& facts, const CopyActionState& clipboard);
// The repository's capabilities; `file` is asked about the browser preview.
void fillRepositoryFacts(ActionFacts& facts, const IFileManagerRepository& repository,
                         const FileManagerFile* file);

}  // namespace corvanta::file_manager
