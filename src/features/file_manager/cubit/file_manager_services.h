#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "features/document_library/models/document_library_info.h"
#include "features/document_library/models/library_selection_item.h"
#include "features/file_manager/models/file_manager_file.h"

namespace corvanta {

// Document key to the tag chips of that document.
using TagMap = QHash<QString, std::vector<FileTag>>;

// What a listing holder needs of the connection registry and the backend client. The
// application installs the real services at start-up; tests install fakes. Without either,
// no tags are loaded and no library is known.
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

    static FileManagerServices& instance();
    // Null restores the services that know nothing. The caller keeps ownership.
    static void setInstance(FileManagerServices* services);
};

}  // namespace corvanta
