// The repository factory: one repository kind per connection key, compared exactly.
#include "features/document_library/models/tenant_info.h"
#include "features/file_manager/repositories/i_file_manager_repository.h"
#include "features/file_manager/repositories/local_repository.h"
#include "features/file_manager/repositories/repository_errors.h"

namespace corvanta {

std::unique_ptr<IFileManagerRepository> IFileManagerRepository::fromConfig(
    const DocumentLibraryInfo& library, const TenantInfo& connection, RepositoryServices services) {
    const QString key = connection.keyText();
    if (key == QLatin1String(ConnectionKey::local))
        return std::make_unique<LocalRepository>(library, connection, std::move(services));
    // "dorvik", "GDRIVE", "iCloud", "DRACOON" and every other key (Microsoft Graph: "SP",
    // "OneDriveB", "OneDriveP", ...) get their repositories with their own issues.
    throw UnsupportedConnectionError(key);
}

}  // namespace corvanta
