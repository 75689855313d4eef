/*
 * Decides whether a favourite can be opened now, and opens it. Check and opening share the same
 * two look-ups, one for a folder's library and one for a search view, so they agree as long as the
 * registry and the search do not change in between. The folder opener built at the end looks the
 * connection up once more, gets a repository for it and starts the coroutine that opens the tab.
 */
#include "features/home/favorites/cubit/favorite_opening.h"

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/home/favorites/cubit/smart_search_favorites.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/utils/destination_path.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/toast_sink.h"

namespace corvanta {
namespace {

// The registry's record of the favourite's library, with a connection that is still there.
std::optional<DocumentLibraryInfo> connectedLibrary(const FavoriteFileManager& favorite,
                                                    const DocumentLibrariesState& libraries) {
    auto library = libraries.getLibrary(favorite.config.lib.id);
    // A record alone is not enough: without a tenant for it the library counts as not connected.
    if (!library || !libraries.tryTenantOf(*library)) return std::nullopt;
    return library;
}

std::optional<SearchView> heldView(const FavoriteModel& favorite,
                                   const ISmartSearchFavorites* search) {
    const auto id = favorite.searchViewId();
    // A view favourite whose id is no number has no view id, so it cannot be matched and counts as
    // not held.
    if (!search || !id) return std::nullopt;
    for (const SearchView& view : search->searchViews())
        if (view.id == *id) return view;
    return std::nullopt;
}

}  // namespace

FavoriteReach favoriteReach(const FavoriteModel& favorite, const DocumentLibrariesState* libraries,
                            const ISmartSearchFavorites* search) {
    if (const auto* folder = favorite.asFileManager()) {
        // The null check comes first, so without a registry a folder is reported as unconnected.
        return libraries && connectedLibrary(*folder, *libraries) ? FavoriteReach::openable
                                                                  : FavoriteReach::unconnected;
    }
    return heldView(favorite, search) ? FavoriteReach::openable : FavoriteReach::viewUnavailable;
}

bool openFavorite(const FavoriteModel& favorite, const FavoriteOpenServices& services) {
    if (const auto* folder = favorite.asFileManager()) {
        const auto library = services.libraries
                                 ? connectedLibrary(*folder, services.libraries->state())
                                 : std::nullopt;
        if (!library) {
            if (services.toasts) {
                Toast toast;
                toast.kind = Toast::Kind::information;
                toast.message = corvanta::tr("favorites.library_not_connected");
                services.toasts->showToast(toast);
            }
            return false;
        }
        // The folder pointer refers into the caller's favourite, so that object has to outlive the
        // closing of the sheet.
        if (services.closeSheet) services.closeSheet();
        if (services.openFolder) services.openFolder(*library, folder->directory);
        // Without an opener the sheet has been closed all the same, but the answer is false.
        return bool(services.openFolder);
    }
    const auto view = heldView(favorite, services.search);
    if (!view) return false;
    // A view was found, so the search is not null here.
    services.search->setActiveSearchView(*view);
    services.search->handleNavigateToSmartSearch();
    if (services.closeSheet) services.closeSheet();
    return true;
}

namespace {

// Takes its arguments by value: the opener below returns without awaiting the task, and the
// coroutine frame has to own what it still uses after a suspension.
QCoro::Task<void> openFolderInTab(DestinationServices destination,
                                  std::shared_ptr<IFileManagerRepository> repository,
                                  FileManagerDirectory folder) {
    co_await openTabWithDestination(std::move(destination), std::move(folder), std::nullopt,
                                    std::move(repository));
}

}  // namespace

std::function<void(const DocumentLibraryInfo&, const FileManagerDirectory&)> favoriteFolderOpener(
    std::function<DestinationServices()> destination, IRepositoryFactory& repositories) {
    // The services are asked for at each opening rather than once, while the factory is held by
    // reference.
    return [destination = std::move(destination), &repositories](
               const DocumentLibraryInfo& library, const FileManagerDirectory& folder) {
        DestinationServices services = destination();
        if (!services.libraries) return;
        const auto connection = services.libraries->state().tryTenantOf(library);
        if (!connection) return;
        std::shared_ptr<IFileManagerRepository> repository;
        try {
            repository = repositories.fromConfig(library, *connection);
        } catch (const std::exception& e) {
            logger().w(QStringLiteral("A favourite's library cannot be opened"),
                       QString::fromUtf8(e.what()));
        }
        // Null after a logged exception as well as when the factory hands back nothing; either way
        // no tab is opened.
        if (!repository) return;
        openFolderInTab(std::move(services), std::move(repository), folder);
    };
}

}  // namespace corvanta
