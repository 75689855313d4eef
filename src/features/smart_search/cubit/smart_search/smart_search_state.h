#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/smart_search/models/search_model.h"
#include "models/search_view.h"
#include "utils/backend/models/back_end_search.h"

namespace corvanta {

// The state of the one smart search: the query, the active view, the paged result, the
// suggestions for the query and the saved views. Lists are shared between copies.
struct SmartSearchState {
    // Set (at least to "") by the first search.
    std::optional<QString> search;
    // A typed query waits for its debounce.
    bool userIsTyping = false;
    SearchModel searchResult;
    // The filter area of the search page is shown.
    bool showFilter = false;
    SearchView activeSearchView;
    // The active view's selections differ from a default view since it was set or saved.
    bool activeSearchViewHasChanges = false;
    QList<BackEndDocumentTypeResult> documentTypeSuggestions;
    QList<BackEndQuickResult> customFieldSuggestions;
    bool documentTypeSuggestionsLoading = false;
    bool customFieldSuggestionsLoading = false;
    // The saved views of every connection.
    QList<SearchView> searchViews;
    bool searchViewsLoading = false;
    bool searchViewSaving = false;
    // A silent refresh runs.
    bool isSilentLoading = false;
    // Only the user's own activities.
    bool myActivities = false;
    BackEndSearchType searchType = BackEndSearchType::all;
    // The active document types of every library.
    QList<BackEndDocumentTypeResult> allDocumentTypes;
    // Why the newest page request failed; the page is offered again with a retry.
    std::optional<QString> searchError;
    // A search-view action runs over the hits (one at a time).
    bool extensionActionRunning = false;

    bool operator==(const SmartSearchState&) const = default;

    // Typing, or the shown page still loading.
    bool loading() const { return userIsTyping || searchResult.curPageLoading(); }
    QString toString() const;
};

}  // namespace corvanta
