#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/file_manager/cubit/frozen.h"
#include "features/file_manager/cubit/items_view.h"
#include "features/file_manager/cubit/selected_ids.h"
#include "features/file_manager/models/directory_view_mode.h"
#include "features/storage/models/file_manager_directory.h"
#include "models/sort_column_details.h"
#include "utils/json.h"

namespace corvanta {

class JsonTextWriter;

using DirectoryList = std::vector<FileManagerDirectory>;
// A custom-field record in its local JSON form; kept and persisted, never changed here.
using CustomFieldJson = ordered_json;

// The defaults a new listing state takes from the app settings; these values without them.
struct FileManagerDefaults {
    std::optional<SortColumnDetails> sortColumn =
        SortColumnDetails{QStringLiteral("name"), SortDirection::ascending};
    DirectoryViewMode viewMode = DirectoryViewMode::list;
};

// What one tab's listing shows. Copy the record and set fields to change it; the folder and
// the two folder lists are shared between copies.
struct FileManagerState {
    std::optional<Frozen<FileManagerDirectory>> directory;
    bool loading = true;
    bool loadingMore = false;
    // The breadcrumb from the library root down to the shown folder.
    Frozen<DirectoryList> navigation;
    Frozen<std::vector<CustomFieldJson>> customFields;
    bool hasError = false;
    QString errorMessage;
    std::optional<int> exceptionCode;
    std::optional<SortColumnDetails> sortColumnDetails;
    std::optional<SelectedIds> selectedDirectories;  // not persisted
    std::optional<SelectedIds> selectedFiles;        // not persisted
    std::optional<QString> directoryFilter;
    // Visited folders without their children, oldest first, at most 20.
    Frozen<DirectoryList> navigationHistory;
    int navigationHistoryIndex = -1;
    DirectoryViewMode viewMode = DirectoryViewMode::list;
    bool selectMode = false;  // not persisted
    // None: not known yet; true: the last page brought entries; false: it brought none.
    std::optional<bool> directoryHasMoreItems;

    static FileManagerState initial(const FileManagerDefaults& defaults = {});

    bool operator==(const FileManagerState& other) const;

    // The shown folder or nullptr.
    const FileManagerDirectory* dir() const { return directory ? &directory->get() : nullptr; }

    // The shown folder's children in the order of the sort column, as views that copy no item;
    // cached per folder and sort column, so repeated reads of one record cost nothing.
    const ItemsView<FileManagerFile>& sortedFiles() const;
    const ItemsView<FileManagerDirectory>& sortedDirectories() const;
    // None without a folder; else the listed items whose id is selected, in listing order,
    // as a view that copies no item.
    std::optional<ItemsView<FileManagerFile>> selectedFileManagerFiles() const;
    std::optional<ItemsView<FileManagerDirectory>> selectedFileManagerDirectories() const;

    // The persisted fields are the same values (cheap: shared lists compare by identity
    // first).
    bool samePersistedFields(const FileManagerState& other) const;

    // The stored form, keys in their fixed order.
    ordered_json toJson() const;
    // The same for the store, built without the ordered map.
    json toStoreJson() const;
    // The same form as JSON text, written without a tree: what the store keeps.
    std::string toStoreText() const;
    // Writes that text with `w`, for a store that streams it; `w` reserves room itself.
    void writeStoreText(JsonTextWriter& w) const;
    // Throws when the stored value cannot be read.
    static FileManagerState fromJson(const json& value);
    // The same from the stored text, without building the listing's tree.
    static FileManagerState fromStoreText(std::string_view text);
    QString toString() const;

private:
    struct SortCache;
    const SortCache& sortCache() const;
    mutable std::shared_ptr<const SortCache> sortCache_;
};

// The order of the items by the rules of the listing's sort column, as positions into the list;
// the listing order for no column, an unknown one or one that is not sortable.
std::vector<std::uint32_t> sortOrder(const ItemList<FileManagerFile>& files,
                                     const std::optional<SortColumnDetails>& by);
std::vector<std::uint32_t> sortOrder(const ItemList<FileManagerDirectory>& directories,
                                     const std::optional<SortColumnDetails>& by);

std::size_t hashValue(const FileManagerState& state);

}  // namespace corvanta
