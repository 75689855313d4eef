/*
 * Passes the tab strip's lookups and changes on to one FavoritesCubit and keeps no copy of the
 * favourites. A folder is looked up by library and directory and answered with the favourite's id,
 * which is what removeFavorite takes back. The cubit is held by reference, so it must outlive the
 * adapter.
 */
#pragma once

#include "features/file_manager/cubit/file_manager_favorites.h"
#include "features/home/favorites/cubit/favorites_cubit.h"

namespace corvanta {

// The favourites as the tab strip's star reads and changes them.
class FileManagerFavoritesAdapter : public IFileManagerFavorites {
public:
    explicit FileManagerFavoritesAdapter(FavoritesCubit& favorites) : favorites_(favorites) {}

    std::optional<QString> getFileManagerFavorite(
        const DocumentLibraryInfo& library, const FileManagerDirectory& folder) const override {
        const auto found = favorites_.getFileManagerFavorite(library, folder);
        return found ? std::optional<QString>(found->id()) : std::nullopt;
    }
    void addFileManagerFavorite(const DocumentLibraryInfo& library,
                                const FileManagerDirectory& folder) override {
        favorites_.addFileManagerFavorite(library, folder);
    }
    void removeFavorite(const QString& favoriteId) override {
        // An id that is not in the map is ignored, so removing the same favourite twice is
        // harmless.
        const auto it = favorites_.state().favorites.constFind(favoriteId);
        if (it != favorites_.state().favorites.cend()) favorites_.removeFavorite(it.value());
    }
    CubitBase* changeSource() const override { return &favorites_; }

private:
    FavoritesCubit& favorites_;
};

}  // namespace corvanta
