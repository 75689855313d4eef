#include <QHash>
#include <QSet>
#include <algorithm>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Locally added items first (without the one replaced), then the given item marked new, then
// the loaded items (without the one replaced). Local additions normally lead the list, so the
// item goes in behind them and only the chunks it touches are copied.
template <class Item>
void addItem(ItemList<Item>& items, Item added) {
    added.isNew = true;
    const QString id = added.id;
    std::size_t newCount = 0;
    bool seenLoaded = false, newFirst = true, hasSameId = false;
    for (const Item& item : items) {
        if (item.id == id) {
            hasSameId = true;
        } else if (!item.isNew) {
            seenLoaded = true;
        } else {
            newFirst = newFirst && !seenLoaded;
            ++newCount;
        }
    }
    if (!newFirst) {
        // Local additions among loaded items (a stored listing): order the whole list anew.
        std::vector<Item> out;
        out.reserve(items.size() + 1);
        for (const auto& item : items)
            if (item.isNew && item.id != id) out.push_back(item);
        out.push_back(std::move(added));
        for (const auto& item : items)
            if (!item.isNew && item.id != id) out.push_back(item);
        items = std::move(out);
        return;
    }
    if (hasSameId) items.eraseIf([&](const Item& item) { return item.id == id; });
    items.insert(newCount, std::move(added));
}

// The same for several items at once, as one `addItem` after another would leave them: the
// local additions not replaced, then the given items marked new in their order (of an id given
// twice the later one, in its place), then the loaded items not replaced. One pass over the
// list instead of one per item: a paste of many files into the shown folder hands them over
// in batches.
template <class Item>
void addItems(ItemList<Item>& items, std::vector<Item> added) {
    if (added.size() == 1) {
        addItem(items, std::move(added.front()));
        return;
    }
    QHash<QString, std::size_t> last;
    for (std::size_t i = 0; i < added.size(); ++i) last.insert(added[i].id, i);
    std::vector<Item> out;
    out.reserve(items.size() + added.size());
    for (const auto& item : items)
        if (item.isNew && !last.contains(item.id)) out.push_back(item);
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (last.value(added[i].id) != i) continue;
        added[i].isNew = true;
        out.push_back(std::move(added[i]));
    }
    for (const auto& item : items)
        if (!item.isNew && !last.contains(item.id)) out.push_back(item);
    items = std::move(out);
}

// Moves the items whose id is in `ids` out of `items`, remembering where they were.
template <class Item>
std::vector<Item> takeItems(ItemList<Item>& items, const IdList& ids,
                            std::vector<qsizetype>& positions) {
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<Item> taken;
    qsizetype at = 0;
    for (const Item& item : items) {
        if (wanted.contains(item.id)) {
            taken.push_back(item);
            positions.push_back(at);
        }
        ++at;
    }
    if (!taken.empty()) items.eraseIf([&](const Item& item) { return wanted.contains(item.id); });
    return taken;
}

// Puts the items whose deletion failed back where they were among the items that remain,
// unless a reload has listed them again. `taken` are all removed items with their former
// positions, in listing order.
template <class Item>
bool restoreItems(ItemList<Item>& items, const std::vector<Item>& taken,
                  const std::vector<qsizetype>& positions, const QSet<QString>& failed) {
    QSet<QString> present;
    for (const auto& item : items)
        if (failed.contains(item.id)) present.insert(item.id);
    bool restored = false;
    qsizetype gone = 0;  // removed items before the current one that stay removed
    for (std::size_t k = 0; k < taken.size(); ++k) {
        if (!failed.contains(taken[k].id)) {
            ++gone;
            continue;
        }
        if (present.contains(taken[k].id)) continue;
        const auto at = std::clamp<qsizetype>(positions[k] - gone, 0, qsizetype(items.size()));
        items.insert(std::size_t(at), taken[k]);
        restored = true;
    }
    return restored;
}

}  // namespace

QCoro::Task<void> FileManagerCubit::createDirectory(QString name) {
    const RequestSlot::Request request = listing_.alongside();
    std::optional<FileManagerDirectory> parent;
    if (const auto* shown = state().dir()) parent = shown->withoutChildren();
    QCoro::Task<FileManagerDirectory> creation = repository_->createDirectory(name, parent);
    std::optional<FileManagerDirectory> created =
        co_await whileCurrent(request, std::move(creation));
    if (!created || !parent) co_return;
    // Only into the folder it was made in, and only once: the user may have opened another
    // folder meanwhile, or a listing made since may hold it already.
    const auto* shown = state().dir();
    if (!shown || shown->id != parent->id) co_return;
    if (std::any_of(shown->directories.begin(), shown->directories.end(),
                    [&](const FileManagerDirectory& d) { return d.id == created->id; }))
        co_return;
    FileManagerDirectory folder = *shown;
    folder.directories.insert(0, std::move(*created));
    update([&](FileManagerState& s) { s.directory = std::move(folder); });
}

QCoro::Task<void> FileManagerCubit::deleteItems(IdList directoryIds, IdList fileIds) {
    startDeletions(std::move(directoryIds), std::move(fileIds));
    co_return;
}

QCoro::Task<DeletionReport> FileManagerCubit::deleteItemsReported(IdList directoryIds,
                                                                  IdList fileIds) {
    co_return co_await startDeletions(std::move(directoryIds), std::move(fileIds));
}

QCoro::Task<DeletionReport> FileManagerCubit::startDeletions(IdList directoryIds, IdList fileIds) {
    std::vector<FileManagerDirectory> folders;
    std::vector<FileManagerFile> files;
    std::vector<qsizetype> folderPositions, filePositions;
    QString folderId;
    if (const auto* shown = state().dir()) {
        FileManagerDirectory folder = *shown;
        folderId = folder.id;
        folders = takeItems(folder.directories, directoryIds, folderPositions);
        files = takeItems(folder.files, fileIds, filePositions);
        update([&](FileManagerState& s) {
            s.directory = std::move(folder);
            s.selectedDirectories = SelectedIds{};
            s.selectedFiles = SelectedIds{};
        });
    } else {
        update([&](FileManagerState& s) {
            s.selectedDirectories = SelectedIds{};
            s.selectedFiles = SelectedIds{};
        });
    }
    // Ids that are not listed are still deleted; only listed items can come back.
    return runDeletions(folderId, directoryIds, fileIds, std::move(folders), std::move(files),
                        std::move(folderPositions), std::move(filePositions));
}

QCoro::Task<DeletionReport> FileManagerCubit::runDeletions(
    QString folderId, IdList directoryIds, IdList fileIds,
    std::vector<FileManagerDirectory> folders, std::vector<FileManagerFile> files,
    std::vector<qsizetype> folderPositions, std::vector<qsizetype> filePositions) {
    const RequestSlot::Request life = listing_.alongside();
    // The deletions go on when the holder is closed or gone; the repository stays until then.
    const std::shared_ptr<IFileManagerRepository> repository = repository_;
    QSet<QString> failedFolders, failedFiles;
    QString message;
    DeletionReport report;
    for (const auto& [ids, isFolder] :
         {std::pair{&fileIds, false}, std::pair{&directoryIds, true}}) {
        for (const QString& id : *ids) {
            try {
                co_await repository->deleteItem(id, isFolder);
                (isFolder ? report.deletedDirectories : report.deletedFiles) << id;
            } catch (...) {
                message = describeListingError(std::current_exception()).message;
                (isFolder ? failedFolders : failedFiles).insert(id);
                logger().e(QStringLiteral("Deleting an item failed: ") + id, message);
            }
        }
    }
    report.failedDirectories = QStringList(failedFolders.begin(), failedFolders.end());
    report.failedFiles = QStringList(failedFiles.begin(), failedFiles.end());
    report.message = message;
    if (failedFolders.isEmpty() && failedFiles.isEmpty()) co_return report;
    if (!life.isCurrent()) co_return report;
    const auto* shown = state().dir();
    if (shown && shown->id == folderId) {
        FileManagerDirectory folder = *shown;
        const bool foldersBack =
            restoreItems(folder.directories, folders, folderPositions, failedFolders);
        if (restoreItems(folder.files, files, filePositions, failedFiles) || foldersBack)
            update([&](FileManagerState& s) { s.directory = std::move(folder); });
    }
    Q_EMIT deleteFailed(report.failedDirectories, report.failedFiles, message);
    co_return report;
}

void FileManagerCubit::addFile(FileManagerFile file, bool reloadTags) {
    std::vector<FileManagerFile> one;
    one.push_back(std::move(file));
    addFilesLocked(std::move(one), reloadTags);
}

void FileManagerCubit::addFiles(std::vector<FileManagerFile> files, bool reloadTags) {
    if (!files.empty()) addFilesLocked(std::move(files), reloadTags);
}

QCoro::Task<void> FileManagerCubit::addFilesLocked(std::vector<FileManagerFile> files,
                                                   bool reloadTags) {
    const RequestSlot::Request life = listing_.alongside();
    // Additions to one holder never interleave and apply in call order.
    auto guard = co_await lock_.lock();
    if (!life.isCurrent()) co_return;
    const auto* shown = state().dir();
    if (!shown) co_return;
    FileManagerDirectory folder = *shown;
    std::erase_if(files, [&](const FileManagerFile& file) { return file.parentId != folder.id; });
    if (files.empty()) co_return;
    addItems(folder.files, std::move(files));
    update([&](FileManagerState& s) { s.directory = std::move(folder); });
    if (reloadTags) co_await loadTags(listing_.join());
}

void FileManagerCubit::addDirectory(FileManagerDirectory added) {
    const auto* shown = state().dir();
    if (!shown || !added.parentId || shown->id != *added.parentId) return;
    FileManagerDirectory folder = *shown;
    addItem(folder.directories, std::move(added));
    update([&](FileManagerState& s) { s.directory = std::move(folder); });
    loadTags(listing_.join());
}

QCoro::Task<void> FileManagerCubit::refreshItem(bool isFolder, QString id, QString name,
                                                QString newId) {
    if (closed_) co_return;
    if (newId.isEmpty()) newId = id;
    const auto* shown = state().dir();
    bool found = false;
    FileManagerDirectory folder;
    if (shown) {
        folder = *shown;
        auto rename = [&](auto& items) {
            auto it = std::find_if(items.begin(), items.end(),
                                   [&](const auto& item) { return item.id == id; });
            if (it == items.end()) return false;
            auto& item = items.edit(it.index());
            item.name = name;
            // A path that spells the id changes with it.
            if (item.path == id) item.path = newId;
            item.id = newId;
            return true;
        };
        found = isFolder ? rename(folder.directories) : rename(folder.files);
    }
    if (!found) {
        setError(std::make_exception_ptr(
            std::runtime_error("Item not found in the listing: " + id.toStdString())));
        co_return;
    }
    update([&](FileManagerState& s) {
        s.directory = std::move(folder);
        if (newId == id) return;
        // The selection names the item by its new id: a copy of it then reads the renamed item.
        auto& selected = isFolder ? s.selectedDirectories : s.selectedFiles;
        if (!selected || !selected->contains(id)) return;
        IdList ids = selected->ids();
        std::replace(ids.begin(), ids.end(), id, newId);
        selected = SelectedIds(std::move(ids));
    });
}

}  // namespace corvanta
