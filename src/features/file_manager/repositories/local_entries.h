#pragma once

// File-system helpers of the local-disk kind: entry listing, status and the item records
// built from them.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/file_manager/models/file_manager_directory.h"
#include "features/file_manager/models/file_manager_file.h"

namespace corvanta::local {

struct EntryStatus {
    bool isDirectory = false;
    bool isFile = false;
    qint64 size = 0;
    DateTime modified;
    // The change time (the creation time on Windows).
    DateTime created;
};

// The status of the entry (links followed); nullopt when there is none or it is unreadable.
std::optional<EntryStatus> status(const QString& path);

// The names of a folder's entries in file-system order, without "." and "..". Throws
// FileSystemError when the folder cannot be read.
QStringList entryNames(const QString& folder);

// `folder` joined with one base name.
QString join(const QString& folder, const QString& name);
QString baseName(const QString& path);
QString parentPath(const QString& path);

FileManagerDirectory folderRecord(const QString& path, const EntryStatus& status);
FileManagerFile fileRecord(const QString& path, const EntryStatus& status);

// A name that joined to a folder names an entry directly inside it.
bool isPlainName(const QString& name);

// Copies `from` over `to` through a temporary file beside `to`, so that a failed copy leaves
// an existing `to` as it was. Throws FileSystemError.
void copyReplacing(const QString& from, const QString& to);
// Moves `from` to `to`, replacing a file there. Throws FileSystemError.
void moveReplacing(const QString& from, const QString& to);
// Renames without replacing anything. Throws FileSystemError.
void renameNoReplace(const QString& from, const QString& to);
// Deletes a file, a link or a whole folder; throws FileSystemError for a missing entry.
void removeAll(const QString& path);
// Makes one folder; an existing folder is accepted. Throws FileSystemError.
void makeFolder(const QString& path);
// Two paths that name the same entry.
bool sameEntry(const QString& a, const QString& b);

}  // namespace corvanta::local
