#pragma once

// File-system helpers of the local-disk kind: entry listing, status and the item records
// built from them.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "utils/name_cleaners.h"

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

// The entries of one folder, read whole in file-system order without "." and "..", with the
// status of each read relative to the open folder.
class FolderEntries {
public:
    // Throws FileSystemError when the folder cannot be read.
    explicit FolderEntries(const QString& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    const QStringList& names() const { return names_; }
    // The status of entry `index` (links followed); nullopt when it has none.
    std::optional<EntryStatus> status(qsizetype index) const;

private:
    QString folder_;
    QStringList names_;
#ifdef Q_OS_UNIX
    // The names as the file system gave them, one after another, each ended by a zero.
    std::string raw_;
    std::vector<size_t> offsets_;
    int fd_ = -1;
#endif
};

// `folder` joined with one base name.
QString join(const QString& folder, const QString& name);
// Asks the system to map the pages of fresh memory that is about to be filled all at once,
// instead of one fault per page as each is first written; best effort.
void prefault(void* memory, std::size_t bytes);
QString baseName(const QString& path);
QString parentPath(const QString& path);

FileManagerDirectory folderRecord(const QString& path, const EntryStatus& status);
FileManagerFile fileRecord(const QString& path, const EntryStatus& status);
// The same for an entry `name` of the folder `parent` at `path`, without splitting the path.
FileManagerDirectory folderRecord(const QString& parent, const QString& name, const QString& path,
                                  const EntryStatus& status);
FileManagerFile fileRecord(const QString& parent, const QString& name, const QString& path,
                           const EntryStatus& status);
// The same written into `file`, a new record, so that a listing builds its records in place.
void fillFileRecord(FileManagerFile& file, const QString& parent, const QString& name,
                    const QString& path, const EntryStatus& status);

// A name that joined to a folder names an entry directly inside it (shared with the cleaners).
using corvanta::isPlainName;

// Copies `from` over `to` through a temporary file beside `to`, so that a failed copy leaves
// an existing `to` as it was. Throws FileSystemError.
void copyReplacing(const QString& from, const QString& to);
// The same, except that a `to` that is `from` itself is left as it is: false then, true when
// copied.
bool copyUnlessSame(const QString& from, const QString& to);
// Moves `from` to `to`, replacing a file there. Throws FileSystemError.
void moveReplacing(const QString& from, const QString& to);
// Renames without replacing anything. Throws FileSystemError.
void renameNoReplace(const QString& from, const QString& to);
// Deletes a file, a link or a whole folder; throws FileSystemError for a missing entry. A link
// is removed as a link, also when `path` ends with a separator.
void removeAll(const QString& path);
// Removes a folder that holds no entry; false when it holds any. Throws FileSystemError for
// anything else (a missing entry, no right to remove it, not a folder).
bool removeEmptyFolder(const QString& path);
// Makes one folder; an existing folder is accepted. Throws FileSystemError.
void makeFolder(const QString& path);
// Two paths that name the same entry.
bool sameEntry(const QString& a, const QString& b);

// The folder of one library, against which item ids are checked before anything is changed:
// an id from a drag, a deep link, a stored tab or another connection names an entry of the
// library only when it resolves, after symbolic links, inside this folder. Both answers are
// the resolved path, so the operation acts on what was checked; both throw ActionException for
// a relative id or one that resolves outside the folder.
class LibraryFolder {
public:
    explicit LibraryFolder(QString root) : root_(std::move(root)) {}

    // The entry itself, for deleting, renaming or moving it: the folders on the way are
    // resolved, the entry is not, so a link stays a link however its id is spelt (a trailing
    // separator included). The library folder itself is refused, and so is an id whose last
    // part is "." or "..", which names a folder by another name than its own.
    QString entry(const QString& id) const;
    const QString& root() const { return root_; }
    // The file or folder with every link followed, for reading a file or writing into a
    // folder; the library folder itself is accepted.
    QString resolved(const QString& id) const;
    // Whether the kernel's name of an open entry ("/proc/self/fd/N") lies in the folder; false
    // also where that name cannot be read.
    bool holdsOpenEntry(int fd) const;

private:
    // `resolved`, a resolved path, is the library folder or lies below it.
    bool withinRoot(const std::filesystem::path& resolved) const;

    QString root_;
};

// Folders opened once as bare references and reused for the files in them, as a paste of many
// files of one folder does: each is checked, where a library is given, to lie inside it when it
// is opened, and the files are then reached by their plain names from the open folder, so that
// neither the folder's path is walked nor its check repeated per file. Kept only while a
// caller holds it (a paste, over the files of one folder); closes what it opened.
class OpenFolders {
public:
    OpenFolders() = default;
    ~OpenFolders();
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // The open folder `path` (links followed), checked against `library` when one is given;
    // -1 where it cannot be opened or does not lie in the library. The descriptor stays this
    // object's.
    int folder(const QString& path, const LibraryFolder* library);
    // Whether `path` names nothing: its folder is open here and holds no entry of its name
    // (links followed, as `status` takes it). False where that is not known for sure.
    bool namesNothing(const QString& path, const LibraryFolder& library);
    // Whether `path` names a plain file, not a link, in a folder of `library` open here.
    bool holdsFile(const QString& path, const LibraryFolder& library);

private:
    // Reads the status of `path`, an entry of a folder of `library` open here, into `status`
    // (a struct stat); answers 0 or the error (EINVAL where the folder is not open here).
    int statusIn(const QString& path, const LibraryFolder& library, bool followLink, void* status);

    struct Open {
        QString path;
        // The library folder it was checked against; empty for none.
        QString root;
        int fd = -1;
    };
    std::vector<Open> open_;
};

// Copies the file `source` into the folder `folder` as `name`, a new entry, in one pass over
// open descriptors: the source is opened once (links followed) and read through that
// descriptor, the folder opened once and written through its descriptor, and each is checked,
// where a library is given, to lie inside it as opened, so that no link swapped in between a
// check and the use is followed. The copy is linked in under its name only when complete.
// Answers the stored file's status; none where this way does not apply (the name is taken,
// the source is no plain file, the system lacks unnamed files, a check fails): the caller then
// goes the way of `resolved`, `copyReplacing` and the status, which tell the error apart.
// With `openFolders` the source's folder and `folder` are taken from there: the source is
// then opened by its plain name without following a link, a link going the way by path.
// `nameUnchecked`: the caller has not looked whether the name is taken, and relies on the link
// being refused; a source of more than `kUncheckedCopyBytes` is then looked up first, so that a
// taken name costs no copy of a large file.
constexpr qint64 kUncheckedCopyBytes = 1 << 20;
std::optional<EntryStatus> copyAsNewEntry(const QString& source, const LibraryFolder* sourceLibrary,
                                          const QString& folder, const LibraryFolder& folderLibrary,
                                          const QString& name, OpenFolders* openFolders = nullptr,
                                          bool nameUnchecked = false);

}  // namespace corvanta::local
