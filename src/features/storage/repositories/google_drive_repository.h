#pragma once

#include <QUrl>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/cloud_repository.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

struct DownloadCall;
struct UploadJob;

// The drive of a Google Drive connection, through the Drive v3 interface. Listing and item
// changes are in google_drive_listing.cpp, transfers, sharing, versions and previews in
// google_drive_transfers.cpp, the reading of the service's JSON in google_drive_mapping.cpp.
class GoogleDriveRepository : public CloudRepository {
public:
    // Resumable uploads send whole multiples of this many bytes before the last chunk.
    static constexpr qint64 kChunkUnit = 262144;
    // The largest chunk: a gibibyte in 64 requests rather than 4096, each a round trip the
    // service answers before the next one starts.
    static constexpr qint64 kChunkSize = 64 * kChunkUnit;
    // How often in a row a chunk may fail (5xx, 429, a broken connection, or a 308 that kept
    // none of it) before the upload gives up; each failure asks the session where it stands and
    // goes on from there.
    static constexpr int kChunkRetries = 5;

    // `connection` names the signed-in user (the editor of items the service names none for);
    // `services` brings the connection's client, the client of upload addresses and the Drive
    // API and web bases.
    GoogleDriveRepository(DocumentLibraryInfo info, const TenantInfo& connection,
                          RepositoryServices services);

    bool supportsHistory() const override { return true; }
    bool supportsFileSharing() const override { return true; }
    bool supportsFolderSharing() const override { return true; }
    bool folderLinkSupported() const override { return true; }
    bool linkRoleSupported() const override { return true; }
    bool linkExpirationSupported() const override { return true; }
    bool peopleTabSupported() const override { return true; }
    bool groupsTabSupported() const override { return true; }
    bool linksTabSupported() const override { return true; }
    bool searchPathIncludesItem() const override { return true; }

    // The `q` condition "the item is in that folder and not in the trash".
    static QString inFolderQuery(const QString& folderId);
    // A string literal of the query language: quoted, backslashes and quotes escaped.
    static QString queryLiteral(const QString& text);
    // The ordering of folder pages: folders first, then names in the sort's direction
    // (descending without a sort).
    static QString orderBy(const std::optional<SortDescription>& sort);

    // Listing and navigation.
    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {}) override;
    QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {}) override;
    QCoro::Task<FileManagerDirectory> loadMore(FileManagerDirectory folder,
                                               std::optional<SortDescription> sort = {}) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getDirectoryByPath(QStringList names) override;
    QCoro::Task<std::vector<FileManagerDirectory>> listFolderByPath(
        QString path, std::optional<QString> id = {}) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getEmptyDirectory(QString folderId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId) override;
    QStringList pathComponents(const QString& path, bool keepFirst) const override;

    // Item changes.
    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent = {}) override;
    QCoro::Task<std::optional<AnyItem>> renameItem(bool isFolder, QString itemId,
                                                   QString newName) override;
    QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                         QString targetFolderId) override;
    QCoro::Task<std::optional<FileManagerDirectory>> moveDirectory(QString folderId,
                                                                   QString folderName,
                                                                   QString targetFolderId) override;
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override;
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override;
    // Raises when the service cannot say: an upload must not take that for "no such file".
    QCoro::Task<std::optional<FileManagerFile>> checkIfFileWithNameExists(
        std::optional<QString> parentId, QString name) override;
    QCoro::Task<std::optional<QString>> getNewFilenameForExistingFile(QString parentId,
                                                                      QString name) override;

    // Transfers.
    QCoro::Task<std::optional<FileManagerFile>> uploadLocalFile(
        QString name, QString localPath, std::optional<FileManagerDirectory> directory,
        QStringList tags, UploadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString> customFieldValues,
        std::shared_ptr<const BackEndDocumentTypeResult> documentType,
        std::optional<QString> uploadBatchId, bool skipExists) override;
    QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                         FileManagerFile file,
                                                         QString targetFolderId,
                                                         QString targetLibraryId) override;

    // Sharing, versions and previews.
    QCoro::Task<QString> createShareableLink(QString itemId) override;
    QCoro::Task<QString> createCustomSharableLink(QString itemId, std::optional<QString> expiry,
                                                  std::optional<QString> password,
                                                  AccessibilityOption accessibility,
                                                  RoleOption role, QStringList emails,
                                                  bool isFolder) override;
    QCoro::Task<void> deleteSharingLink(QString, QString) override { co_return; }
    QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString itemId,
                                                                 bool isFolder) override;
    QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString itemId) override;
    QCoro::Task<std::vector<FileUser>> searchUsers(QString,
                                                   std::optional<FileManagerFile> = {}) override {
        co_return std::vector<FileUser>{};
    }
    QCoro::Task<std::vector<FileHistory>> loadHistory(QString fileId) override;
    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override;
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override;
    bool previewUriSupported(const FileManagerFile&) const override { return true; }
    bool previewPngSupported(const FileManagerFile&) const override { return false; }
    QCoro::Task<void> openFileInBrowser(AnyItem item) override;

private:
    friend class GoogleDriveUploadService;
    struct Listing;

    // An address under the Drive API base: the path (already encoded) and query.
    QUrl api(const QByteArray& pathAndQuery) const;
    QByteArray itemPath(const QString& id) const;
    // Sends through the connection's client; a status outside 2xx raises HttpStatusError with
    // the service's message.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url);
    QCoro::Task<HttpResponse> sendJson(QByteArray method, QUrl url, QByteArray body);
    QCoro::Task<FileManagerFile> fetchFile(QString id);
    QCoro::Task<FileManagerDirectory> fetchDirectory(QString id);
    // One page of the folder's children in the order asked for, continuing at `pageToken`.
    QCoro::Task<Listing> listPage(QString folderId, QString order,
                                  std::optional<QString> pageToken);
    QCoro::Task<std::optional<QByteArray>> firstNamed(std::optional<QString> parentId, QString name,
                                                      bool folder);
    QCoro::Task<FileManagerDirectory> walk(QStringList names, bool* found);
    std::unique_ptr<UploadService> uploadService(const UploadJob& job) override;
    QUrl contentAddress(const QString& itemId, const std::optional<QString>& versionId) override;
    DownloadCall addressCall(QUrl address) override;
    QCoro::Task<QString> webViewLinkOf(QString itemId);
    HttpClient& plain() const;
    HttpClient& authorised() const;
    FileUser currentUser() const;

    // The Drive API base without a trailing "/".
    QByteArray apiBase_;
    // The Drive web base, for the direct view links of images.
    QString webBase_;
    QString userLogin_;
    QString userName_;
};

}  // namespace corvanta
