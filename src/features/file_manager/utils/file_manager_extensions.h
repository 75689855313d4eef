#pragma once

#include <qcoro/qcorotask.h>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class DownloadFileCubit;
class FilePicker;
class IFileManagerRepository;
class InAppNotificationUtils;

// What the download commands use. Made within awaiting statements, where GCC 12 destroys an
// aggregate twice: harmless only while nothing of it needs destroying.
struct DownloadCommands {
    DownloadFileCubit& downloads;
    FilePicker& picker;
    // None shows no toast.
    InAppNotificationUtils* notifications = nullptr;
};
static_assert(std::is_trivially_destructible_v<DownloadCommands>, "see the note above");

// A path for `name` directly inside `folder` that no file holds and `taken` does not list: the
// name reduced to a safe base name, then "_1", "_2", ... before its extension. Adds it to `taken`.
QString freeTargetIn(const QString& folder, const QString& name, QSet<QString>& taken);

// The name a save dialog proposes for a name from a service: its safe base name without a
// leading tilde, so that "../", "~/", "~user" or an absolute path never steer the dialog to
// another folder.
QString proposedSaveName(const QString& name);
// The path a save dialog answered, checked before anything is written: absolute, with a base
// name the cleaning of downloads leaves as it is (it is reduced otherwise); none when unusable.
std::optional<QString> checkedSaveTarget(const QString& chosen);
// The name a save dialog opening in `folder` proposes for `name` (already a proposed save
// name): itself, unless a folder or a link of that name stands there, which the dialog's "Save"
// would enter; then the first free "name_1", "name_2", ...
QString plainSaveName(const QString& folder, const QString& name);
// Whether a save dialog's answer `chosen` lies in `openedIn` (the folder the dialog opened in) or
// below it by its path, but outside it once links are resolved: a link there, entered by a
// "Save", would have the file written elsewhere.
bool leavesFolderThroughLink(const QString& chosen, const QString& openedIn);

// Downloads the files: one asks for a path, several for a folder into which each goes under
// its own (safe, free) name. A cancelled dialog downloads nothing and shows nothing. The
// downloads are started, not awaited.
QCoro::Task<void> downloadFiles(DownloadCommands commands, std::vector<FileManagerFile> files,
                                std::shared_ptr<IFileManagerRepository> repository);
// One file to a path the user chooses.
QCoro::Task<void> downloadOneFile(DownloadCommands commands, FileManagerFile file,
                                  std::shared_ptr<IFileManagerRepository> repository);
// One earlier version of a file to a path the user chooses (the file's name proposed, its
// extension the only type). A cancelled dialog downloads nothing and shows nothing.
QCoro::Task<void> downloadOneRevision(DownloadCommands commands, FileManagerFile file,
                                      FileHistory version,
                                      std::shared_ptr<IFileManagerRepository> repository);
// A backend search hit: the file is read by its id first; a hit the library no longer holds is
// not downloaded.
QCoro::Task<void> downloadExternalFile(DownloadCommands commands, QString documentGuid,
                                       QString documentName,
                                       std::shared_ptr<IFileManagerRepository> repository);

}  // namespace corvanta
