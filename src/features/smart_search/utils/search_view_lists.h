#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "models/search_view.h"

namespace corvanta::smart_search {

// The three tabs of the saved-view select: favourites, public, private.
struct SearchViewTab {
    std::vector<SearchView> views;
    // What an empty tab says.
    QString emptyText;
};
std::vector<SearchViewTab> searchViewTabs(const QList<SearchView>& views,
                                          const std::optional<QString>& query);

// The saved-view buttons beside the select: save (an editable view with changes), save as and
// reset (any change).
struct SearchViewButtons {
    bool save = false;
    bool saveAs = false;
    bool reset = false;
    // A named view resets to its stored form ("common.reset_changes"); else "search.reset".
    bool resetToStored = false;
    bool operator==(const SearchViewButtons&) const = default;
};
SearchViewButtons searchViewButtons(const SearchView& active, bool hasChanges);

}  // namespace corvanta::smart_search
