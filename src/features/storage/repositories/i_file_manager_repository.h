#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/models/permission.h"
#include "features/storage/models/shareable_link.h"
#include "features/storage/repositories/repository_file_watch.h"
#include "features/storage/repositories/repository_services.h"
#include "features/storage/repositories/repository_types.h"
#include "models/action_exception.h"
#include "models/document_library_info.h"
#include "utils/async_lock.h"

namespace corvanta {

struct BackEndDocumentTypeResult;
class Clock;
class LocalFileOpener;
class UserAsker;

// The error of a moved folder that is kept because it still holds the entries `left`.
ActionException folderNotEmptied(const QString& folderName, const QStringList& left);

// A file or a folder, for the operations that take either.
using AnyItem = std::variant<FileManagerFile, FileManagerDirectory>;

// The named arguments of `autoUploadLocalFile`.
struct AutoUploadRequest {
    std::shared_ptr<CorvantaCancelToken> cancelToken;
    QStringList changedPredictions;
    QMap<int, QString> customFieldValues;
    std::optional<FileManagerDirectory> directory;
    DirectoryCreatedNotice onDirectoryCreated;
    std::shared_ptr<const BackEndDocumentTypeResult> documentType;
    QString filename;
    QString localPath;
    std::optional<QStringList> smartPathComponents;
    QStringList tags;
    UploadProgress onProgress;
    std::optional<QString> uploadBatchId;
};

// The repository of one connected library. Every storage kind answers the same operations;
// one that a kind does not offer raises UnsupportedOperationError, and the capability getters
// tell the screens what to offer. Operations run on the event loop; arguments are taken by
// value because they outlive the call while the coroutine waits.
class IFileManagerRepository {
public:
    // Starts the watch of opened local copies, which ends with the repository.
    explicit IFileManagerRepository(DocumentLibraryInfo info, RepositoryServices services = {});
    virtual ~IFileManagerRepository();
    IFileManagerRepository(const IFileManagerRepository&) = delete;
    IFileManagerRepository& operator=(const IFileManagerRepository&) = delete;

    // The repository of the library's connection (`connection`, found by the caller in the
    // connection registry) by its kind. Throws UnsupportedConnectionError for a kind not built
    // yet.
    static std::unique_ptr<IFileManagerRepository> fromConfig(const DocumentLibraryInfo& library,
                                                              const TenantInfo& connection,
                                                              RepositoryServices services = {});

    const DocumentLibraryInfo& info() const { return info_; }
    // The connection id of the library.
    virtual QString tenantId() const;
    // The id of the library.
    virtual QString driveId() const;

    // The names this service stores for a smart upload: the file name an upload named `name`
    // is stored under, and the name a folder of its smart path gets. Smart upload plans its
    // batch with them, so that names the service would make equal are told apart before
    // anything is sent; the upload applies the same step. By default invisible characters and
    // runs of blanks go and "#" becomes "-" (`removeInvisibleCharsExceptSpace`).
    virtual QString storedFileName(const QString& name) const;
    virtual QString storedFolderName(const QString& name) const;

    // Capabilities.
    virtual bool supportsRecycleBin() const { return false; }
    virtual bool supportsHistory() const { return false; }
    virtual bool supportsFileSharing() const { return false; }
    virtual bool supportsFolderSharing() const { return false; }
    // What the share-link and sharing-information dialogs offer for this kind of service.
    virtual bool specificPeopleSupported() const { return false; }
    virtual bool folderLinkSupported() const { return false; }
    virtual bool organisationLinkSupported() const { return false; }
    virtual bool linkRoleSupported() const { return false; }
    virtual bool linkPasswordSupported() const { return false; }
    virtual bool linkExpirationSupported() const { return false; }
    virtual bool peopleTabSupported() const { return false; }
    virtual bool groupsTabSupported() const { return false; }
    virtual bool linksTabSupported() const { return false; }
    // Several links per item, each of which can be deleted.
    virtual bool multipleLinksSupported() const { return false; }
    // The sharing information has at least one tab to show.
    bool hasSharingInformation() const {
        return peopleTabSupported() || groupsTabSupported() || linksTabSupported();
    }
    virtual bool searchPathIncludesItem() const { return false; }
    virtual bool firstPathComponentIsLibraryId() const { return false; }
    // A stored file keeps exactly the bytes sent, so its size confirms a transfer. False for a
    // service that may write into what it stores.
    virtual bool storesBytesUnchanged() const { return true; }
    // Lets the repository keep what it opens for the items of one folder (a local folder's
    // open handle, checked once) for the calls that follow, until the answer is dropped: a
    // paste holds it over the files of one folder. None where a kind keeps nothing.
    virtual std::shared_ptr<void> holdFolders() { return nullptr; }

    // Listing and navigation.
    virtual QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {});
    virtual QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {});
    virtual QCoro::Task<FileManagerDirectory> loadMore(FileManagerDirectory folder,
                                                       std::optional<SortDescription> sort = {});
    virtual QCoro::Task<std::optional<FileManagerDirectory>> getDirectoryByPath(QStringList names);
    virtual QCoro::Task<std::vector<FileManagerDirectory>> listFolderByPath(
        QString path, std::optional<QString> id = {});
    virtual QCoro::Task<std::optional<FileManagerDirectory>> getEmptyDirectory(QString folderId);
    virtual QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId);
    virtual QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId);
    virtual QStringList pathComponents(const QString& path, bool keepFirst) const;

    // Item changes. `renameItem` answers the item under its new name where the kind gives it.
    virtual QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent = {});
    virtual QCoro::Task<std::optional<AnyItem>> renameItem(bool isFolder, QString itemId,
                                                           QString newName);
    virtual QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                                 QString targetFolderId);
    virtual QCoro::Task<std::optional<FileManagerDirectory>> moveDirectory(QString folderId,
                                                                           QString folderName,
                                                                           QString targetFolderId);
    // Called on the source repository; `target` lives as long as the process.
    virtual QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                                 FileManagerFile file,
                                                                 QString targetFolderId,
                                                                 QString targetLibraryId);
    virtual QCoro::Task<void> deleteItem(QString itemId, bool isFolder);
    // Deletes a folder that a move has emptied. A folder that still holds anything, also what a
    // listing leaves out (hidden files on a disk) or what arrived meanwhile, is kept: throws
    // ActionException naming what is left.
    virtual QCoro::Task<void> deleteEmptiedFolder(FileManagerDirectory folder);
    virtual QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name);
    virtual QCoro::Task<std::optional<FileManagerFile>> checkIfFileWithNameExists(
        std::optional<QString> parentId, QString name);
    virtual QCoro::Task<std::optional<QString>> getNewFilenameForExistingFile(QString parentId,
                                                                              QString name);

    // Transfers.
    virtual QCoro::Task<std::optional<FileManagerFile>> uploadLocalFile(
        QString name, QString localPath, std::optional<FileManagerDirectory> directory,
        QStringList tags, UploadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString> customFieldValues,
        std::shared_ptr<const BackEndDocumentTypeResult> documentType,
        std::optional<QString> uploadBatchId, bool skipExists);
    virtual QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
        AutoUploadRequest request);
    // Answers the local path written.
    virtual QCoro::Task<QString> downloadFile(FileManagerFile file, QString targetPath,
                                              DownloadProgress onProgress,
                                              std::shared_ptr<CorvantaCancelToken> cancelToken);
    virtual QCoro::Task<std::optional<QByteArray>> downloadFileBytes(
        FileManagerFile file, DownloadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken);
    virtual QCoro::Task<void> downloadFileStream(FileManagerFile file, StreamReceiver receiver);
    virtual QCoro::Task<void> downloadRevision(FileHistory version, QString targetPath,
                                               DownloadProgress onProgress,
                                               std::shared_ptr<CorvantaCancelToken> cancelToken);
    virtual QCoro::Task<std::vector<FileHistory>> loadHistory(QString fileId);

    // Previews and opening.
    virtual QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId);
    virtual QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId);
    virtual bool previewUriSupported(const FileManagerFile& file) const;
    virtual bool previewPngSupported(const FileManagerFile& file) const;
    virtual QCoro::Task<void> openFile(FileManagerFile file, DownloadProgress onProgress,
                                       std::shared_ptr<CorvantaCancelToken> cancelToken);
    virtual QCoro::Task<void> openFileInBrowser(AnyItem item);

    // Sharing, people and the recycle bin.
    virtual QCoro::Task<QString> createShareableLink(QString itemId);
    virtual QCoro::Task<QString> createCustomSharableLink(
        QString itemId, std::optional<QString> expiry, std::optional<QString> password,
        AccessibilityOption accessibility, RoleOption role, QStringList emails, bool isFolder);
    virtual QCoro::Task<void> deleteSharingLink(QString linkId, QString itemId);
    virtual QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString itemId,
                                                                         bool isFolder);
    virtual QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString itemId);
    virtual QCoro::Task<std::vector<FileUser>> searchUsers(
        QString query, std::optional<FileManagerFile> file = {});
    virtual QCoro::Task<FileManagerDirectory> getRecycleBin(QString rootId);
    // HTTP status: 200 restored, 409 name conflict.
    virtual QCoro::Task<int> restoreObject(QString objectId);

    // The file's own path on this computer, when it already is a file here and needs no
    // download; none for a file of a remote service.
    virtual std::optional<QString> localPathOf(const FileManagerFile& file) const;

    // Shared operations of every kind.

    // The folder with all its pages. A next link that repeats or a page that adds nothing while
    // promising more ends in an error: a partial listing must never let a move delete what it
    // did not copy.
    QCoro::Task<FileManagerDirectory> getDirectoryCompletely(FileManagerDirectory folder);

    // Downloads the file into a fresh private temporary path named after it; with
    // `transferWork`, in the process's work folder of transfers, which a later start clears when
    // the process ended without removing it.
    QCoro::Task<CorvantaLocalFile> downloadFileTemp(
        FileManagerFile file, DownloadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken, bool transferWork = false);
    // The name-conflict step of uploads: (skip, new name). With `hold`, the name the upload
    // goes on with is held in the folder from the check on (see `holdUploadName`; a top folder
    // is held under one key whichever id names it) and the hold is handed out there; the upload
    // keeps it to its end.
    QCoro::Task<std::pair<bool, std::optional<QString>>> handleFileExists(
        std::optional<FileManagerDirectory> folder, QString name,
        std::optional<QString> uploadBatchId, UploadProgress onProgress,
        std::shared_ptr<void>* hold = nullptr);
    // Holds `name` (ignoring case) in `folderId` of this library for one upload, across every
    // repository object of the library: another upload of that name waits here until the
    // answered hold is dropped, and then finds the stored file. `tryHoldUploadName` answers
    // none at once instead of waiting when the name is held.
    QCoro::Task<std::shared_ptr<void>> holdUploadName(QString folderId, QString name);
    std::shared_ptr<void> tryHoldUploadName(const QString& folderId, const QString& name);
    // The same for `name` in `folder` as `handleFileExists` holds it (its top folder under one
    // key whichever id names it).
    std::shared_ptr<void> tryHoldUploadName(const FileManagerDirectory& folder,
                                            const QString& name);
    // Finds or creates the folder chain under the repository's lock, from `top` (none: the
    // service's top level); the last folder, or nothing for an empty chain. Each level is
    // named by `storedFolderName`.
    QCoro::Task<std::optional<FileManagerDirectory>>
    getParentDirectoryForSmartUploadByPathComponents(
        std::optional<QStringList> names, DirectoryCreatedNotice onDirectoryCreated,
        std::optional<FileManagerDirectory> top = std::nullopt);
    // Watches an opened local copy and uploads it again whenever its content changes.
    void addFileToWatch(const CorvantaLocalFile& localFile, const FileManagerFile& item);
    RepositoryFileWatch& fileWatch() { return *watch_; }

protected:
    const RepositoryServices& services() const { return services_; }
    // The services' clock, or the repository's own system clock.
    Clock& clock() const { return services_.clock ? *services_.clock : *ownClock_; }
    // The system's opener with the services' confirmation and opener.
    LocalFileOpener opener() const;
    // Shows a web address in the desktop's browser; raises an `ActionException` that says so
    // when none could be started (the user would otherwise see nothing happen).
    void showInBrowser(const QUrl& address) const;
    // Opens a file of the service: downloads a private copy, opens it with the system's program
    // and watches it, so that a saved change goes back to the service; a failed download opens
    // nothing. Raises an `ActionException` that says so when no program could open the copy.
    QCoro::Task<void> openDownloadedCopy(FileManagerFile file, DownloadProgress onProgress,
                                         std::shared_ptr<CorvantaCancelToken> cancelToken);
    // Hands a local file to the system's program (a program only after the user agreed): true
    // when opened, false when the user declined; raises an `ActionException` that says so when
    // the system could not open it.
    QCoro::Task<bool> openWithSystem(QString path) const;

private:
    DocumentLibraryInfo info_;
    RepositoryServices services_;
    std::unique_ptr<Clock> ownClock_;
    AsyncLock lock_;
    std::unique_ptr<RepositoryFileWatch> watch_;
};

}  // namespace corvanta
