#include <algorithm>
#include <numeric>

#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/models/file_manager_grid_fields.h"

namespace corvanta {
namespace {

using Order = std::vector<std::uint32_t>;

Order listingOrder(std::size_t count) {
    Order order(count);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

// The sort key of every item by listing position, an ItemList of the column's key type, so that
// the next record's keys share the chunks of the records it shares.
using SortKeys = std::shared_ptr<const void>;

struct Sorted {
    Order order;
    SortKeys keys;  // null when no later order can build on this one
};

// The sorted order of an earlier record of the same folder and column, which a new order can
// build on.
template <class Item>
struct EarlierOrder {
    const ItemList<Item>* items = nullptr;
    const Order* order = nullptr;
    const void* keys = nullptr;
};

// Sorts positions by one compact key per item, so that comparisons read a small array rather
// than the items themselves. Stable: ties keep the listing order, and the user columns, which
// call a pair with a missing user equal (no strict weak order), stay within bounds with a merge
// sort. Given the earlier order of a list that shares its leading records (a page appended, the
// last page tagged), only the records after those are keyed and sorted, then merged into it;
// that needs a strict weak order, so `incremental` is off for the user columns.
template <class Item, class Key, class MakeKey, class Compare>
Sorted orderByKey(const ItemList<Item>& items, bool descending, MakeKey makeKey, Compare compare,
                  EarlierOrder<Item> earlier, bool incremental) {
    const auto less = [&](const Key& a, const Key& b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    };
    const std::size_t kept = incremental && earlier.keys ? items.sharedPrefix(*earlier.items) : 0;
    auto keys = std::make_shared<ItemList<Key>>();
    if (kept > 0) {
        *keys = *static_cast<const ItemList<Key>*>(earlier.keys);
        keys->truncate(kept);
    }
    std::vector<std::pair<Key, std::uint32_t>> keyed;
    keyed.reserve(items.size() - kept);
    std::uint32_t i = std::uint32_t(kept);
    for (auto it = items.begin() + std::ptrdiff_t(kept); it != items.end(); ++it) {
        keyed.emplace_back(makeKey(*it), i++);
        if (incremental) keys->push_back(keyed.back().first);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    Sorted out;
    out.order.reserve(items.size());
    if (kept > 0) {
        // The earlier order of the kept records, each later record inserted behind its equals.
        Order before;
        before.reserve(kept);
        for (std::uint32_t at : *earlier.order)
            if (at < kept) before.push_back(at);
        auto from = before.begin();
        for (const auto& [key, at] : keyed) {
            const auto to = std::upper_bound(
                from, before.end(), key,
                [&](const Key& k, std::uint32_t p) { return less(k, (*keys)[p]); });
            out.order.insert(out.order.end(), from, to);
            out.order.push_back(at);
            from = to;
        }
        out.order.insert(out.order.end(), from, before.end());
    } else {
        for (const auto& entry : keyed) out.order.push_back(entry.second);
    }
    if (incremental) out.keys = std::move(keys);
    return out;
}

int compareNumbers(qint64 a, qint64 b) {
    return a < b ? -1 : a > b;
}

int compareTexts(QStringView a, QStringView b) {
    return a.compare(b);
}

// A user column's key: no user compares equal to every other; an absent e-mail counts as "".
struct UserKey {
    bool present = false;
    QStringView email;
};

UserKey userKey(const std::optional<FileUser>& user) {
    if (!user) return {};
    return {true, user->email ? QStringView(*user->email) : QStringView()};
}

int compareUsers(const UserKey& a, const UserKey& b) {
    if (!a.present || !b.present) return 0;
    return a.email.compare(b.email);
}

template <class Item>
Sorted orderBy(const ItemList<Item>& items, const std::optional<SortColumnDetails>& by,
               bool foldNamesAscending, EarlierOrder<Item> earlier = {}) {
    if (!by || items.size() < 2) return {listingOrder(items.size()), nullptr};
    const auto field = gridFieldFromName(by->name);
    if (!field) return {listingOrder(items.size()), nullptr};
    const bool descending = by->sortDirection == SortDirection::descending;
    switch (*field) {
        case FileManagerGridFields::name:
            if (foldNamesAscending && !descending)
                return orderByKey<Item, QString>(
                    items, false, [](const Item& i) { return i.name.toLower(); },
                    [](const QString& a, const QString& b) { return compareTexts(a, b); }, earlier,
                    true);
            return orderByKey<Item, QStringView>(
                items, descending, [](const Item& i) { return QStringView(i.name); }, compareTexts,
                earlier, true);
        case FileManagerGridFields::size:
            return orderByKey<Item, qint64>(
                items, descending, [](const Item& i) { return i.size; }, compareNumbers, earlier,
                true);
        case FileManagerGridFields::lastModified:
            return orderByKey<Item, qint64>(
                items, descending,
                [](const Item& i) { return i.lastModified.microsecondsSinceEpoch(); },
                compareNumbers, earlier, true);
        case FileManagerGridFields::modifiedBy:
            return orderByKey<Item, UserKey>(
                items, descending, [](const Item& i) { return userKey(i.lastModifiedBy); },
                compareUsers, earlier, false);
        case FileManagerGridFields::createdBy:
            return orderByKey<Item, UserKey>(
                items, descending, [](const Item& i) { return userKey(i.createdBy); }, compareUsers,
                earlier, false);
        default:
            return {listingOrder(items.size()), nullptr};
    }
}

}  // namespace

Order sortOrder(const ItemList<FileManagerFile>& files,
                const std::optional<SortColumnDetails>& by) {
    return orderBy(files, by, /*foldNamesAscending=*/true).order;
}

Order sortOrder(const ItemList<FileManagerDirectory>& directories,
                const std::optional<SortColumnDetails>& by) {
    return orderBy(directories, by, /*foldNamesAscending=*/false).order;
}

struct FileManagerState::SortCache {
    // Held, so that its address cannot be reused by another folder while cached; the views
    // hold it as well.
    std::optional<Frozen<FileManagerDirectory>> folder;
    std::optional<SortColumnDetails> column;
    ItemsView<FileManagerFile> files;
    ItemsView<FileManagerDirectory> directories;
    // The items' sort keys, which the next record's order builds on.
    SortKeys fileKeys, directoryKeys;
};

namespace {

// The sorted view of one child list, built on the earlier cache's order when it fits.
template <class Item>
ItemsView<Item> sortedView(const std::shared_ptr<const void>& owner, const ItemList<Item>& items,
                           const std::optional<SortColumnDetails>& column, bool foldNamesAscending,
                           EarlierOrder<Item> earlier, SortKeys& keys) {
    Sorted sorted = orderBy(items, column, foldNamesAscending, earlier);
    keys = std::move(sorted.keys);
    return {owner, &items, std::move(sorted.order)};
}

}  // namespace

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
            // The views point into the folder, which the cache holds. The order of an earlier
            // record by the same column is built on: after a page only the page is sorted.
            const SortCache* earlier =
                sortCache_ && sortCache_->folder && sortCache_->column == sortColumnDetails
                    ? sortCache_.get()
                    : nullptr;
            const FileManagerDirectory& shown = directory->get();
            const auto owner = directory->share();
            EarlierOrder<FileManagerFile> earlierFiles;
            EarlierOrder<FileManagerDirectory> earlierFolders;
            if (earlier) {
                earlierFiles = {&(*earlier->folder)->files, &earlier->files.order(),
                                earlier->fileKeys.get()};
                earlierFolders = {&(*earlier->folder)->directories, &earlier->directories.order(),
                                  earlier->directoryKeys.get()};
            }
            cache->files = sortedView(owner, shown.files, sortColumnDetails, true, earlierFiles,
                                      cache->fileKeys);
            cache->directories = sortedView(owner, shown.directories, sortColumnDetails, false,
                                            earlierFolders, cache->directoryKeys);
        }
        sortCache_ = std::move(cache);
    }
    return *sortCache_;
}

const ItemsView<FileManagerFile>& FileManagerState::sortedFiles() const {
    return sortCache().files;
}

const ItemsView<FileManagerDirectory>& FileManagerState::sortedDirectories() const {
    return sortCache().directories;
}

}  // namespace corvanta
