#pragma once

#include <functional>
#include <memory>

#include "features/home/favorites/models/favorite_model.h"
#include "models/document_libraries_state.h"
#include "utils/cubit.h"

namespace corvanta {

class DocumentLibrariesCubit;
class IRepositoryFactory;
class ISmartSearchFavorites;
class ToastSink;
struct DestinationServices;

// Whether pressing a favourite can open it now.
enum class FavoriteReach {
    // Its library is connected, or its view is held by the search.
    openable,
    // A folder of a library that is not connected on this device (another device's favourite,
    // or a connection that was removed).
    unconnected,
    // A view the search does not hold (yet), or no search at all.
    viewUnavailable,
};

// Decided from the registry's current state, never from the favourite's stored library alone.
FavoriteReach favoriteReach(const FavoriteModel& favorite, const DocumentLibrariesState* libraries,
                            const ISmartSearchFavorites* search);

// What opening a favourite uses.
struct FavoriteOpenServices {
    const Cubit<DocumentLibrariesState>* libraries = nullptr;
    ISmartSearchFavorites* search = nullptr;
    ToastSink* toasts = nullptr;
    // Opens a folder in a tab of its library; the library is the registry's own record.
    std::function<void(const DocumentLibraryInfo& library, const FileManagerDirectory& folder)>
        openFolder;
    // Closes the sheet the list is shown in; empty outside a sheet.
    std::function<void()> closeSheet;
};

// Opens a favourite: a folder in a tab of its connected library (the sheet closes first); a view
// becomes the active search view, the search opens, then the sheet closes. A folder whose
// library is not connected shows an information toast and sends nothing; a view the search does
// not hold does nothing. Answers whether anything was opened.
bool openFavorite(const FavoriteModel& favorite, const FavoriteOpenServices& services);

// The folder opener of the program: the library's repository from the factory, then
// `openTabWithDestination`. The destination services and the factory must outlive it.
std::function<void(const DocumentLibraryInfo&, const FileManagerDirectory&)> favoriteFolderOpener(
    std::function<DestinationServices()> destination, IRepositoryFactory& repositories);

}  // namespace corvanta
