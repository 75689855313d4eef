#pragma once

#include <functional>

#include "features/home/favorites/cubit/smart_search_favorites.h"

namespace corvanta {

class SmartSearchCubit;
class ToastSink;

// The favourites' side of the search: its views, the favourite toggle and renames (whose
// failures show as error toasts), and opening a view in the search.
class SmartSearchFavoritesAdapter : public ISmartSearchFavorites {
public:
    SmartSearchFavoritesAdapter(SmartSearchCubit& search, ToastSink* toasts)
        : search_(search), toasts_(toasts) {}
    // Shows the search; set by the screens.
    void setNavigate(std::function<void()> navigate) { navigate_ = std::move(navigate); }

    std::vector<SearchView> searchViews() const override;
    CubitBase* viewChanges() const override;
    void toogleSearchViewFavorite(const SearchView& view) override;
    void renameSearchViewById(int id, const QString& name) override;
    void setActiveSearchView(const SearchView& view) override;
    void handleNavigateToSmartSearch() override;

private:
    SmartSearchCubit& search_;
    ToastSink* toasts_;
    std::function<void()> navigate_;
};

}  // namespace corvanta
