#pragma once

#include <QString>
#include <optional>

#include "features/file_manager/models/date_time.h"

namespace corvanta {

// One earlier version of a file, as a repository's history lists it.
struct FileHistory {
    QString version;
    QString updatedBy;
    std::optional<DateTime> modifiedAt;
    std::optional<qint64> size;
    // The id with which the version is downloaded or restored.
    QString revisionId;
    QString fileId;
    bool operator==(const FileHistory&) const = default;
};

}  // namespace corvanta
