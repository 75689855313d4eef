#pragma once

#include <QString>
#include <vector>

#include "models/search_view.h"

namespace corvanta {

class CubitBase;

// What the favourites use of the search state holder: its saved views, their favourite mark and
// name, and opening one in the global search.
class ISmartSearchFavorites {
public:
    virtual ~ISmartSearchFavorites() = default;
    virtual std::vector<SearchView> searchViews() const = 0;
    // Signals when the views may have changed (a load can bring the views the stored favourites
    // already name, which changes no favourite but makes them openable); none: never.
    virtual CubitBase* viewChanges() const { return nullptr; }
    // Flips the view's favourite mark on the backend and reports the changed view back to
    // `FavoritesCubit::updateSearchViewFavorites`.
    virtual void toogleSearchViewFavorite(const SearchView& view) = 0;
    // Saves a copy of the view with the new name; not awaited.
    virtual void renameSearchViewById(int id, const QString& name) = 0;
    virtual void setActiveSearchView(const SearchView& view) = 0;
    // Shows the global search.
    virtual void handleNavigateToSmartSearch() = 0;
};

}  // namespace corvanta
