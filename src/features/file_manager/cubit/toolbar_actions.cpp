/*
 * Decides which file actions the toolbar and the context menu offer, and turns a chosen action
 * into the items it works on. The fill functions first copy what matters about the tab, the
 * clipboard and the repository into ActionFacts; the builders then make their entries from these
 * facts alone. Facts decide whether an entry is built at all, and its display modes decide when it
 * is offered. A chosen action goes through resolveAction, which reads the tab state again and
 * gives nothing when no item is left to act on.
 */
#include "features/file_manager/cubit/toolbar_actions.h"

#include <algorithm>

#include "features/file_manager/cubit/file_manager_state.h"
#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta::file_manager {

namespace {

namespace glyph {
// These code points lie in Unicode's private use area (E000 to F8FF), so they show a picture only
// in a font that assigns one.
constexpr char16_t chat = 0xe0b7;
constexpr char16_t add = 0xe145;
constexpr char16_t upload = 0xe2c6;
constexpr char16_t folderDelete = 0xeb34;
constexpr char16_t info = 0xe88e;
constexpr char16_t infoOutline = 0xe88f;
constexpr char16_t openFile = 0xe89e;
constexpr char16_t openBrowser = 0xe89d;
constexpr char16_t rename = 0xe3c9;
constexpr char16_t remove = 0xe872;
constexpr char16_t download = 0xe2c4;
constexpr char16_t paste = 0xe14f;
constexpr char16_t pdf = 0xe415;
constexpr char16_t history = 0xe889;
constexpr char16_t copy = 0xe14d;
constexpr char16_t moveFile = 0xe675;
constexpr char16_t share = 0xe80d;
}  // namespace glyph

using M = DisplayMode;
// The modes with something selected. The none mode is left out, so entries using this list are not
// offered on an empty selection.
const std::vector<DisplayMode> kSelectionModes{M::singleFile, M::singleDirectory, M::multipleFiles,
                                               M::multipleDirectories, M::multiple};

ActionEntry entry(ItemAction action, QString caption, char16_t icon,
                  std::vector<DisplayMode> modes) {
    ActionEntry e;
    e.action = action;
    e.caption = std::move(caption);
    e.icon = icon;
    e.modes = std::move(modes);
    return e;
}

// For captions that are plain text, such as "Smart Upload", and not dotted keys like
// "common.properties". The flag tells the two kinds apart.
ActionEntry literalEntry(ItemAction action, QString caption, char16_t icon,
                         std::vector<DisplayMode> modes) {
    ActionEntry e = entry(action, std::move(caption), icon, std::move(modes));
    e.literal = true;
    return e;
}

// Gives an empty list when neither kind can be shared. toolbarEntryShown shows an entry without
// modes everywhere, so callers must first check that files or folders can be shared, as the ones
// below do.
std::vector<DisplayMode> shareModes(const ActionFacts& f) {
    std::vector<DisplayMode> modes;
    if (f.canShareFiles) modes.push_back(M::singleFile);
    if (f.canShareFolders) modes.push_back(M::singleDirectory);
    return modes;
}

// Brings its own leading space, so it can be put straight after the caption: 3 gives " (3)".
QString countSuffix(int n) {
    return QStringLiteral(" (%1)").arg(n);
}

void dropWithoutDialog(std::vector<ActionEntry>& entries, const std::vector<ItemAction>& missing) {
    std::erase_if(entries, [&](const ActionEntry& e) {
        return std::find(missing.begin(), missing.end(), e.action) != missing.end();
    });
}

// Disables and explains the entries instead of removing them, so the layout does not change with
// the selection. It affects the entries whose modes contain writePermission, which are rename and
// remove in both builders.
void applyReadOnly(std::vector<ActionEntry>& entries, bool readOnly) {
    for (auto& e : entries)
        if (e.needsWritePermission() && readOnly) {
            e.disabled = true;
            e.tooltip = QStringLiteral("file_manager.read_only_selected");
        }
}

}  // namespace

// The any mode in the list matches whatever mode is asked for. writePermission in the list is a
// mark for applyReadOnly and does not widen the modes in which an entry such as rename is offered.
bool ActionEntry::offeredFor(DisplayMode mode) const {
    return std::find(modes.begin(), modes.end(), mode) != modes.end() ||
           std::find(modes.begin(), modes.end(), DisplayMode::any) != modes.end();
}

bool ActionEntry::needsWritePermission() const {
    return std::find(modes.begin(), modes.end(), DisplayMode::writePermission) != modes.end();
}

// "Report.DOCX" passes when case is ignored and fails when it counts. The dot is part of the
// comparison, so a file named "mydocx" does not pass.
bool convertibleToPdf(const QString& name, bool caseSensitive) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const char* ext : {".docx", ".pptx", ".xlsx"})
        if (name.endsWith(QLatin1String(ext), cs)) return true;
    return false;
}

// Builds the entries for all display modes at once, in the order in which they are shown;
// shownToolbarItems then picks those for the current mode. A new entry belongs at its display
// position, before the two final steps that drop and disable entries.
std::vector<ActionEntry> toolbarItemEntries(const ActionFacts& f) {
    std::vector<ActionEntry> out;
    if (f.aiDrive)
        out.push_back(
            entry(ItemAction::aiChat, QStringLiteral("smart_chat.title"), glyph::chat, {M::none}));
    if (f.writable) {
        out.push_back(entry(ItemAction::newFolder,
                            QStringLiteral("file_manager.toolbar.new_dictionary"), glyph::add,
                            {M::none}));
        // Both upload entries share icon, modes and tooltip and differ only in action and caption.
        for (auto [action, caption] :
             {std::pair{ItemAction::upload, "file_manager.toolbar.upload"},
              std::pair{ItemAction::uploadDirectory, "file_manager.toolbar.upload_dir"}}) {
            ActionEntry e = entry(action, QLatin1String(caption), glyph::upload, {M::none});
            e.tooltip = QStringLiteral("file_manager.toolbar.upload_tooltip");
            out.push_back(std::move(e));
        }
        if (f.supportsRecycleBin)
            out.push_back(entry(ItemAction::recycleBin,
                                QStringLiteral("file_manager.toolbar.trash"), glyph::folderDelete,
                                {M::none}));
    }
    out.push_back(entry(ItemAction::properties, QStringLiteral("common.properties"), glyph::info,
                        {M::singleFile}));
    ActionEntry open = entry(ItemAction::open, QStringLiteral("file_manager.toolbar.openClient"),
                             glyph::openFile, {M::singleFile});
    if (f.firstFileName && f.previewInBrowser) {
        // The entry is copied while its own list is still empty, so the first sub-entry is a plain
        // open without children. Adding openBrowser first would nest it inside that copy.
        open.subEntries.push_back(open);
        open.subEntries.push_back(entry(ItemAction::openBrowser,
                                        QStringLiteral("file_manager.toolbar.openBrowser"),
                                        glyph::openBrowser, {M::singleFile}));
    }
    out.push_back(std::move(open));
    out.push_back(entry(ItemAction::rename, QStringLiteral("file_manager.toolbar.rename"),
                        glyph::rename, {M::singleFile, M::singleDirectory, M::writePermission}));
    // A copy of the shared list, since the write mark is for remove alone and must not reach copy
    // and cut.
    std::vector<DisplayMode> deleteModes = kSelectionModes;
    deleteModes.push_back(M::writePermission);
    out.push_back(entry(ItemAction::remove, QStringLiteral("file_manager.toolbar.delete"),
                        glyph::remove, deleteModes));
    if (!f.localConnection)
        out.push_back(entry(ItemAction::download, QStringLiteral("file_manager.toolbar.download"),
                            glyph::download, {M::singleFile, M::multipleFiles}));
    out.push_back(literalEntry(ItemAction::smartUpload, QStringLiteral("Smart Upload"),
                               glyph::paste, {M::singleFile}));
    if (f.firstFileName && convertibleToPdf(*f.firstFileName, false))
        out.push_back(literalEntry(ItemAction::convertPdf, QStringLiteral("Convert to PDF"),
                                   glyph::pdf, {M::singleFile}));
    if (f.supportsHistory)
        out.push_back(entry(ItemAction::history, QStringLiteral("file_manager.toolbar.history"),
                            glyph::history, {M::singleFile}));
    // Pasting needs a filled clipboard and a writable folder. In the toolbar it is offered only
    // while nothing is selected, unlike in the menu.
    if (!f.clipboardClear && f.writable) {
        ActionEntry paste = entry(ItemAction::paste, QStringLiteral("file_manager.toolbar.paste"),
                                  glyph::paste, {M::none});
        paste.suffix = countSuffix(f.clipboardCount);
        out.push_back(std::move(paste));
    }
    // At most one of the two is true. After copying two items, copy gets the suffix " (2)" and is
    // marked as selected, while cut stays plain.
    const bool holdsCopy = !f.clipboardClear && f.clipboardKind == CopyActionType::copy;
    const bool holdsCut = !f.clipboardClear && f.clipboardKind == CopyActionType::cut;
    ActionEntry copy = entry(ItemAction::copy, QStringLiteral("file_manager.toolbar.copy"),
                             glyph::copy, kSelectionModes);
    if (holdsCopy) copy.suffix = countSuffix(f.clipboardCount), copy.selected = true;
    out.push_back(std::move(copy));
    // Cutting takes items away from this folder and so needs it writable. Copy is added above
    // without that condition.
    if (f.writable) {
        ActionEntry cut = entry(ItemAction::cut, QStringLiteral("file_manager.toolbar.cut"),
                                glyph::moveFile, kSelectionModes);
        if (holdsCut) cut.suffix = countSuffix(f.clipboardCount), cut.selected = true;
        out.push_back(std::move(cut));
    }
    if ((f.canShareFiles || f.canShareFolders) && !f.sharingMode)
        out.push_back(entry(ItemAction::share, QStringLiteral("file_manager.toolbar.share"),
                            glyph::share, shareModes(f)));
    // Depends on the sharing information alone: a single file qualifies even where files cannot be
    // shared. The menu is stricter and adds this entry only together with share.
    if (!f.sharingMode && f.sharingInformation) {
        std::vector<DisplayMode> infoModes{M::singleFile};
        if (f.canShareFolders) infoModes.push_back(M::singleDirectory);
        out.push_back(entry(ItemAction::shareInfo, QStringLiteral("show_dialog_info.toolbar_title"),
                            glyph::infoOutline, std::move(infoModes)));
    }
    dropWithoutDialog(out, f.withoutDialog);
    applyReadOnly(out, f.readOnlySelection);
    return out;
}

// An entry without modes is shown in every situation. The others need a matching display mode, the
// file manager toolbar, and either a selected tab or a selection.
bool toolbarEntryShown(const ActionEntry& e, DisplayMode current, ToolbarMode mode,
                       bool tabSelected, bool noSelection) {
    if (e.modes.empty()) return true;
    return e.offeredFor(current) && mode == ToolbarMode::fileManager &&
           (tabSelected || !noSelection);
}

std::vector<ActionEntry> shownToolbarItems(const ActionFacts& f, ToolbarMode mode,
                                           bool noSelection) {
    // A tab in error gets an empty toolbar, except in sharing mode.
    if (f.hasTab && f.hasError && !f.sharingMode) return {};
    if (mode != ToolbarMode::fileManager) return {};
    std::vector<ActionEntry> out;
    for (auto& e : toolbarItemEntries(f))
        if (toolbarEntryShown(e, f.mode, mode, f.hasTab, noSelection)) out.push_back(std::move(e));
    return out;
}

// Works like the toolbar builder but filters by the mode passed in and not by f.mode, since the
// item under the menu need not be the selected one. A search hit, known by searchHitName, changes
// which entries are built.
std::vector<ActionEntry> menuEntries(const ActionFacts& f, DisplayMode matching) {
    std::vector<ActionEntry> all;
    const bool search = f.searchHitName.has_value();
    all.push_back(entry(ItemAction::properties, QStringLiteral("common.properties"), glyph::info,
                        {M::singleFile}));
    all.push_back(entry(ItemAction::open, QStringLiteral("file_manager.toolbar.openClient"),
                        glyph::openFile, {M::singleFile}));
    if (f.firstFileName && f.previewInBrowser)
        all.push_back(entry(ItemAction::openBrowser,
                            QStringLiteral("file_manager.toolbar.openBrowser"), glyph::openBrowser,
                            {M::singleFile}));
    all.push_back(entry(ItemAction::rename, QStringLiteral("file_manager.toolbar.rename"),
                        glyph::rename, {M::singleFile, M::singleDirectory, M::writePermission}));
    std::vector<DisplayMode> deleteModes = kSelectionModes;
    deleteModes.push_back(M::writePermission);
    all.push_back(entry(ItemAction::remove, QStringLiteral("file_manager.toolbar.delete"),
                        glyph::remove, deleteModes));
    if (!f.localConnection)
        all.push_back(entry(ItemAction::download, QStringLiteral("file_manager.toolbar.download"),
                            glyph::download, {M::singleFile, M::multipleFiles}));
    // menuFileCount includes the clicked file, so the entry appears for exactly one file. A search
    // hit counts as one file whatever the selection is.
    if (f.menuFileCount == 1 || search)
        all.push_back(literalEntry(ItemAction::smartUpload, QStringLiteral("Smart Upload"),
                                   glyph::paste, {M::singleFile}));
    // A listed file's extension is compared in any case; a search hit's name as written.
    if ((f.menuFileCount == 1 && !search && f.firstFileName &&
         convertibleToPdf(*f.firstFileName, false)) ||
        (search && convertibleToPdf(*f.searchHitName, true)))
        all.push_back(literalEntry(ItemAction::convertPdf, QStringLiteral("Convert to PDF"),
                                   glyph::pdf, {M::singleFile}));
    // These three carry only the none mode, so they pass the filter below only when the menu was
    // opened without an item.
    if (f.writable) {
        all.push_back(entry(ItemAction::newFolder,
                            QStringLiteral("file_manager.toolbar.new_dictionary"), glyph::add,
                            {M::none}));
        all.push_back(entry(ItemAction::upload, QStringLiteral("file_manager.toolbar.upload"),
                            glyph::upload, {M::none}));
        all.push_back(entry(ItemAction::uploadDirectory,
                            QStringLiteral("file_manager.toolbar.upload_dir"), glyph::upload,
                            {M::none}));
    }
    if (f.supportsHistory)
        all.push_back(entry(ItemAction::history, QStringLiteral("file_manager.toolbar.history"),
                            glyph::history, {M::singleFile}));
    ActionEntry copy = entry(ItemAction::copy, QStringLiteral("file_manager.toolbar.copy"),
                             glyph::copy, kSelectionModes);
    copy.shortcut = QStringLiteral("file_manager.toolbar.copy_shortcut");
    all.push_back(copy);
    // Cut is left out for search hits, while copy stays available.
    if (f.writable && !search) {
        ActionEntry cut = entry(ItemAction::cut, QStringLiteral("file_manager.toolbar.cut"),
                                glyph::moveFile, kSelectionModes);
        cut.shortcut = QStringLiteral("file_manager.toolbar.cut_shortcut");
        all.push_back(std::move(cut));
    }
    if (!f.clipboardClear && f.writable) {
        // The any mode lets paste pass the filter whatever was clicked.
        ActionEntry paste = entry(ItemAction::paste, QStringLiteral("file_manager.toolbar.paste"),
                                  glyph::paste, {M::none, M::multiple, M::any});
        paste.shortcut = QStringLiteral("file_manager.toolbar.paste_shortcut");
        all.push_back(std::move(paste));
    }
    if ((f.canShareFiles || f.canShareFolders) && !f.sharingMode) {
        all.push_back(entry(ItemAction::share, QStringLiteral("file_manager.toolbar.share"),
                            glyph::share, shareModes(f)));
        if (f.sharingInformation)
            all.push_back(entry(ItemAction::shareInfo,
                                QStringLiteral("show_dialog_info.toolbar_title"),
                                glyph::infoOutline, shareModes(f)));
    }
    // Only the modes are tested here. An entry with an empty mode list would therefore be left
    // out, whereas the toolbar would show it.
    std::vector<ActionEntry> out;
    for (auto& e : all)
        if (e.offeredFor(matching)) out.push_back(std::move(e));
    dropWithoutDialog(out, f.withoutDialog);
    applyReadOnly(out, f.readOnlySelection);
    return out;
}

namespace {

// The pointer leads into the given list and is null when the id is not listed. Callers copy the
// item at once and do not keep the pointer.
template <class Item>
const Item* findListed(const ItemList<Item>& items, const QString& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

// No selection object and an empty one mean the same: nothing to act on.
std::optional<QString> firstOf(const std::optional<SelectedIds>& ids) {
    if (!ids || ids->empty()) return std::nullopt;
    return ids->ids().front();
}

QStringList listOf(const std::optional<SelectedIds>& ids) {
    QStringList out;
    if (ids)
        for (const QString& id : *ids) out << id;
    return out;
}

}  // namespace

// Fills the request with copies of the items, so it stays usable after the tab's listing changes.
// No result means that nothing suitable is selected, clicked or still listed.
std::optional<ActionRequest> resolveAction(ItemAction action, const FileManagerState& tab,
                                           const ActionTarget& target) {
    ActionRequest r;
    r.action = action;
    const FileManagerDirectory* dir = tab.dir();
    // The menu on an item outside the selection acts on that item alone.
    const bool clicked = target.fromMenu && target.itemId.has_value();
    // The id alone does not tell a file from a folder, so the menu's mode decides.
    const bool clickedFolder = clicked && target.mode == DisplayMode::singleDirectory;
    // A clicked folder gives no file id on purpose. Falling back to the selection would open or
    // convert a file that the user did not click.
    const std::optional<QString> fileId =
        clicked ? (clickedFolder ? std::nullopt : target.itemId) : firstOf(tab.selectedFiles);
    switch (action) {
        case ItemAction::properties:
        case ItemAction::open:
        case ItemAction::openBrowser:
        case ItemAction::smartUpload:
        case ItemAction::convertPdf:
        case ItemAction::history: {
            if (!fileId || !dir) return std::nullopt;
            const FileManagerFile* file = findListed(dir->files, *fileId);
            // A file that is not listed is not acted on.
            if (!file) return std::nullopt;
            r.itemId = fileId;
            r.files.push_back(*file);
            if (action == ItemAction::properties) {
                // The position among the sorted files, not in the listing: with b, a, c on screen,
                // c gets index 2. A file that is absent there leaves the index at its default.
                const auto& sorted = tab.sortedFiles();
                for (std::size_t i = 0; i < sorted.size(); ++i)
                    if (sorted[i].id == *fileId) {
                        r.sortedIndex = int(i);
                        break;
                    }
            }
            return r;
        }
        // Works from ids alone and needs no listing. With both kinds selected, the first file wins
        // over the first folder.
        case ItemAction::rename: {
            if (clicked) {
                r.itemId = target.itemId;
                r.isDirectory = clickedFolder;
            } else if (auto f = firstOf(tab.selectedFiles)) {
                r.itemId = f;
            } else if (auto d = firstOf(tab.selectedDirectories)) {
                r.itemId = d;
                r.isDirectory = true;
            } else {
                return std::nullopt;
            }
            return r;
        }
        // A click fills just one of the two lists with one id; otherwise the whole selection of
        // files and folders is taken.
        case ItemAction::remove:
            if (clicked) {
                (clickedFolder ? r.folderIds : r.fileIds) << *target.itemId;
            } else {
                r.folderIds = listOf(tab.selectedDirectories);
                r.fileIds = listOf(tab.selectedFiles);
            }
            if (r.folderIds.isEmpty() && r.fileIds.isEmpty()) return std::nullopt;
            return r;
        case ItemAction::download:
        case ItemAction::copy:
        case ItemAction::cut:
        case ItemAction::share:
        case ItemAction::shareInfo: {
            if (!dir) return std::nullopt;
            if (clicked) {
                r.itemId = target.itemId;
                r.isDirectory = clickedFolder;
                if (clickedFolder) {
                    // An id that is no longer listed adds nothing, so the request stays empty and
                    // is refused at the end of this case.
                    if (auto* d = findListed(dir->directories, *target.itemId))
                        r.folders.push_back(*d);
                } else if (auto* f = findListed(dir->files, *target.itemId)) {
                    r.files.push_back(*f);
                }
            } else {
                if (auto files = tab.selectedFileManagerFiles())
                    r.files.assign(files->begin(), files->end());
                if (auto folders = tab.selectedFileManagerDirectories())
                    r.folders.assign(folders->begin(), folders->end());
                // Holds the first selected file, and stays unset when only folders are selected.
                r.itemId = firstOf(tab.selectedFiles);
            }
            // Sharing works on one item: with two files and a folder selected, the first file is
            // kept and the rest is dropped.
            if (action == ItemAction::share || action == ItemAction::shareInfo) {
                // The first file, else the first folder.
                if (!r.files.empty())
                    r.files.resize(1), r.folders.clear();
                else if (!r.folders.empty())
                    r.folders.resize(1);
            }
            // Folders are not downloaded. A selection of folders alone thus becomes empty and
            // gives no request, which is why the check for emptiness has to come after this line.
            if (action == ItemAction::download) r.folders.clear();
            if (r.files.empty() && r.folders.empty()) return std::nullopt;
            return r;
        }
        // These act on the current folder or on no item at all, so the action alone is enough and
        // neither the selection nor the listing is checked.
        case ItemAction::aiChat:
        case ItemAction::newFolder:
        case ItemAction::upload:
        case ItemAction::uploadDirectory:
        case ItemAction::recycleBin:
        case ItemAction::paste:
            return r;
    }
    return std::nullopt;
}

// Resets the facts it derives from the listing before it may return early, so that values from an
// earlier tab do not remain when this one has no directory. Clipboard and repository facts are
// left as they are.
void fillSelectionFacts(ActionFacts& f, const FileManagerState& tab, DisplayMode mode,
                        const std::optional<QString>& itemId) {
    f.hasTab = true;
    f.mode = mode;
    f.hasError = tab.hasError;
    const FileManagerDirectory* dir = tab.dir();
    // Without a loaded directory nothing counts as writable, which also hides the creating and
    // pasting entries.
    f.writable = dir && dir->canWrite;
    f.readOnlySelection = false;
    f.firstFileName.reset();
    f.menuFileCount = 0;
    if (!dir) return;
    // Any selected file, else any selected folder, that cannot be written.
    const auto files = tab.selectedFileManagerFiles();
    if (files)
        f.readOnlySelection = std::any_of(files->begin(), files->end(),
                                          [](const FileManagerFile& x) { return !x.canWrite; });
    if (!f.readOnlySelection)
        if (const auto folders = tab.selectedFileManagerDirectories())
            f.readOnlySelection =
                std::any_of(folders->begin(), folders->end(),
                            [](const FileManagerDirectory& x) { return !x.canWrite; });
    const int selectedCount = files ? int(files->size()) : 0;
    if (itemId) {
        const bool selected = tab.selectedFiles && tab.selectedFiles->contains(*itemId);
        const FileManagerFile* clicked = findListed(dir->files, *itemId);
        // The clicked file is added only if it is not selected already: with two files selected, a
        // click on a third gives 3 and a click on one of the two gives 2. A clicked folder adds
        // nothing.
        f.menuFileCount = selectedCount + (clicked && !selected ? 1 : 0);
        // The clicked file's name comes before the selection's, since the menu uses it to decide
        // on the PDF conversion.
        if (clicked)
            f.firstFileName = clicked->name;
        else if (files && !files->empty())
            f.firstFileName = (*files)[0].name;
    } else {
        f.menuFileCount = selectedCount;
        if (files && !files->empty()) f.firstFileName = (*files)[0].name;
    }
}

void fillClipboardFacts(ActionFacts& f, const CopyActionState& clipboard) {
    f.clipboardClear = clipboard.isClear();
    // Files and folders together: two files and one folder show as " (3)" on the toolbar.
    f.clipboardCount = int(clipboard.files2Copy.size() + clipboard.directories2Copy.size());
    f.clipboardKind = clipboard.kind();
}

// Support for a browser preview depends on the single file, so a null file turns it off. Facts
// that none of the fill functions write, such as aiDrive, localConnection, sharingMode,
// searchHitName and withoutDialog, keep what the caller put there.
void fillRepositoryFacts(ActionFacts& f, const IFileManagerRepository& repository,
                         const FileManagerFile* file) {
    f.supportsRecycleBin = repository.supportsRecycleBin();
    f.supportsHistory = repository.supportsHistory();
    f.canShareFiles = repository.supportsFileSharing();
    f.canShareFolders = repository.supportsFolderSharing();
    f.sharingInformation = repository.hasSharingInformation();
    f.previewInBrowser = file && repository.previewUriSupported(*file);
}

}  // namespace corvanta::file_manager
