/*
 * Passes the favourites' calls on to the smart search cubit and keeps no view state of its own.
 * Toggling a favourite and renaming go through reportFailure, which turns an exception into a
 * toast; the other calls run directly.
 */
#include "features/smart_search/cubit/smart_search/smart_search_favorites_adapter.h"

#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "utils/localization.h"
#include "utils/toast_sink.h"

namespace corvanta {

namespace {

// Takes the task by value so that the coroutine owns it while it waits. Callers drop the returned
// task, since a QCoro task starts at once and runs on without its handle; toasts must therefore
// outlive the pending work.
QCoro::Task<void> reportFailure(QCoro::Task<void> work, ToastSink* toasts) {
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        if (toasts)
            toasts->showToast({Toast::Kind::error, QString(),
                               QString::fromUtf8(e.what()).isEmpty()
                                   ? corvanta::tr("smart_search_screens.unknown_error")
                                   : QString::fromUtf8(e.what()),
                               std::nullopt});
    }
}

}  // namespace

// The copy does not follow later states; a caller watches viewChanges() and asks again.
std::vector<SearchView> SmartSearchFavoritesAdapter::searchViews() const {
    const auto& views = search_.state().searchViews;
    return std::vector<SearchView>(views.cbegin(), views.cend());
}

CubitBase* SmartSearchFavoritesAdapter::viewChanges() const {
    return &search_;
}

void SmartSearchFavoritesAdapter::toogleSearchViewFavorite(const SearchView& view) {
    reportFailure(search_.toogleSearchViewFavorite(view), toasts_);
}

void SmartSearchFavoritesAdapter::renameSearchViewById(int id, const QString& name) {
    reportFailure(search_.renameSearchViewById(id, name), toasts_);
}

void SmartSearchFavoritesAdapter::setActiveSearchView(const SearchView& view) {
    search_.setActiveSearchView(view);
}

void SmartSearchFavoritesAdapter::handleNavigateToSmartSearch() {
    // Empty until setNavigate is called, and calling an empty std::function would throw.
    if (navigate_) navigate_();
}

}  // namespace corvanta
