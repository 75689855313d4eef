#pragma once

#include <qcoro/qcorotask.h>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "features/file_manager/models/file_manager_file.h"

namespace corvanta {

class DownloadFileCubit;
class FilePicker;
class IFileManagerRepository;
class InAppNotificationUtils;

// What the download commands use.
struct DownloadCommands {
    DownloadFileCubit& downloads;
    FilePicker& picker;
    // None shows no toast.
    InAppNotificationUtils* notifications = nullptr;
};

// A path for `name` directly inside `folder` that no file holds and `taken` does not list: the
// name reduced to a safe base name, then "_1", "_2", ... before its extension. Adds it to `taken`.
QString freeTargetIn(const QString& folder, const QString& name, QSet<QString>& taken);

// Downloads the files: one asks for a path, several for a folder into which each goes under
// its own (safe, free) name. A cancelled dialog downloads nothing and shows nothing. The
// downloads are started, not awaited.
QCoro::Task<void> downloadFiles(DownloadCommands commands, std::vector<FileManagerFile> files,
                                std::shared_ptr<IFileManagerRepository> repository);
// One file to a path the user chooses.
QCoro::Task<void> downloadOneFile(DownloadCommands commands, FileManagerFile file,
                                  std::shared_ptr<IFileManagerRepository> repository);
// A backend search hit: the file is read by its id first; a hit the library no longer holds is
// not downloaded.
QCoro::Task<void> downloadExternalFile(DownloadCommands commands, QString documentGuid,
                                       QString documentName,
                                       std::shared_ptr<IFileManagerRepository> repository);

}  // namespace corvanta
