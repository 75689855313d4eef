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

// Sorts positions by one compact key per item, so that comparisons read a small array rather
// than the items themselves. Stable: ties keep the listing order, and the user columns, which
// call a pair with a missing user equal (no strict weak order), stay within bounds with a merge
// sort.
template <class Item, class Key, class MakeKey, class Compare>
Order orderByKey(const ItemList<Item>& items, bool descending, MakeKey makeKey, Compare compare) {
    std::vector<std::pair<Key, std::uint32_t>> keyed;
    keyed.reserve(items.size());
    std::uint32_t i = 0;
    for (const Item& item : items) keyed.emplace_back(makeKey(item), i++);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int c = compare(a.first, b.first);
        return descending ? c > 0 : c < 0;
    });
    Order order;
    order.reserve(keyed.size());
    for (const auto& entry : keyed) order.push_back(entry.second);
    return order;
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
Order orderBy(const ItemList<Item>& items, const std::optional<SortColumnDetails>& by,
              bool foldNamesAscending) {
    if (!by || items.size() < 2) return listingOrder(items.size());
    const auto field = gridFieldFromName(by->name);
    if (!field) return listingOrder(items.size());
    const bool descending = by->sortDirection == SortDirection::descending;
    switch (*field) {
        case FileManagerGridFields::name:
            if (foldNamesAscending && !descending)
                return orderByKey<Item, QString>(
                    items, false, [](const Item& i) { return i.name.toLower(); },
                    [](const QString& a, const QString& b) { return compareTexts(a, b); });
            return orderByKey<Item, QStringView>(
                items, descending, [](const Item& i) { return QStringView(i.name); }, compareTexts);
        case FileManagerGridFields::size:
            return orderByKey<Item, qint64>(
                items, descending, [](const Item& i) { return i.size; }, compareNumbers);
        case FileManagerGridFields::lastModified:
            return orderByKey<Item, qint64>(
                items, descending,
                [](const Item& i) { return i.lastModified.microsecondsSinceEpoch(); },
                compareNumbers);
        case FileManagerGridFields::modifiedBy:
            return orderByKey<Item, UserKey>(
                items, descending, [](const Item& i) { return userKey(i.lastModifiedBy); },
                compareUsers);
        case FileManagerGridFields::createdBy:
            return orderByKey<Item, UserKey>(
                items, descending, [](const Item& i) { return userKey(i.createdBy); },
                compareUsers);
        default:
            return listingOrder(items.size());
    }
}

}  // namespace

Order sortOrder(const ItemList<FileManagerFile>& files,
                const std::optional<SortColumnDetails>& by) {
    return orderBy(files, by, /*foldNamesAscending=*/true);
}

Order sortOrder(const ItemList<FileManagerDirectory>& directories,
                const std::optional<SortColumnDetails>& by) {
    return orderBy(directories, by, /*foldNamesAscending=*/false);
}

struct FileManagerState::SortCache {
    // Held, so that its address cannot be reused by another folder while cached; the views
    // hold it as well.
    std::optional<Frozen<FileManagerDirectory>> folder;
    std::optional<SortColumnDetails> column;
    ItemsView<FileManagerFile> files;
    ItemsView<FileManagerDirectory> directories;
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
            // The views point into the folder, which the cache holds.
            const FileManagerDirectory& shown = directory->get();
            const auto owner = directory->share();
            cache->files = {owner, &shown.files, sortOrder(shown.files, sortColumnDetails)};
            cache->directories = {owner, &shown.directories,
                                  sortOrder(shown.directories, sortColumnDetails)};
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
