#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class Clock;
class DocumentLibrariesCubit;
class FileManagerSingleton;
class IFileManagerRepository;
class QueuedAction;
class TabsManagerSingleton;

// The folder names of an item path for navigation, by the repository's own split, without
// empty names; when the path ends in the file's own name, that last name is left out (a folder
// named like the file stays).
QStringList getPathComponents(const QString& path, const std::optional<QString>& fileName,
                              const IFileManagerRepository& repository);

// The folder that a chain of names points at from the library's top, looked up only: nothing
// is created. None when a link of the chain is missing or the chain is empty.
QCoro::Task<std::optional<FileManagerDirectory>> findDirectoryByPathComponents(
    std::shared_ptr<IFileManagerRepository> repository, QStringList names);

// What opening a transfer's place in a tab uses.
struct DestinationServices {
    DocumentLibrariesCubit* libraries = nullptr;
    TabsManagerSingleton* tabs = nullptr;
    FileManagerSingleton* listings = nullptr;
    // Drives the short wait before the switch to the file manager.
    Clock* clock = nullptr;
    // Switches the application to the file manager.
    std::function<void()> showFileManager;
    // Shows the properties of a stored file of a library; none while no screen is shown.
    std::function<void(const QString& libraryId, const FileManagerFile& file)> showProperties;
};

// The wait between focusing the tab and switching to the file manager.
inline constexpr std::chrono::milliseconds kDestinationSwitchDelay{1000};

// Opens `folder` in a tab of its library (the first tab showing it, else a tab without a
// library, else a new one), shows the stored file's properties when one is given, and navigates
// the tab there once: through the folder's path when it has one, else to the folder itself.
// Answers false when there is nothing to open (no folder, no services, unknown connection).
QCoro::Task<bool> openTabWithDestination(DestinationServices services,
                                         std::optional<FileManagerDirectory> folder,
                                         std::optional<FileManagerFile> file,
                                         std::shared_ptr<IFileManagerRepository> repository,
                                         std::optional<QString> filename = std::nullopt);

// Opens the place of a transfer entry: an upload's folder (or the folder its smart path names,
// looked up only) with the stored file; a download's folder with its file. Answers false when
// the entry names no folder that exists.
QCoro::Task<bool> openTransferDestination(DestinationServices services,
                                          std::shared_ptr<const QueuedAction> entry);

}  // namespace corvanta
