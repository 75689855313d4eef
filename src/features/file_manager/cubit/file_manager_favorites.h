#pragma once

#include <QString>
#include <optional>

#include "features/storage/models/file_manager_directory.h"
#include "models/document_library_info.h"
#include "utils/cubit.h"

namespace corvanta {

// The favourite folders as the tab strip reads them: whether a library's folder is one, and
// adding or removing it.
class IFileManagerFavorites {
public:
    virtual ~IFileManagerFavorites() = default;
    // The id of the folder's favourite, none when it is not one.
    virtual std::optional<QString> getFileManagerFavorite(
        const DocumentLibraryInfo& library, const FileManagerDirectory& folder) const = 0;
    virtual void addFileManagerFavorite(const DocumentLibraryInfo& library,
                                        const FileManagerDirectory& folder) = 0;
    virtual void removeFavorite(const QString& favoriteId) = 0;
    // Signals `changed` whenever the favourites change; null when nothing tells.
    virtual CubitBase* changeSource() const { return nullptr; }
};

}  // namespace corvanta
