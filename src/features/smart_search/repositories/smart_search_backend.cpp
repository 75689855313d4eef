/*
 * Forwards each request of the smart search to the backend client, and the tenant actions to the
 * extensions controller. The methods are thin coroutines: they move their arguments into one call,
 * await it and hand on its result. Nothing is caught, so an exception reaches whoever awaits the
 * task. No method touches a member after its await.
 */
#include "features/smart_search/repositories/smart_search_backend.h"

#include "features/extensions/extensions_controller.h"
#include "utils/backend/backend_client.h"

namespace corvanta {

QCoro::Task<std::optional<BackEndSearchResultV2>> BackendSmartSearch::search(
    SearchEngineQuery query) {
    co_return co_await backend_.getSearchEngineV2Results(std::move(query));
}

QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendSmartSearch::documentTypeSuggestions(
    std::optional<QString> text, std::vector<BackEndQuickResult> chips, QStringList libraryIds) {
    co_return co_await backend_.getDocumentTypeSuggestions(std::move(text), std::move(chips),
                                                           std::move(libraryIds));
}

QCoro::Task<std::vector<BackEndQuickResult>> BackendSmartSearch::customFieldSuggestions(
    std::optional<QString> text, std::vector<BackEndQuickResult> chips, QStringList libraryIds) {
    co_return co_await backend_.getCustomFieldSuggestions(std::move(text), std::move(chips),
                                                          std::move(libraryIds));
}

// The second argument is fixed here, so callers choose the libraries only.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendSmartSearch::activeDocumentTypes(
    QStringList libraryIds) {
    co_return co_await backend_.getDocumentTypesByDocLib(std::move(libraryIds), true);
}

QCoro::Task<std::vector<BackEndExternalDocumentResult>> BackendSmartSearch::externalDocuments(
    QString libraryId, QStringList documentIds, std::optional<QString> tenantId) {
    co_return co_await backend_.getExternalDocumentsByIds(
        std::move(libraryId), std::move(documentIds), std::move(tenantId));
}

QCoro::Task<SearchViewsAnswer> BackendSmartSearch::searchViews() {
    co_return co_await backend_.getSearchViews();
}

QCoro::Task<SearchView> BackendSmartSearch::saveView(SearchView view) {
    co_return co_await backend_.updateOrCreateSearchView(std::move(view));
}

QCoro::Task<void> BackendSmartSearch::setFavorite(SearchView view) {
    co_await backend_.setSearchViewFavorite(std::move(view));
}

// The action is passed on as a bare pointer and is not owned here, so it has to stay alive as long
// as the called controller uses it.
QCoro::Task<void> BackendSmartSearch::runExtensionAction(const SearchViewActionExtension* action,
                                                         QStringList documentIds, SearchView view) {
    // Thrown inside a coroutine, this is stored in the task and reaches the caller at its await,
    // not at the call itself.
    if (!extensions_) throw std::runtime_error("No search-view actions are set up");
    co_await extensions_->runExtensionAction(action, std::move(documentIds), std::move(view));
}

}  // namespace corvanta
