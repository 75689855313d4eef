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

// The sort key of every item by listing position, so that the next record's order can build on
// them, with the buffers of lower-cased names that text keys point into.
template <class Key>
struct KeySet {
    ItemList<Key> keys;
    std::vector<std::shared_ptr<const QString>> texts;
};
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

template <class Key>
using Keyed = std::vector<std::pair<Key, std::uint32_t>>;

// Key makers: give the key of each item from position `from` on, with its position, to `out`;
// keys that point into new storage keep it in `set`.
template <class Key, class KeyOf>
auto keysBy(KeyOf keyOf) {
    return [keyOf](const auto& items, std::size_t from, Keyed<Key>& out, KeySet<Key>&) {
        std::uint32_t at = std::uint32_t(from);
        for (auto it = items.begin() + std::ptrdiff_t(from); it != items.end(); ++it)
            out.emplace_back(keyOf(*it), at++);
    };
}

// Appends `name` lower-cased as QString::toLower does it: ASCII names (nearly all) directly,
// any other through toLower, whose result may differ in length.
void appendLowerCased(QString& buffer, QStringView name) {
    const qsizetype at = buffer.size();
    buffer.resize(at + name.size());
    char16_t* out = reinterpret_cast<char16_t*>(buffer.data()) + at;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            buffer.resize(at);
            buffer.append(name.toString().toLower());
            return;
        }
        *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
}

// The names lower-cased once per sort into one buffer, each key a view of its part: one
// allocation for the whole listing rather than one per name at every sort.
auto lowerCasedNames() {
    return
        [](const auto& items, std::size_t from, Keyed<QStringView>& out, KeySet<QStringView>& set) {
            auto text = std::make_shared<QString>();
            qsizetype length = 0;
            for (auto it = items.begin() + std::ptrdiff_t(from); it != items.end(); ++it)
                length += it->name.size();
            text->reserve(length);
            std::vector<std::pair<qsizetype, qsizetype>> parts;
            parts.reserve(items.size() - from);
            for (auto it = items.begin() + std::ptrdiff_t(from); it != items.end(); ++it) {
                const qsizetype start = text->size();
                appendLowerCased(*text, it->name);
                parts.emplace_back(start, text->size() - start);
            }
            // The views are taken once the buffer no longer moves.
            std::uint32_t at = std::uint32_t(from);
            for (const auto& [start, size] : parts)
                out.emplace_back(QStringView(text->constData() + start, size), at++);
            set.texts.push_back(std::move(text));
        };
}

// Sorts positions by one compact key per item, so that comparisons read a small array rather
// than the items themselves. Stable: ties keep the listing order, and the user columns, which
// call a pair with a missing user equal (no strict weak order), stay within bounds with a merge
// sort. Given the earlier order of a list that shares its leading records (a page appended, the
// last page tagged), only the records after those are keyed and sorted, then merged into it;
// that needs a strict weak order, so `incremental` is off for the user columns.
template <class Item, class Key, class MakeKeys, class Compare>
Sorted orderByKey(const ItemList<Item>& items, bool descending, MakeKeys makeKeys, Compare compare,
                  EarlierOrder<Item> earlier, bool incremental) {
    const auto less = [&](const Key& a, const Key& b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    };
    const std::size_t kept = incremental && earlier.keys ? items.sharedPrefix(*earlier.items) : 0;
    auto set = std::make_shared<KeySet<Key>>();
    if (kept > 0) {
        const auto& before = *static_cast<const KeySet<Key>*>(earlier.keys);
        set->keys = before.keys;
        set->keys.truncate(kept);
        set->texts = before.texts;
    }
    Keyed<Key> keyed;
    keyed.reserve(items.size() - kept);
    makeKeys(items, kept, keyed, *set);
    if (incremental)
        for (const auto& entry : keyed) set->keys.push_back(entry.first);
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
                [&](const Key& k, std::uint32_t p) { return less(k, set->keys[p]); });
            out.order.insert(out.order.end(), from, to);
            out.order.push_back(at);
            from = to;
        }
        out.order.insert(out.order.end(), from, before.end());
    } else {
        for (const auto& entry : keyed) out.order.push_back(entry.second);
    }
    if (incremental) out.keys = std::move(set);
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

UserKey userKey(const BoxedOptional<FileUser>& user) {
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
                return orderByKey<Item, QStringView>(items, false, lowerCasedNames(), compareTexts,
                                                     earlier, true);
            return orderByKey<Item, QStringView>(
                items, descending,
                keysBy<QStringView>([](const Item& i) { return QStringView(i.name); }),
                compareTexts, earlier, true);
        case FileManagerGridFields::size:
            return orderByKey<Item, qint64>(items, descending,
                                            keysBy<qint64>([](const Item& i) { return i.size; }),
                                            compareNumbers, earlier, true);
        case FileManagerGridFields::lastModified:
            return orderByKey<Item, qint64>(items, descending, keysBy<qint64>([](const Item& i) {
                                                return i.lastModified.microsecondsSinceEpoch();
                                            }),
                                            compareNumbers, earlier, true);
        case FileManagerGridFields::modifiedBy:
            return orderByKey<Item, UserKey>(items, descending, keysBy<UserKey>([](const Item& i) {
                                                 return userKey(i.lastModifiedBy);
                                             }),
                                             compareUsers, earlier, false);
        case FileManagerGridFields::createdBy:
            return orderByKey<Item, UserKey>(items, descending, keysBy<UserKey>([](const Item& i) {
                                                 return userKey(i.createdBy);
                                             }),
                                             compareUsers, earlier, false);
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
