#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/home/favorites/cubit/smart_search_favorites.h"

namespace corvanta::test {

// A folder of a library, as the favourites take them.
inline DocumentLibraryInfo favoriteLibrary(const QString& id, const QString& tenantId = "t1") {
    DocumentLibraryInfo library;
    library.lib.id = id;
    library.lib.name = "Library " + id;
    library.site.displayName = "Site " + id;
    library.tenantId = tenantId;
    return library;
}

inline FileManagerDirectory favoriteFolder(const QString& id, const QString& name = {}) {
    FileManagerDirectory folder;
    folder.id = id;
    folder.name = name.isEmpty() ? "Folder " + id : name;
    folder.path = "/" + folder.name;
    return folder;
}

// The search state holder as the favourites meet it: its views, and a toggle that reports the
// changed view back at once, as the real one does.
class SmartSearchDouble : public ISmartSearchFavorites {
public:
    explicit SmartSearchDouble(FavoritesCubit* favorites = nullptr) : favorites_(favorites) {}
    std::vector<SearchView> views;
    std::vector<int> toggled;
    std::vector<std::pair<int, QString>> renamed;
    std::vector<int> activated;
    int navigations = 0;
    // Signals a change of the views, as the search's state holder does.
    std::shared_ptr<Cubit<int>> viewsLoaded = std::make_shared<Cubit<int>>(0);

    std::vector<SearchView> searchViews() const override { return views; }
    CubitBase* viewChanges() const override { return viewsLoaded.get(); }
    void toogleSearchViewFavorite(const SearchView& view) override {
        toggled.push_back(view.id);
        for (SearchView& v : views) {
            if (v.id != view.id) continue;
            v.isFavorite = !v.isFavorite;
            if (favorites_) favorites_->updateSearchViewFavorites({v}, false);
        }
    }
    void renameSearchViewById(int id, const QString& name) override {
        renamed.emplace_back(id, name);
    }
    void setActiveSearchView(const SearchView& view) override { activated.push_back(view.id); }
    void handleNavigateToSmartSearch() override { ++navigations; }

private:
    FavoritesCubit* favorites_;
};

inline SearchView searchView(int id, const QString& name, bool favorite, bool editable = true) {
    SearchView v;
    v.id = id;
    v.name = name;
    v.isFavorite = favorite;
    v.editable = editable;
    return v;
}

}  // namespace corvanta::test
