#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "features/storage/models/file_history.h"
#include "utils/backend/models/back_end_tag_suggestion.h"

namespace corvanta {

// The versions newest first by change time; one without a time counts as `now`, so it comes
// before every dated one. Equal times keep their order.
std::vector<FileHistory> sortVersionsNewestFirst(std::vector<FileHistory> versions,
                                                 const QDateTime& now);

// The optional columns of the version table: shown when at least one version has the value.
struct VersionColumns {
    bool modifiedAt = false;
    bool updatedBy = false;
    bool size = false;
    bool operator==(const VersionColumns&) const = default;
};
VersionColumns versionColumnsOf(const std::vector<FileHistory>& versions);

// A metadata history entry that records a rename or a move: no kind, and "->" in its value.
bool isRenameEntry(const BackEndTagHistory& entry);

// The old and new name and folder of a rename-or-move entry ("a -> b\n/X/Y -> /X/Z"). Folders
// lose a leading "/" and end with "/" ("X/Y/"). All empty when the value does not have that
// form.
struct NameDif {
    QString initialName;
    QString newName;
    QString initialDir;
    QString newDir;
    bool operator==(const NameDif&) const = default;
};
NameDif parseNameDif(const QString& value);

// One part of a compared path line, always drawn after a grey "/".
struct PathPart {
    enum class Look { same, removed, added };
    QString text;
    Look look = Look::same;
    bool operator==(const PathPart&) const = default;
};
// The old path's line and the new path's line, compared part by part (split at "/"): equal
// parts grey on both, an old part that differs or is missing in the new path struck through,
// a new part that differs or is new plain.
struct PathLines {
    std::vector<PathPart> oldLine;
    std::vector<PathPart> newLine;
    bool operator==(const PathLines&) const = default;
};
PathLines comparePaths(const QString& oldPath, const QString& newPath);

}  // namespace corvanta
