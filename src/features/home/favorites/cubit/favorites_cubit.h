#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "features/home/favorites/models/favorites_state.h"
#include "models/search_view.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

class ISmartSearchFavorites;

// The favourite folders and search views of the whole program, in the user's order, kept in the
// store under "FavoritesCubit". One instance lives as long as the program: a workspace load
// reloads it in place and every whole-store clear empties it.
//
// Keys are the folder's id followed by the library's id, or the view's id. Look-ups compare the
// kind and both ids, never the key alone: a key that another favourite already holds gets a
// suffix, so a folder and a view (or two folder pairs) never share an entry.
class FavoritesCubit : public HydratedCubit<FavoritesState> {
public:
    static constexpr const char* kStorageKey = "FavoritesCubit";

    explicit FavoritesCubit(CorvantaHydratedStorage& store, QObject* parent = nullptr);
    ~FavoritesCubit() override;

    // The search state holder; null while none is there (view favourites then only go locally).
    void setSmartSearch(ISmartSearchFavorites* search) { search_ = search; }
    ISmartSearchFavorites* smartSearch() const { return search_; }

    void addFileManagerFavorite(const DocumentLibraryInfo& library,
                                const FileManagerDirectory& folder);
    std::optional<FavoriteModel> getFileManagerFavorite(const DocumentLibraryInfo& library,
                                                        const FileManagerDirectory& folder) const;
    // The key under which the favourite is stored now; none when it is gone.
    std::optional<QString> keyOf(const FavoriteModel& favorite) const;
    void removeFavorite(const FavoriteModel& favorite);
    // False, changing nothing, for a view favourite whose id is no integer or a favourite that
    // is gone.
    bool updateFavoriteName(const FavoriteModel& favorite, const QString& name);
    // Moves the entry at `oldIndex` to before the entry at `newIndex` (counted before the
    // removal). Indexes outside the list are ignored.
    void reorderFavorites(int oldIndex, int newIndex);
    // The same for a dragged entry known by its key: a list that changed since the drag began
    // moves the dragged entry still; a key that is gone moves nothing.
    void reorderFavorite(const QString& key, int oldIndex, int newIndex);
    // `completeList`: the views are all the user has (after a load), so view favourites of other
    // views go; otherwise only the given views are brought in line.
    void updateSearchViewFavorites(const std::vector<SearchView>& views, bool completeList);

    // Before a workspace load replaces the stored favourites: no state is written meanwhile.
    void close() { closed_ = true; }
    // After it: the stored favourites are taken up in place, so every view keeps a live holder.
    void reload();

protected:
    std::optional<FavoritesState> fromJson(const json& value) const override;
    std::optional<json> toJson(const FavoritesState& state) const override;
    void onChange(const FavoritesState& state) override;

private:
    struct Ref {
        bool view = false;
        QString first;
        QString second;
        bool operator==(const Ref&) const = default;
    };
    friend std::size_t qHash(const Ref& ref, std::size_t seed) {
        return qHashMulti(seed, ref.view, ref.first, ref.second);
    }
    static Ref refOf(const FavoriteModel& favorite);
    static Ref folderRef(const DocumentLibraryInfo& library, const FileManagerDirectory& folder);
    // `natural`, or it with the first free suffix when another favourite holds it.
    static QString freeKey(const QHash<QString, FavoriteModel>& favorites, const QString& natural);
    void rebuildIndex();
    void onStoreCleared();

    QHash<Ref, QString> keyByRef_;
    ISmartSearchFavorites* search_ = nullptr;
    bool closed_ = false;
};

}  // namespace corvanta
