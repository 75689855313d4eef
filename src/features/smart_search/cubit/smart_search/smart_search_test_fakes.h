#pragma once

// A search backend whose answers the test gives and releases in any order.
#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>
#include <stdexcept>

#include "features/extensions/search_view_action_extension.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/repositories/smart_search_backend.h"

namespace corvanta::test {

// One held call: released with an answer, or failed.
template <class T>
struct HeldCall {
    std::shared_ptr<QPromise<void>> gate = std::make_shared<QPromise<void>>();
    std::optional<T> answer;
    std::optional<std::string> error;
    bool released = false;
    HeldCall() { gate->start(); }
    void release(T value) {
        answer = std::move(value);
        released = true;
        gate->finish();
    }
    void fail(std::string message) {
        error = std::move(message);
        released = true;
        gate->finish();
    }
};

// A page of `total` hits named "hit <position>" for `page`.
inline BackEndSearchResultV2 pageOf(int page, int total, int size = 60) {
    BackEndSearchResultV2 answer;
    answer.pageIndex = page;
    answer.pageSize = size;
    answer.totalItemsCount = total;
    for (int p = page * size; p < std::min(total, (page + 1) * size); ++p) {
        BackEndExternalDocumentResult hit;
        hit.documentGuid = QStringLiteral("d%1").arg(p);
        hit.documentName = QStringLiteral("hit %1").arg(p);
        hit.documentLibraryGuid = QStringLiteral("lib-1");
        answer.files.push_back(std::move(hit));
    }
    return answer;
}

class FakeSearchBackend : public SmartSearchBackend {
public:
    // Searches answer at once from `total` unless held.
    bool holdSearches = false;
    int total = 0;
    // Suggestions answer at once unless held.
    bool holdSuggestions = false;
    std::vector<BackEndDocumentTypeResult> typeSuggestions;
    std::vector<BackEndQuickResult> fieldSuggestions;
    std::vector<BackEndDocumentTypeResult> activeTypes;
    SearchViewsAnswer views;
    // Saving answers the view with this id (0: the view's own id, or 500 for a new one).
    std::optional<std::string> saveError;
    std::optional<std::string> favoriteError;
    std::optional<std::string> actionError;
    // The status the action's service answers with instead of success.
    std::optional<int> actionRefusal;
    std::vector<BackEndExternalDocumentResult> documents;

    std::vector<SearchEngineQuery> queries;
    std::deque<std::shared_ptr<HeldCall<std::optional<BackEndSearchResultV2>>>> heldSearches;
    std::deque<std::shared_ptr<HeldCall<std::vector<BackEndQuickResult>>>> heldFieldSuggestions;
    std::vector<SearchView> saved;
    std::vector<SearchView> favorites;
    std::vector<QStringList> actionRuns;

    QCoro::Task<std::optional<BackEndSearchResultV2>> search(SearchEngineQuery query) override {
        queries.push_back(query);
        if (!holdSearches) co_return pageOf(query.pageIndex, total);
        auto call = std::make_shared<HeldCall<std::optional<BackEndSearchResultV2>>>();
        heldSearches.push_back(call);
        co_await call->gate->future();
        if (call->error) throw std::runtime_error(*call->error);
        co_return *call->answer;
    }
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> documentTypeSuggestions(
        std::optional<QString>, std::vector<BackEndQuickResult>, QStringList) override {
        // A copy: GCC 12 moves a member named in co_return.
        auto copy = typeSuggestions;
        co_return copy;
    }
    QCoro::Task<std::vector<BackEndQuickResult>> customFieldSuggestions(
        std::optional<QString>, std::vector<BackEndQuickResult>, QStringList) override {
        if (!holdSuggestions) {
            // A copy: GCC 12 moves a member named in co_return.
            auto copy = fieldSuggestions;
            co_return copy;
        }
        auto call = std::make_shared<HeldCall<std::vector<BackEndQuickResult>>>();
        heldFieldSuggestions.push_back(call);
        co_await call->gate->future();
        co_return *call->answer;
    }
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> activeDocumentTypes(QStringList) override {
        // A copy: GCC 12 moves a member named in co_return.
        auto copy = activeTypes;
        co_return copy;
    }
    QCoro::Task<std::vector<BackEndExternalDocumentResult>> externalDocuments(
        QString, QStringList ids, std::optional<QString>) override {
        std::vector<BackEndExternalDocumentResult> out;
        for (const auto& d : documents)
            if (ids.contains(d.documentGuid)) out.push_back(d);
        co_return out;
    }
    QCoro::Task<SearchViewsAnswer> searchViews() override {
        // A copy: GCC 12 moves a member named in co_return.
        auto copy = views;
        co_return copy;
    }
    QCoro::Task<SearchView> saveView(SearchView view) override {
        if (saveError) throw std::runtime_error(*saveError);
        saved.push_back(view);
        if (view.id == 0) view.id = 500 + int(saved.size());
        co_return view;
    }
    QCoro::Task<void> setFavorite(SearchView view) override {
        favorites.push_back(view);
        if (favoriteError) throw std::runtime_error(*favoriteError);
        co_return;
    }
    QCoro::Task<void> runExtensionAction(const SearchViewActionExtension*, QStringList ids,
                                         SearchView) override {
        actionRuns.push_back(ids);
        if (actionError) throw std::runtime_error(*actionError);
        if (actionRefusal) throw ActionServiceRefused(*actionRefusal);
        co_return;
    }
};

}  // namespace corvanta::test
