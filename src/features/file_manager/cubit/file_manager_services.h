#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/file_manager/cubit/file_manager_state.h"
#include "features/storage/models/file_manager_file.h"
#include "models/document_library_info.h"
#include "models/library_selection_item.h"
#include "models/tenant_info.h"

namespace corvanta {

class Clock;
class CorvantaHydratedStorage;
class IFileManagerRepository;

// Document key to the tag chips of that document.
using TagMap = QHash<QString, std::vector<FileTag>>;

// What the listing holders and their registry need of the connection registry, the backend
// client, the app settings and the repository factory. Start-up hands the program's own to
// them; tests hand fakes.
class FileManagerServices {
public:
    virtual ~FileManagerServices() = default;

    // The name of the registered library with this id, none when it is not registered.
    virtual std::optional<QString> libraryName(const QString& libraryId) = 0;
    // Local disk and iCloud connections get no backend tags.
    virtual bool isLocalConnection(const QString& tenantId) = 0;
    // Tags of the documents by key; never fails, an unknown key is missing from the map.
    virtual QCoro::Task<TagMap> getTags(QStringList keys, QString tenantId) = 0;
    // Tells the backend of the storage connection when the app mode allows it; not awaited.
    virtual void addStorageConnections(const QString& libraryId, const QString& tenantId) = 0;
    // The stored libraries whose connection exists and is not local, in stored order.
    virtual std::vector<DocumentLibraryInfo> cloudLibraries() = 0;
    // The library description of a library choice (connector facade); throws for kinds it
    // does not handle.
    virtual QCoro::Task<DocumentLibraryInfo> configBySelection(LibrarySelectionItem choice) = 0;
    // The connection of a library; throws NotFoundError when it is not in the registry.
    virtual TenantInfo connectionOf(const DocumentLibraryInfo& library) = 0;
    // A new repository for the library of that connection, registered nowhere; throws for a
    // kind without a repository.
    virtual std::shared_ptr<IFileManagerRepository> newRepository(
        const DocumentLibraryInfo& library, const TenantInfo& connection) = 0;
    // What a new listing takes from the app settings.
    virtual FileManagerDefaults defaults() = 0;
};

// What a listing holder is handed: the services above, the clock of its delayed writes, and
// the store of its listing (null: nothing is stored or restored).
struct ListingEnvironment {
    FileManagerServices& services;
    Clock& clock;
    CorvantaHydratedStorage* store = nullptr;
};

}  // namespace corvanta
