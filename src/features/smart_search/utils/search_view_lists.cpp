/*
 * Splits the saved views into the select's tabs by kind and search text, and derives the state of
 * the buttons beside it from the active view and whether it has changes.
 */
#include "features/smart_search/utils/search_view_lists.h"

#include <functional>

#include "utils/localization.h"

namespace corvanta::smart_search {

std::vector<SearchViewTab> searchViewTabs(const QList<SearchView>& views,
                                          const std::optional<QString>& query) {
    const auto favorite = [](const SearchView& v) { return v.isFavorite; };
    const auto isPublic = [](const SearchView& v) { return v.isPublic; };
    const auto isPrivate = [](const SearchView& v) { return !v.isPublic; };
    // This is the order of the tabs, and emptyKeys must follow it, as both are read with the same
    // index. A public favourite lands in two tabs, the first and the second.
    const std::function<bool(const SearchView&)> kinds[] = {favorite, isPublic, isPrivate};
    const char* emptyKeys[] = {"search_view.no_favorites", "search_view.no_public",
                               "search_view.no_private"};
    std::vector<SearchViewTab> tabs(3);
    for (int t = 0; t < 3; ++t) {
        bool anyOfKind = false;
        for (const SearchView& view : views) {
            if (!kinds[t](view)) continue;
            // Set before the name is tested, so that the empty text can tell a query without
            // matches from a kind with no views at all.
            anyOfKind = true;
            if (query && !view.name.toLower().contains(query->toLower())) continue;
            tabs[std::size_t(t)].views.push_back(view);
        }
        tabs[std::size_t(t)].emptyText =
            anyOfKind ? corvanta::tr("search_view.no_found", {query.value_or(QString())})
                      : corvanta::tr(emptyKeys[t]);
    }
    return tabs;
}

SearchViewButtons searchViewButtons(const SearchView& active, bool hasChanges) {
    SearchViewButtons b;
    b.save = hasChanges && active.editable;
    b.saveAs = hasChanges;
    b.reset = hasChanges;
    b.resetToStored = !active.name.isEmpty();
    return b;
}

}  // namespace corvanta::smart_search
