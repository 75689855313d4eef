/*
 * Opens the folder a transfer belongs to in a file manager tab. A queue entry is first resolved to
 * a repository, a folder and, where known, a file; then a tab for that repository is found or set
 * up, focused and navigated to the folder. The functions hold no state of their own: they act on
 * the tabs, listings and libraries handed in as services. The order matters, since the connection
 * is selected and the tab registered before the navigation starts.
 */
#include "features/transfers/utils/destination_path.h"

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/download/file_download.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Resumes after `wait` on `clock`.
QCoro::Task<void> after(Clock& clock, std::chrono::milliseconds wait) {
    // The token serves as a one-shot signal: the timer's callback cancels it, which resumes the
    // wait below. The callback holds its own reference to it.
    const auto fired = std::make_shared<CorvantaCancelToken>();
    // Held in the coroutine frame, so the timer lives until the wait is over.
    const std::shared_ptr<Timer> timer = clock.createTimer();
    timer->start(wait, false, [fired] { fired->cancel(); });
    co_await fired->whenCancelled();
}

}  // namespace

QStringList getPathComponents(const QString& path, const std::optional<QString>& fileName,
                              const IFileManagerRepository& repository) {
    QStringList names = repository.pathComponents(path, true);
    names.removeAll(QString());
    // Only the last name can be dropped, so a folder of the same name further up stays. With file
    // name "a.txt", the names "docs", "a.txt" become "docs"; with "b.txt" both remain.
    if (fileName && !names.isEmpty() && names.last() == *fileName) names.removeLast();
    return names;
}

// Walks down from the top, one awaited lookup per name: for "docs", "old" it looks up "docs"
// without a parent, then "old" under the id just found. The first missing name ends the walk with
// no folder, as does a list without any non-empty name. The parameters are taken by value so that
// they outlive each suspension.
QCoro::Task<std::optional<FileManagerDirectory>> findDirectoryByPathComponents(
    std::shared_ptr<IFileManagerRepository> repository, QStringList names) {
    std::optional<FileManagerDirectory> current;
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        std::optional<QString> parentId;
        if (current) parentId = current->id;
        current = co_await repository->checkIfFolderWithNameExists(parentId, name);
        if (!current) co_return std::nullopt;
    }
    co_return current;
}

// Answers true once a navigation has completed, and false when the folder, a needed service or the
// connection is missing.
QCoro::Task<bool> openTabWithDestination(DestinationServices s,
                                         std::optional<FileManagerDirectory> folder,
                                         std::optional<FileManagerFile> file,
                                         std::shared_ptr<IFileManagerRepository> repository,
                                         std::optional<QString> filename) {
    if (!folder) {
        logger().d(QStringLiteral("Directory cannot be null"));
        co_return false;
    }
    // The two show callbacks are not required here; each is tested where it is called.
    if (!repository || !s.libraries || !s.tabs || !s.listings || !s.clock) co_return false;
    std::optional<FileManagerDirectory> current;
    try {
        current = co_await repository->getEmptyDirectory(folder->id);
    } catch (const std::exception& e) {
        // Without its path the folder is still opened directly.
        logger().w(QStringLiteral("A destination could not be read"), QString::fromUtf8(e.what()));
    }
    const QString path = current && current->path ? *current->path : QString();
    // The path is the folder's own: its last name is the folder, even when the file bears it.
    if (current && filename && *filename == current->name) filename.reset();
    const QString connectionId = repository->tenantId();
    TenantInfo connection;
    try {
        // Looked up before anything is changed, so a failure leaves the selected workspace and the
        // tabs as they were.
        connection = s.libraries->getTenantById(connectionId);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("No connection for a destination"), QString::fromUtf8(e.what()));
        co_return false;
    }
    s.libraries->setSelectedWorkspace(connection);
    TabsManagerCubit& tabs = s.tabs->getTabsManagerCubit(connectionId);
    std::optional<FileManagerTab> tab = tabs.getFirstTabByRepository(*repository);
    std::shared_ptr<FileManagerCubit> holder = tab ? s.listings->getCubit(tab->id) : nullptr;
    // A tab is reused only together with its cubit; a tab without one is not enough.
    if (!tab || !holder) {
        // An empty id marks that no unconfigured tab was found, and only then is a new one opened.
        FileManagerTab chosen = tabs.getFirstTabWithNoConfig().value_or(FileManagerTab{});
        if (chosen.id.isEmpty()) chosen = tabs.openNewTab();
        tab = tabs.setTabConfig(chosen, repository->info()).value_or(chosen);
        // The repository already registered for this library and connection is preferred; the
        // transfer's own is the fallback.
        auto registered = s.listings->getRepository(repository->info().lib.id, connectionId);
        holder = std::make_shared<FileManagerCubit>(registered ? registered : repository, tab->id,
                                                    s.listings->environment(), false);
    }
    tabs.focusTab(*tab);
    s.listings->setCubit(holder);
    if (file && s.showProperties) s.showProperties(repository->info().lib.id, *file);
    co_await after(*s.clock, kDestinationSwitchDelay);
    if (s.showFileManager) s.showFileManager();
    const QStringList components =
        path.isEmpty() ? QStringList() : getPathComponents(path, filename, holder->repository());
    // One navigation: the folder's path gives the tab its breadcrumb; a folder without a path,
    // or one the path no longer finds, is opened directly.
    bool arrived = false;
    if (!components.isEmpty()) {
        try {
            co_await holder->navigateToByPath(components);
            arrived = true;
        } catch (const std::exception& e) {
            logger().w(QStringLiteral("A destination's path was not found"),
                       QString::fromUtf8(e.what()));
        }
    }
    // Done after the try block because C++ allows no co_await inside a catch handler. An exception
    // from this call passes to the caller.
    if (!arrived) co_await holder->navigateTo(*folder);
    co_return true;
}

// An entry that is neither an upload nor a download leaves the folder unset, which the last call
// answers with false.
QCoro::Task<bool> openTransferDestination(DestinationServices services,
                                          std::shared_ptr<const QueuedAction> entry) {
    std::optional<FileManagerDirectory> folder;
    std::optional<FileManagerFile> file;
    std::optional<QString> filename;
    std::shared_ptr<IFileManagerRepository> repository;
    try {
        if (const auto* upload = dynamic_cast<const FileUpload*>(entry.get())) {
            repository = upload->repository;
            file = upload->file;
            folder = upload->directory;
            // The name lookup runs only when the upload carries no directory; if it finds nothing,
            // the result is false as well.
            if (!folder && upload->smartPathComponents && repository)
                folder = co_await findDirectoryByPathComponents(repository,
                                                                *upload->smartPathComponents);
        } else if (const auto* download = dynamic_cast<const FileDownload*>(entry.get())) {
            repository = download->repository;
            file = download->file;
            // Set for downloads only, so that the file's name can be taken off the end of the
            // path.
            filename = download->file.name;
            if (repository && !download->file.parentId.isEmpty())
                folder = co_await repository->getEmptyDirectory(download->file.parentId);
        }
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The place of a transfer could not be found"),
                   QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return co_await openTabWithDestination(std::move(services), std::move(folder),
                                              std::move(file), std::move(repository),
                                              std::move(filename));
}

}  // namespace corvanta
