#pragma once

#include <QString>
#include <optional>

#include "features/storage/models/date_time.h"
#include "models/file_user.h"
#include "utils/boxed_optional.h"

namespace corvanta {

// The members that files and folders share; code that shows both reads them through here.
// Only FileManagerFile and FileManagerDirectory derive from it.
struct FileManagerItem {
    QString name;
    // The storage service's id; for local items the full local path.
    QString id;
    DateTime lastModified;
    // Spelt as the stored format spells it.
    DateTime creatad;
    qint64 size = 0;
    // The signed-in user may change the item.
    bool canWrite = true;
    bool hidden = false;
    // Added during this run and not yet part of the service's paged listing.
    bool isNew = false;
    // Boxed: most listings have no users, and a user record is as large as the rest.
    BoxedOptional<FileUser> createdBy;
    BoxedOptional<FileUser> lastModifiedBy;
    std::optional<QString> recycledBy;
    std::optional<DateTime> recyclingDate;

    bool operator==(const FileManagerItem&) const = default;

protected:
    FileManagerItem() = default;
};

}  // namespace corvanta
