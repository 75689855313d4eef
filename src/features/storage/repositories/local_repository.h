#pragma once

#include <functional>

#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta {
namespace local {
class OpenFolders;
}

// The repository of a folder of this machine (connection key "local"). Item ids are absolute
// paths; every call goes straight to the file system and nothing is cached, except the open
// folders a caller asks it to hold (`holdFolders`) while it holds them.
class LocalRepository : public IFileManagerRepository {
public:
    // Whether the entry at the path is hidden (true for an unreadable one too).
    using HiddenTest = std::function<QCoro::Task<bool>(QString path)>;
    // The address of a browser preview of a local file, handed to the backend's preview service.
    using PreviewAddress =
        std::function<QCoro::Task<std::optional<QString>>(QString path, QString name)>;

    // The upper-case extensions with a browser preview.
    static const QStringList previewableExtensions;

    // `connection`: the library's connection in the registry. The hidden-entry setting and
    // test and the preview address come with `services`.
    LocalRepository(DocumentLibraryInfo info, TenantInfo connection,
                    RepositoryServices services = {});

    QString tenantId() const override;
    QString driveId() const override;
    bool searchPathIncludesItem() const override { return true; }
    std::shared_ptr<void> holdFolders() override;

    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {}) override;
    QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {}) override;
    QCoro::Task<FileManagerDirectory> loadMore(FileManagerDirectory folder,
                                               std::optional<SortDescription> sort = {}) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getDirectoryByPath(QStringList names) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getEmptyDirectory(QString folderId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId) override;
    QStringList pathComponents(const QString& path, bool keepFirst) const override;

    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent = {}) override;
    QCoro::Task<std::optional<AnyItem>> renameItem(bool isFolder, QString itemId,
                                                   QString newName) override;
    QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                         QString targetFolderId) override;
    QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                         FileManagerFile file,
                                                         QString targetFolderId,
                                                         QString targetLibraryId) override;
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override;
    // Removes the folder only when it holds no entry at all, hidden ones included.
    QCoro::Task<void> deleteEmptiedFolder(FileManagerDirectory folder) override;
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override;
    // A name the file systems take, on every platform: < > : " / \\ | ? * and control
    // characters go (`safeBaseName`); empty when nothing usable is left.
    QString storedFileName(const QString& name) const override;
    QString storedFolderName(const QString& name) const override;
    QCoro::Task<std::optional<FileManagerFile>> checkIfFileWithNameExists(
        std::optional<QString> parentId, QString name) override;
    QCoro::Task<std::optional<QString>> getNewFilenameForExistingFile(QString parentId,
                                                                      QString name) override;

    QCoro::Task<std::optional<FileManagerFile>> uploadLocalFile(
        QString name, QString localPath, std::optional<FileManagerDirectory> directory,
        QStringList tags, UploadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString> customFieldValues,
        std::shared_ptr<const BackEndDocumentTypeResult> documentType,
        std::optional<QString> uploadBatchId, bool skipExists) override;
    QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
        AutoUploadRequest request) override;
    std::optional<QString> localPathOf(const FileManagerFile& file) const override;
    QCoro::Task<QString> downloadFile(FileManagerFile file, QString targetPath,
                                      DownloadProgress onProgress,
                                      std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<void> downloadFileStream(FileManagerFile file, StreamReceiver receiver) override;

    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override;
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override;
    bool previewUriSupported(const FileManagerFile& file) const override;
    bool previewPngSupported(const FileManagerFile& file) const override;
    QCoro::Task<void> openFile(FileManagerFile file, DownloadProgress onProgress,
                               std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<void> openFileInBrowser(AnyItem item) override;
    QCoro::Task<void> deleteSharingLink(QString linkId, QString itemId) override;

protected:
    // The folder with all its listed entries. Names with a leading dot are left out; with
    // `localRules` also Office lock files ("~$…") and entries the system marks hidden.
    QCoro::Task<FileManagerDirectory> fillDirectory(FileManagerDirectory folder,
                                                    bool localRules = true);
    // Keeps the sub-folders and files whose name contains the filter text, in lower case.
    static void keepMatching(FileManagerDirectory& folder, const std::optional<QString>& filter);

private:
    // The folders held open for a caller; null while none holds them.
    local::OpenFolders* openFolders() const { return held_.lock().get(); }

    TenantInfo connection_;
    std::weak_ptr<local::OpenFolders> held_;
};

// Whether `repository` stores an upload by copying the local file at once, as the folder of a
// local library does: a private copy made beforehand would only copy the file twice.
bool copiesUploadsAtOnce(const IFileManagerRepository& repository);

}  // namespace corvanta
