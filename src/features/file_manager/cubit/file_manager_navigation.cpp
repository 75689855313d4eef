/*
 * Moves the cubit between folders and fills the shown listing: by folder, by root, by path,
 * through the history, page by page, and with the tags of its files. A navigation starts a new
 * request in `listing_`, and an answer that arrives after a later request has started is dropped.
 * Tag lookups and pages join the current listing instead, while work that has to survive a change
 * of folder runs alongside it, bound to the holder. Methods copy the folder from the state, change
 * the copy and publish it with `update`; after a wait they read the state again, because it may
 * have moved on.
 */
#include <QSet>
#include <algorithm>
#include <functional>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_services.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// No column means no sort is sent; any direction other than ascending is passed on as false.
std::optional<SortDescription> toSort(const std::optional<SortColumnDetails>& column) {
    if (!column) return std::nullopt;
    return SortDescription{column->name, column->sortDirection == SortDirection::ascending};
}

// A root record for the history or the breadcrumb when the service gave none
// yet.
FileManagerDirectory rootRecord(const QString& name, const QString& id, const Clock& clock) {
    FileManagerDirectory root = FileManagerDirectory::temp(name, id, DateTime::nowLocal(clock));
    // `navigateInHistory` picks the root route by this flag, and `navigateToByPath` finds the
    // start of its breadcrumb by it.
    root.isRoot = true;
    return root;
}

// Removes, per id that occurs more than once, the first entry with that id that was added
// locally: the server's page now brings the same item. Earlier pages were cleaned when they
// came and local additions replace entries of the same id, so only ids of the page (from
// `pageStart` on) can repeat a local addition; one pass keeps paging linear.
template <class Item>
void dropLocalDuplicates(ItemList<Item>& items, std::size_t pageStart) {
    // Id to position of the first local addition before the page. With X*, a, b shown and a page
    // of c, X, the map holds X at 0; the page's X matches it, entry 0 goes, and a, b, c, X remain.
    QHash<QString, std::size_t> localAdditions;
    // Walked in order, not looked up by index: this runs over the whole listing on every page.
    std::size_t i = 0;
    for (auto it = items.begin(); i < pageStart && it != items.end(); ++it, ++i)
        if (it->isNew && !localAdditions.contains(it->id)) localAdditions.insert(it->id, i);
    if (localAdditions.isEmpty()) return;
    std::vector<std::size_t> drops;
    for (std::size_t k = pageStart; k < items.size(); ++k) {
        auto it = localAdditions.find(items[k].id);
        if (it == localAdditions.end()) continue;
        drops.push_back(*it);
        // Taken out of the map once matched, so an id the page lists twice does not put the same
        // position into `drops` again, which would erase an unrelated item.
        localAdditions.erase(it);
    }
    // From the back, so the positions still to drop stay where they are.
    std::sort(drops.begin(), drops.end(), std::greater<>());
    for (std::size_t at : drops) items.erase(at);
}

// The key under which a file's tags are asked for. The same function has to be used to read the
// answer, or a file with a revision id would not find its tags.
QString tagKey(const FileManagerFile& file) {
    return file.revisionId.value_or(file.id);
}

}  // namespace

// An empty filter counts as no filter, so the repository never receives an empty string.
std::optional<QString> FileManagerCubit::sendFilter() const {
    const auto& filter = state().directoryFilter;
    if (filter && !filter->isEmpty()) return filter;
    return std::nullopt;
}

// Going to a folder already in the breadcrumb cuts off what follows it, anything else is appended:
// from root, A, B, opening A gives root, A and opening C gives root, A, B, C. Because a known
// folder keeps its entry, a reload leaves the breadcrumb as it is.
void FileManagerCubit::updateNavigation(const FileManagerDirectory& folder) {
    DirectoryList navigation = *state().navigation;
    auto found = std::find_if(navigation.begin(), navigation.end(),
                              [&](const FileManagerDirectory& d) { return d.id == folder.id; });
    if (found != navigation.end())
        navigation.erase(found + 1, navigation.end());
    else
        navigation.push_back(folder);
    update([&](FileManagerState& s) { s.navigation = std::move(navigation); });
}

void FileManagerCubit::addToNavigationHistory(const FileManagerDirectory& folder) {
    DirectoryList history = *state().navigationHistory;
    const int i = state().navigationHistoryIndex;
    const int n = int(history.size());
    // A new step discards the entries ahead of the current one: with R, A, B at index 1, going to
    // C leaves R, A, C at index 2. An index of -1 discards everything. An index past the end, as
    // after the history was cleared, discards nothing.
    if (i != n - 1 && i < n) history.erase(history.begin() + std::max(i + 1, 0), history.end());
    // Stored without its children, so the history does not hold on to whole listings.
    history.push_back(folder.withoutChildren());
    while (history.size() > std::size_t(kHistoryLimit)) history.erase(history.begin());
    const int length = int(history.size());
    update([&](FileManagerState& s) {
        s.navigationHistory = std::move(history);
        // Normally one step on. When the limit dropped the oldest entry, or the old index lay
        // beyond a cleared history, i + 1 is out of range and the last entry is taken: index 3
        // with one entry left becomes 0.
        s.navigationHistoryIndex = i + 1 < length ? i + 1 : length - 1;
    });
}

// Shows the given record at once, then replaces it with the repository's answer. The request
// starts before anything else, so an older answer can no longer land on top of the new folder.
QCoro::Task<void> FileManagerCubit::navigateTo(FileManagerDirectory folder,
                                               NavigateOptions options) {
    const RequestSlot::Request request = listing_.start();
    updateNavigation(folder);
    if (options.updateNavigationHistory) addToNavigationHistory(folder);
    update([&](FileManagerState& s) {
        s.directory = folder;
        s.loading = options.loading;
        if (options.clearFilter) s.directoryFilter.reset();
        // Unset means unknown, not finished: `handleLoadMoreRows` only refuses to ask when this is
        // false.
        s.directoryHasMoreItems.reset();
    });
    // Has to follow the update above, since the position is looked up by the id of the folder in
    // the state.
    const std::optional<PosInfo> position = getPositionObj();
    std::optional<int> limit;
    // A quiet refresh asks for as many items as were recorded with the offset, so that the rows at
    // that offset are there to return to.
    if (!options.loading && position) limit = position->itemCount;
    // The filter is read from the state only now, so one cleared above is not sent.
    QCoro::Task<FileManagerDirectory> listing =
        repository_->getDirectory(folder, limit, sendFilter(), toSort(state().sortColumnDetails));
    std::optional<FileManagerDirectory> answer = co_await whileCurrent(request, std::move(listing));
    if (!answer) co_return;
    update([&](FileManagerState& s) {
        s.directory = std::move(*answer);
        s.loading = false;
        // The selection was made in the previous listing and its ids need not occur in this one.
        s.selectedDirectories = SelectedIds{};
        s.selectedFiles = SelectedIds{};
        s.directoryHasMoreItems.reset();
    });
    // Not awaited: the listing is complete without tags, and they are merged in when they arrive.
    loadTags(request);
    // A folder shown before comes back where it was left; any other starts at its top, not at
    // the offset of the folder it was opened from.
    if (jumpToOffset_) jumpToOffset_(position ? position->offset : 0);
}

QCoro::Task<void> FileManagerCubit::navigateToRoot(NavigateToRootOptions options) {
    const RequestSlot::Request request = listing_.start();
    const std::optional<QString> libraryName = services_.libraryName(libraryId());
    update([&](FileManagerState& s) {
        s.loading = options.loading;
        s.hasError = false;
        s.errorMessage.clear();
        s.exceptionCode.reset();
        if (options.clearFilter) s.directoryFilter.reset();
        // Cleared before the root is added below, so the root becomes the first entry of the new
        // history.
        if (options.clearHistory) s.navigationHistory = DirectoryList{};
        s.directoryHasMoreItems.reset();
    });
    if (options.updateNavigationHistory)
        addToNavigationHistory(
            rootRecord(libraryName.value_or(QStringLiteral("root")), libraryId(), clock_));
    QCoro::Task<FileManagerDirectory> listing = repository_->getRoot(sendFilter());
    std::optional<FileManagerDirectory> answer = co_await whileCurrent(request, std::move(listing));
    if (!answer) co_return;
    // A copy, as the shown root takes the library's name while the breadcrumb receives the record
    // as the repository returned it.
    FileManagerDirectory shown = *answer;
    if (libraryName) shown.name = *libraryName;
    update([&](FileManagerState& s) {
        s.directory = std::move(shown);
        s.loading = false;
        s.navigation = DirectoryList{std::move(*answer)};
        s.selectedDirectories = SelectedIds{};
        s.selectedFiles = SelectedIds{};
        s.directoryHasMoreItems.reset();
    });
    loadTags(request);
    if (jumpToOffset_) {
        // Looked up after the answer is in the state, because only then is the root the shown
        // folder whose id forms the key.
        const auto position = getPositionObj();
        jumpToOffset_(position ? position->offset : 0);
    }
    // Arriving at the root forgets all remembered offsets. This has to come after the jump, which
    // still needs the root's own.
    positions_.clear();
}

// Resolves the path one prefix at a time, so that each folder on the way gets its breadcrumb
// entry: for docs/img it asks for docs, then for docs/img. Directory and breadcrumb stay untouched
// until all steps are found.
QCoro::Task<void> FileManagerCubit::navigateToByPath(QStringList components) {
    const RequestSlot::Request request = listing_.start();
    update([&](FileManagerState& s) {
        s.loading = true;
        s.directoryFilter.reset();
        s.directoryHasMoreItems.reset();
    });
    DirectoryList breadcrumb;
    for (const auto& entry : *state().navigation)
        if (entry.isRoot) breadcrumb.push_back(entry);
    if (breadcrumb.empty()) {
        const auto& lib = repository_->info().lib;
        breadcrumb.push_back(rootRecord(lib.name, lib.id, clock_));
    }
    // In such a repository the first component names the library, which the root entry already
    // covers.
    if (repository_->firstPathComponentIsLibraryId() && !components.isEmpty())
        components.removeFirst();
    for (qsizetype k = 1; k <= components.size(); ++k) {
        // Failures reach the caller; the loading record stays.
        QCoro::Task<std::optional<FileManagerDirectory>> step =
            repository_->getDirectoryByPath(components.mid(0, k));
        auto folder = co_await request.guard(std::move(step), repository_);
        // Two different blanks: an empty outer value means the request was overtaken and ends
        // quietly, an empty inner one means there is no such folder and is an error for the
        // caller.
        if (!folder) co_return;
        if (!*folder)
            throw std::runtime_error("Folder not found: " + components.at(k - 1).toStdString());
        breadcrumb.push_back(std::move(**folder));
    }
    update([&](FileManagerState& s) {
        // Copied before the next line moves the breadcrumb away. With no components left this is
        // the root entry, and `reload` then takes the root route.
        s.directory = breadcrumb.back();
        s.navigation = std::move(breadcrumb);
    });
    co_await reload();
}

void FileManagerCubit::navigateInHistory(bool forward) {
    const DirectoryList& history = *state().navigationHistory;
    const int n = int(history.size());
    const int index = state().navigationHistoryIndex;
    // An index beyond the end counts as the last entry. With three entries at index 2, back gives
    // 1, while forward gives 3 and is refused.
    const int current = index < n ? index : n - 1;
    const int target = current + (forward ? 1 : -1);
    if (target < 0 || target >= n) return;
    // A copy, because the navigation below publishes new states and the list this entry sits in
    // may go with the old one.
    const FileManagerDirectory entry = history.at(std::size_t(target));
    // Not awaited: each runs up to its first wait and continues later.
    if (entry.isRoot)
        navigateToRoot({.updateNavigationHistory = false});
    else
        navigateTo(entry, {.updateNavigationHistory = false});
    // The navigation was told to leave the history alone, so the index is moved here, without
    // waiting for the listing or its success.
    update([&](FileManagerState& s) { s.navigationHistoryIndex = target; });
}

QCoro::Task<void> FileManagerCubit::reload(bool loading) {
    const RequestSlot::Request life = listing_.alongside();
    // Held, so the folder outlives the states emitted below.
    const auto held = state().directory;
    const FileManagerDirectory* shown = held ? &held->get() : nullptr;
    // Nothing is listed although the folder has a size or is the root, so loading is shown even if
    // the caller asked for a quiet reload. A folder of size 0 other than the root stays quiet.
    const bool forced = shown && shown->directories.empty() && shown->files.empty() &&
                        (shown->size != 0 || shown->isRoot);
    // Error and paging flag are cleared here because `navigateTo` does not touch them.
    update([&](FileManagerState& s) {
        s.loadingMore = false;
        s.hasError = false;
        s.errorMessage.clear();
        s.exceptionCode.reset();
        s.directoryHasMoreItems.reset();
    });
    if (shown && !shown->isRoot) {
        co_await navigateTo(
            *shown,
            {.clearFilter = false, .loading = forced || loading, .updateNavigationHistory = false});
    } else {
        co_await navigateToRoot({.clearFilter = false,
                                 .clearHistory = false,
                                 .loading = forced || loading,
                                 .updateNavigationHistory = false});
    }
    // The holder may have been closed during the wait; a mere change of folder does not stop the
    // step below.
    if (!life.isCurrent()) co_return;
    // The listing is already loaded by now, so a standard exception from this step is only logged
    // and does not fail the reload.
    try {
        services_.addStorageConnections(libraryId(), repository_->tenantId());
    } catch (const std::exception& e) {
        logger().d(QStringLiteral("Error while connecting user to connection: ") +
                   QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> FileManagerCubit::handleLoadMoreRows() {
    const FileManagerDirectory* shown = state().dir();
    // Only an explicit false ends paging; an unset value still asks. The loading flag keeps a
    // second call from fetching the same page while one is under way.
    if (!shown || state().directoryHasMoreItems == false || state().loadingMore) co_return;
    // The page belongs to the shown listing; the loading flag to the holder as long as it is open.
    const RequestSlot::Request listing = listing_.join();
    const RequestSlot::Request life = listing_.alongside();
    // The repository appends the page behind the entries of the folder it is given; the copy
    // shares the loaded entries with the state.
    FileManagerDirectory folder = *shown;
    // Counted before the folder is moved into the call; these numbers mark where the page begins
    // in the answer.
    const std::size_t foldersBefore = folder.directories.size();
    const std::size_t filesBefore = folder.files.size();
    update([](FileManagerState& s) { s.loadingMore = true; });
    std::optional<FileManagerDirectory> answer;
    try {
        QCoro::Task<FileManagerDirectory> page =
            repository_->loadMore(std::move(folder), toSort(state().sortColumnDetails));
        answer = co_await life.guard(std::move(page), repository_);
        if (!answer) co_return;
    } catch (...) {
    }
    if (!answer || !listing.isCurrent() || !state().dir()) {
        // A failed page, or one for a folder that is no longer shown: a later call
        // tries again.
        update([](FileManagerState& s) {
            s.loadingMore = false;
            s.directoryHasMoreItems.reset();
        });
        co_return;
    }
    // A total that has not changed means the page brought nothing more: 50 before and 80 after
    // keeps paging on, 50 and 50 ends it. Compared before the answer goes into the state, as
    // afterwards both sides would be the same.
    const bool hasMore = state().dir()->totalElemts() != answer->totalElemts();
    std::vector<QString> pageFileIds;
    // Collected before duplicates are dropped, since dropping shifts the entries and `filesBefore`
    // would no longer be the start of the page. The minimum covers an answer shorter than the old
    // listing.
    for (std::size_t i = std::min(filesBefore, answer->files.size()); i < answer->files.size(); ++i)
        pageFileIds.push_back(answer->files[i].id);
    dropLocalDuplicates(answer->directories, foldersBefore);
    dropLocalDuplicates(answer->files, filesBefore);
    update([&](FileManagerState& s) {
        s.directory = std::move(*answer);
        s.loadingMore = false;
        s.directoryHasMoreItems = hasMore;
    });
    co_await loadTagsLoadMore(listing, std::move(pageFileIds));
}

// Collects the keys of the whole listing at once and hands them over by value, so a later change
// of the state does not alter what is asked.
QCoro::Task<void> FileManagerCubit::loadTags(RequestSlot::Request listing) {
    QStringList keys;
    if (const auto* shown = state().dir())
        for (const auto& file : shown->files) keys << tagKey(file);
    return mergeTags(std::move(listing), std::move(keys), std::nullopt);
}

QCoro::Task<void> FileManagerCubit::loadTagsLoadMore(RequestSlot::Request listing,
                                                     std::vector<QString> pageFileIds) {
    const std::size_t pageSize = pageFileIds.size();
    // The page size makes `mergeTags` touch only the files at the end; the tags of earlier pages
    // stay.
    return mergeTags(std::move(listing), QStringList(pageFileIds.begin(), pageFileIds.end()),
                     pageSize);
}

QCoro::Task<void> FileManagerCubit::mergeTags(RequestSlot::Request listing, QStringList keys,
                                              std::optional<std::size_t> pageSize) {
    FileManagerServices& services = services_;
    const QString tenantId = repository_->tenantId();
    // Without keys, or on a local connection, there is nothing to look up and no state is
    // published.
    if (keys.isEmpty() || services.isLocalConnection(tenantId)) co_return;
    // Tags for a listing that a later request has replaced would wipe the new files' tags.
    QCoro::Task<TagMap> lookup = services.getTags(keys, tenantId);
    const std::optional<TagMap> tags = co_await whileCurrent(listing, std::move(lookup));
    if (!tags || !state().dir()) co_return;
    // The listing as it is now: it may have changed during the wait.
    FileManagerDirectory folder = *state().dir();
    const std::size_t count = folder.files.size();
    // The page is counted from the end: 80 files with a page of 30 start at 50. Local additions go
    // in ahead of the loaded files, so one made during the wait does not shift that tail. The
    // minimum keeps the start from going below 0 if the listing has shrunk.
    const std::size_t first = pageSize ? count - std::min(*pageSize, count) : 0;
    for (std::size_t i = first; i < count; ++i) {
        const FileManagerFile& file = folder.files[i];
        // Has to match how the keys were made: a page asks by file id, a full listing by `tagKey`.
        auto it = tags->constFind(pageSize ? file.id : tagKey(file));
        std::optional<std::vector<FileTag>> merged;
        // A file missing from the answer ends up without tags, which also removes those it had
        // before.
        if (it != tags->constEnd()) merged = *it;
        // Unchanged files stay shared with the earlier states.
        if (file.tags != merged) folder.files.edit(i).tags = std::move(merged);
    }
    update([&](FileManagerState& s) { s.directory = std::move(folder); });
}

QCoro::Task<void> FileManagerCubit::reloadTagsOf(QString fileId) {
    const FileManagerDirectory* shown = state().dir();
    if (closed_ || !shown) co_return;
    QString key;
    for (const auto& file : shown->files)
        if (file.id == fileId) key = tagKey(file);
    const QString tenantId = repository_->tenantId();
    // The key stays empty when the file is not listed, and then no request is made.
    if (key.isEmpty() || services_.isLocalConnection(tenantId)) co_return;
    QStringList keys;
    keys << key;
    QCoro::Task<TagMap> lookup = services_.getTags(keys, tenantId);
    const std::optional<TagMap> tags = co_await whileCurrent(listing_.join(), std::move(lookup));
    if (!tags || !state().dir()) co_return;
    FileManagerDirectory folder = *state().dir();
    bool changed = false;
    // Searched again by id, since the file may have moved or gone during the wait. The answer is
    // still read under the key it was requested with.
    for (std::size_t i = 0; i < folder.files.size(); ++i) {
        const FileManagerFile& file = folder.files[i];
        if (file.id != fileId) continue;
        const auto it = tags->constFind(key);
        std::optional<std::vector<FileTag>> merged;
        if (it != tags->constEnd()) merged = *it;
        if (file.tags == merged) continue;
        folder.files.edit(i).tags = std::move(merged);
        changed = true;
    }
    // Published only if the tags differ, so an unchanged answer causes no new state.
    if (changed) update([&](FileManagerState& s) { s.directory = std::move(folder); });
}

void FileManagerCubit::setPosition(double offset, int itemCount) {
    const FileManagerDirectory* shown = state().dir();
    if (!shown) return;
    // Keyed by view mode as well as folder, so an offset recorded in one view is not applied in
    // another.
    positions_.insert({shown->id, int(state().viewMode)}, PosInfo{itemCount, offset});
}

// Empty when no folder is shown or nothing was recorded for it in the current view mode; the
// navigation then jumps to 0.
std::optional<PosInfo> FileManagerCubit::getPositionObj() const {
    const FileManagerDirectory* shown = state().dir();
    if (!shown) return std::nullopt;
    auto it = positions_.constFind({shown->id, int(state().viewMode)});
    if (it == positions_.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace corvanta
