#include <algorithm>
#include <numeric>

#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/models/file_manager_grid_fields.h"

namespace corvanta {
namespace {

int compareUsers(const std::optional<FileUser>& a, const std::optional<FileUser>& b) {
    if (!a || !b) return 0;
    return a->compareTo(*b);
}

// Sorts by a three-way comparison of items; `keys` holds one precomputed sort key per item
// where the comparison needs one (the lower-cased names), so 100,000 names are folded once.
template <class Item, class Compare>
void sortItems(std::vector<Item>& items, bool descending, Compare compare) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable sort: the user columns call a pair with a missing user equal, which is no strict
    // weak order; a merge sort stays within bounds with such a comparison.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

template <class Item>
void sortBy(std::vector<Item>& items, const std::optional<SortColumnDetails>& by,
            bool foldNamesAscending) {
    if (!by || items.size() < 2) return;
    const auto field = gridFieldFromName(by->name);
    if (!field) return;
    const bool descending = by->sortDirection == SortDirection::descending;
    switch (*field) {
        case FileManagerGridFields::name: {
            std::vector<QString> keys;
            keys.reserve(items.size());
            const bool fold = foldNamesAscending && !descending;
            for (const auto& item : items) keys.push_back(fold ? item.name.toLower() : item.name);
            sortItems(items, descending,
                      [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]); });
            return;
        }
        case FileManagerGridFields::size:
            sortItems(items, descending, [&](std::size_t a, std::size_t b) {
                return items[a].size < items[b].size ? -1 : items[a].size > items[b].size;
            });
            return;
        case FileManagerGridFields::lastModified:
            sortItems(items, descending, [&](std::size_t a, std::size_t b) {
                const auto c = items[a].lastModified.compareInstant(items[b].lastModified);
                return c < 0 ? -1 : c > 0;
            });
            return;
        case FileManagerGridFields::modifiedBy:
            sortItems(items, descending, [&](std::size_t a, std::size_t b) {
                return compareUsers(items[a].lastModifiedBy, items[b].lastModifiedBy);
            });
            return;
        case FileManagerGridFields::createdBy:
            sortItems(items, descending, [&](std::size_t a, std::size_t b) {
                return compareUsers(items[a].createdBy, items[b].createdBy);
            });
            return;
        default:
            return;
    }
}

}  // namespace

void sortFiles(std::vector<FileManagerFile>& files, const std::optional<SortColumnDetails>& by) {
    sortBy(files, by, /*foldNamesAscending=*/true);
}

void sortDirectories(std::vector<FileManagerDirectory>& directories,
                     const std::optional<SortColumnDetails>& by) {
    sortBy(directories, by, /*foldNamesAscending=*/false);
}

struct FileManagerState::SortCache {
    // Held, so that its address cannot be reused by another folder while cached.
    std::optional<Frozen<FileManagerDirectory>> folder;
    std::optional<SortColumnDetails> column;
    std::vector<FileManagerFile> files;
    std::vector<FileManagerDirectory> directories;
};

const FileManagerState::SortCache& FileManagerState::sortCache() const {
    const bool sameFolder = sortCache_ && sortCache_->folder.has_value() == directory.has_value() &&
                            (!directory || sortCache_->folder->sameAs(*directory));
    if (!sameFolder || sortCache_->column != sortColumnDetails) {
        // A new cache object, so that copies of this record that still share the old one
        // keep a cache that fits them.
        auto cache = std::make_shared<SortCache>();
        cache->folder = directory;
        cache->column = sortColumnDetails;
        if (directory) {
            cache->files = (*directory)->files;
            cache->directories = (*directory)->directories;
            sortFiles(cache->files, sortColumnDetails);
            sortDirectories(cache->directories, sortColumnDetails);
        }
        sortCache_ = std::move(cache);
    }
    return *sortCache_;
}

const std::vector<FileManagerFile>& FileManagerState::sortedFiles() const {
    return sortCache().files;
}

const std::vector<FileManagerDirectory>& FileManagerState::sortedDirectories() const {
    return sortCache().directories;
}

}  // namespace corvanta
