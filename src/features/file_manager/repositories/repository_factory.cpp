// The repository factory: one repository kind per connection key, compared exactly.
#include "features/document_library/models/tenant_info.h"
#include "features/file_manager/repositories/i_file_manager_repository.h"
#include "features/file_manager/repositories/local_repository.h"
#include "features/file_manager/repositories/repository_errors.h"
#include "features/file_manager/repositories/sharepoint_repository.h"

namespace corvanta {

std::unique_ptr<IFileManagerRepository> IFileManagerRepository::fromConfig(
    const DocumentLibraryInfo& library, UserAsker* asker, const GraphRepositoryServices* graph) {
    // Raises when the library's connection is not in the registry.
    const QString key = library.tenantInfo().keyText();
    if (key == QLatin1String(ConnectionKey::local))
        return std::make_unique<LocalRepository>(library, asker);
    // "dorvik", "GDRIVE", "iCloud" and "DRACOON" get their repositories with their own issues.
    for (const char* other : {"dorvik", "GDRIVE", "iCloud", "DRACOON"})
        if (key == QLatin1String(other)) throw UnsupportedConnectionError(key);
    // Every other key ("SP", "OneDriveB", "OneDriveP", ...) is a Microsoft Graph drive.
    if (!graph) throw UnsupportedConnectionError(key);
    return std::make_unique<SharePointRepository>(library, key, *graph);
}

}  // namespace corvanta
