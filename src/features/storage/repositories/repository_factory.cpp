// The repository factory: one repository kind per connection key, compared exactly.
#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/icloud_repository.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "models/tenant_info.h"

namespace corvanta {

std::unique_ptr<IFileManagerRepository> IFileManagerRepository::fromConfig(
    const DocumentLibraryInfo& library, const TenantInfo& connection, RepositoryServices services) {
    const QString key = connection.keyText();
    if (key == QLatin1String(ConnectionKey::local))
        return std::make_unique<LocalRepository>(library, connection, std::move(services));
    if (key == QLatin1String(ConnectionKey::dracoon)) {
        // The server is the connection's host; without it nothing can be reached.
        const std::optional<QString> host =
            connection.authConfig ? connection.authConfig->host : std::nullopt;
        if (!host || host->isEmpty() || !services.connectionClient)
            throw UnsupportedConnectionError(key);
        return std::make_unique<DracoonRepository>(library, *host, std::move(services));
    }
    if (key == QLatin1String(ConnectionKey::dorvik)) {
        if (!services.connectionClient) throw UnsupportedConnectionError(key);
        return std::make_unique<DorvikRepository>(library, connection, std::move(services));
    }
    if (key == QLatin1String(ConnectionKey::googleDrive)) {
        if (!services.connectionClient) throw UnsupportedConnectionError(key);
        return std::make_unique<GoogleDriveRepository>(library, connection, std::move(services));
    }
    // The iCloud Drive folder on this machine; the platform here has no bookmark or access
    // request to make before reading it.
    if (key == QLatin1String(ConnectionKey::iCloud))
        return std::make_unique<ICloudRepository>(library, connection, std::move(services));
    // Every other key ("SP", "OneDriveB", "OneDriveP", ...) is a Microsoft Graph drive, which
    // needs the connections' clients.
    if (!services.connectionClient) throw UnsupportedConnectionError(key);
    return std::make_unique<SharePointRepository>(library, key, std::move(services));
}

}  // namespace corvanta
