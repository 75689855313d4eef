/*
 * Keeps the favourites, their order and an index from each favourite's identity to its key in
 * step. A change copies the state, edits map and order together and emits the copy; the change
 * hook then rebuilds the index and, unless the holder is closed, lets the base class store the
 * state. Look-ups go through the index, because a key may carry a suffix and does not tell by
 * itself which favourite it belongs to.
 */
#include "features/home/favorites/cubit/favorites_cubit.h"

#include <QPointer>
#include <QSet>

#include "features/home/favorites/cubit/smart_search_favorites.h"
#include "utils/logger.h"

namespace corvanta {

FavoritesCubit::FavoritesCubit(CorvantaHydratedStorage& store, QObject* parent)
    : HydratedCubit<FavoritesState>(store, FavoritesState{}, QString::fromUtf8(kStorageKey), {},
                                    parent) {
    hydrate();
    // Built here explicitly, so look-ups do not depend on hydrating having announced a change.
    rebuildIndex();
    // Guarded rather than removed at destruction: the store may be gone by then.
    store.addClearListener([self = QPointer<FavoritesCubit>(this)] {
        if (self) self->onStoreCleared();
    });
}

FavoritesCubit::~FavoritesCubit() = default;

std::optional<FavoritesState> FavoritesCubit::fromJson(const json& value) const {
    // Tidied on each read, so the order names every stored entry exactly once, which the index
    // arithmetic of reordering counts on.
    return FavoritesState::fromJson(value).withTidyOrder();
}

std::optional<json> FavoritesCubit::toJson(const FavoritesState& state) const {
    return state.toJson();
}

void FavoritesCubit::onChange(const FavoritesState& state) {
    // Done even while closed: the state still changes then and look-ups must follow it; only the
    // base class's storing is held back.
    rebuildIndex();
    if (!closed_) HydratedCubit<FavoritesState>::onChange(state);
}

void FavoritesCubit::reload() {
    closed_ = false;
    restore();
    // The restored entries may have other keys than the ones before, so the old index cannot be
    // kept.
    rebuildIndex();
}

void FavoritesCubit::onStoreCleared() {
    // The cleared account's favourites must not reach the next one; the empty state is not
    // written, the store stays empty until the next change.
    const bool wasClosed = closed_;
    closed_ = true;
    emit(FavoritesState{});
    // Put back rather than set to false: a clear that falls between close() and reload() must not
    // start the writing again.
    closed_ = wasClosed;
}

// The identity used for look-ups: folder 12 of library 3 gives {false, 12, 3} and view 123 gives
// {true, 123} with no second id, so the two differ even though both ask for the key 123.
FavoritesCubit::Ref FavoritesCubit::refOf(const FavoriteModel& favorite) {
    if (const auto* f = favorite.asFileManager()) return {false, f->directory.id, f->config.lib.id};
    return {true, favorite.id(), {}};
}

FavoritesCubit::Ref FavoritesCubit::folderRef(const DocumentLibraryInfo& library,
                                              const FileManagerDirectory& folder) {
    return {false, folder.id, library.lib.id};
}

QString FavoritesCubit::freeKey(const QHash<QString, FavoriteModel>& favorites,
                                const QString& natural) {
    if (!favorites.contains(natural)) return natural;
    // Counts from 2: with 123 and 123~2 taken the answer is 123~3. The loop ends because the map
    // is finite.
    for (int n = 2;; ++n) {
        QString key = natural + QLatin1Char('~') + QString::number(n);
        if (!favorites.contains(key)) return key;
    }
}

// Makes a full pass over the favourites at each change, so no changing method has to maintain the
// index itself.
void FavoritesCubit::rebuildIndex() {
    keyByRef_.clear();
    const auto& favorites = state().favorites;
    keyByRef_.reserve(favorites.size());
    for (auto it = favorites.cbegin(); it != favorites.cend(); ++it)
        keyByRef_.insert(refOf(it.value()), it.key());
}

std::optional<QString> FavoritesCubit::keyOf(const FavoriteModel& favorite) const {
    const auto it = keyByRef_.constFind(refOf(favorite));
    if (it == keyByRef_.cend()) return std::nullopt;
    return it.value();
}

void FavoritesCubit::addFileManagerFavorite(const DocumentLibraryInfo& library,
                                            const FileManagerDirectory& folder) {
    FavoritesState next = state();
    const auto known = keyByRef_.constFind(folderRef(library, folder));
    // A folder that is already a favourite keeps its key, and with it its place in the order, even
    // if that key has a suffix.
    const QString key = known != keyByRef_.cend()
                            ? known.value()
                            : freeKey(next.favorites, folder.id + library.lib.id);
    // Built afresh rather than from the stored entry, so adding a folder again takes its current
    // name and drops a custom one.
    FavoriteFileManager favorite;
    favorite.name = folder.name;
    favorite.id = key;
    favorite.config = library;
    // Only the folder itself is stored, not its listing.
    favorite.directory = folder.withoutChildren();
    next.favorites.insert(key, FavoriteModel::fileManager(std::move(favorite)));
    if (!next.favoritesOrder.contains(key)) next.favoritesOrder << key;
    emit(std::move(next));
}

std::optional<FavoriteModel> FavoritesCubit::getFileManagerFavorite(
    const DocumentLibraryInfo& library, const FileManagerDirectory& folder) const {
    const auto key = keyByRef_.constFind(folderRef(library, folder));
    if (key == keyByRef_.cend()) return std::nullopt;
    const auto it = state().favorites.constFind(key.value());
    if (it == state().favorites.cend()) return std::nullopt;
    return it.value();
}

// Unmarks the view in the search first and removes the local entry afterwards. The toggle may
// report back and remove the entry on its own, so the key is looked up only after it.
void FavoritesCubit::removeFavorite(const FavoriteModel& favorite) {
    if (search_) {
        if (const auto viewId = favorite.searchViewId()) {
            // Only a marked view is toggled: toggling an unmarked one would mark it, and its
            // report would bring the favourite straight back.
            for (const SearchView& view : search_->searchViews()) {
                if (view.id != *viewId) continue;
                if (view.isFavorite) search_->toogleSearchViewFavorite(view);
                // Leaves the loop at once, since the toggle may have changed the list being
                // walked.
                break;
            }
        }
    }
    // From the state as it is now: the toggle may have reported back meanwhile.
    const auto key = keyOf(favorite);
    // Also the way out when the toggle's report has already removed the entry.
    if (!key) return;
    FavoritesState next = state();
    next.favorites.remove(*key);
    next.favoritesOrder.removeOne(*key);
    emit(std::move(next));
}

bool FavoritesCubit::updateFavoriteName(const FavoriteModel& favorite, const QString& name) {
    const auto key = keyOf(favorite);
    if (!key) return false;
    // The stored entry is renamed, not the caller's, which may be older. The key came from the
    // index, which mirrors the state, so the entry exists.
    const FavoriteModel current = state().favorites.constFind(*key).value();
    FavoritesState next = state();
    if (const auto* folder = current.asFileManager()) {
        FavoriteFileManager renamed = *folder;
        // A folder keeps its own name and gets the new one beside it, whereas a view's name is
        // replaced.
        renamed.customName = name;
        next.favorites.insert(*key, FavoriteModel::fileManager(std::move(renamed)));
    } else {
        const auto viewId = current.searchViewId();
        if (!viewId) {
            logger().w(QStringLiteral("A search view favourite without a numeric id"),
                       current.id());
            return false;
        }
        // Without a search the new name is kept only here.
        if (search_) search_->renameSearchViewById(*viewId, name);
        FavoriteSearchView renamed = *current.asSearchView();
        renamed.name = name;
        next.favorites.insert(*key, FavoriteModel::searchView(std::move(renamed)));
    }
    emit(std::move(next));
    return true;
}

void FavoritesCubit::reorderFavorites(int oldIndex, int newIndex) {
    const auto size = state().favoritesOrder.size();
    // A new index equal to the size is allowed and means the end of the list.
    if (oldIndex < 0 || oldIndex >= size || newIndex < 0 || newIndex > size) return;
    FavoritesState next = state();
    const QString key = next.favoritesOrder.takeAt(oldIndex);
    // Taking the entry out shifts the later ones down by one. For A, B, C, D moved from 0 to 3, B,
    // C, D remain and A goes in at 2, giving B, C, A, D.
    next.favoritesOrder.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, key);
    emit(std::move(next));
}

void FavoritesCubit::reorderFavorite(const QString& key, int oldIndex, int newIndex) {
    const QStringList& order = state().favoritesOrder;
    if (oldIndex < 0 || oldIndex >= order.size() || order[oldIndex] != key) {
        // Only the old index is corrected; the new one is used as given and checked by
        // reorderFavorites.
        oldIndex = int(order.indexOf(key));
        if (oldIndex < 0) return;
    }
    reorderFavorites(oldIndex, newIndex);
}

// Brings the view favourites in line on one copy of the state and emits once, however many views
// are given.
void FavoritesCubit::updateSearchViewFavorites(const std::vector<SearchView>& views,
                                               bool completeList) {
    FavoritesState next = state();
    // The view favourites by view id; folder entries are never touched here.
    QHash<QString, QString> viewKeys;
    for (auto it = next.favorites.cbegin(); it != next.favorites.cend(); ++it)
        if (it.value().isSearchView()) viewKeys.insert(it.value().id(), it.key());
    auto drop = [&next, &viewKeys](const QString& viewId) {
        const auto it = viewKeys.constFind(viewId);
        if (it == viewKeys.cend()) return;
        next.favorites.remove(it.value());
        next.favoritesOrder.removeOne(it.value());
        // Forgotten here too, so the pruning below does not meet the view again and a later mark
        // in the same list adds it as new.
        viewKeys.erase(it);
    };
    QSet<QString> given;
    for (const SearchView& view : views) {
        const QString id = QString::number(view.id);
        given.insert(id);
        if (!view.isFavorite) {
            drop(id);
            continue;
        }
        const auto known = viewKeys.constFind(id);
        // Checked against the copy being edited, so keys given out earlier in this loop count as
        // taken.
        const QString key = known != viewKeys.cend() ? known.value() : freeKey(next.favorites, id);
        next.favorites.insert(key, FavoriteModel::searchView({view.name, id, view.editable}));
        // A view given twice then finds this key instead of getting a second entry with a suffix.
        viewKeys.insert(id, key);
        if (!next.favoritesOrder.contains(key)) next.favoritesOrder << key;
    }
    if (completeList) {
        // A copy of the ids, because dropping one erases it from the hash.
        const QStringList ids = viewKeys.keys();
        for (const QString& id : ids)
            if (!given.contains(id)) drop(id);
    }
    emit(std::move(next));
}

}  // namespace corvanta
