#pragma once

#include <QString>
#include <optional>

#include "features/storage/models/date_time.h"
#include "utils/record_declarations.h"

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
    // "FileHistory(version: ..., ...)" for logs.
    QString toString() const;
};
// Written to JSON only (every field by its name, absent values as null; the date as ISO 8601).
CORVANTA_WRITTEN_RECORD_FUNCTIONS(FileHistory)

}  // namespace corvanta
