#pragma once

#include <QUrl>
#include <functional>
#include <map>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/cloud_repository.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/request_ahead.h"
#include "utils/json.h"

namespace corvanta {

struct DownloadCall;
struct UploadJob;

// An answer of the service that is not what its request promises.
class GraphAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Microsoft Graph drive: SharePoint and Teams libraries, OneDrive for Business and personal.
// Listing and item changes are in sharepoint_listing.cpp, transfers in sharepoint_transfers.cpp,
// sharing, versions and previews in sharepoint_sharing.cpp.
class SharePointRepository : public CloudRepository {
public:
    // Lower-case extension with its dot to the URI scheme of the desktop Office application.
    static const std::map<QString, QString> officeSchemes;
    // The chunk length of an upload session for a file of `length` bytes: a tenth of it within
    // 512000 to 5242880 bytes, rounded down to the service's 327680-byte unit.
    static qint64 chunkSize(qint64 length);
    // Graph's item paths under the root: the components after the first "root:".
    static QStringList graphPathComponents(const QString& path);

    // `connectionKey` tells OneDrive drives from the others; `services` brings the connection's
    // client, the client of pre-authorised addresses and the Graph root.
    SharePointRepository(DocumentLibraryInfo info, QString connectionKey,
                         RepositoryServices services);

    QString driveId() const override;
    bool isPersonal() const;
    const QUrl& baseUrl() const { return baseUrl_; }

    bool supportsHistory() const override { return true; }
    bool supportsFileSharing() const override { return true; }
    bool supportsFolderSharing() const override { return true; }
    bool specificPeopleSupported() const override { return true; }
    bool folderLinkSupported() const override { return true; }
    bool organisationLinkSupported() const override { return true; }
    bool linkRoleSupported() const override { return true; }
    bool linkPasswordSupported() const override { return true; }
    bool linkExpirationSupported() const override { return true; }
    bool peopleTabSupported() const override { return true; }
    bool groupsTabSupported() const override { return true; }
    bool linksTabSupported() const override { return true; }
    bool multipleLinksSupported() const override { return true; }
    // SharePoint libraries write their column values into the Office files they store, so a
    // stored copy may differ in size from what was sent.
    bool storesBytesUnchanged() const override { return false; }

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
    // The parent folder of an item with its first page, or none for the drive's root.
    QCoro::Task<std::optional<FileManagerDirectory>> getParent(QString itemId);
    QStringList pathComponents(const QString& path, bool keepFirst) const override;

    // Item changes.
    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent = {}) override;
    QCoro::Task<std::optional<AnyItem>> renameItem(bool isFolder, QString itemId,
                                                   QString newName) override;
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override;
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override;
    // Graph refuses " * : < > ? / \ | and & in names: each becomes a blank, runs of blanks one.
    QString storedFileName(const QString& name) const override;
    QString storedFolderName(const QString& name) const override;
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
    QCoro::Task<void> openFile(FileManagerFile file, DownloadProgress onProgress,
                               std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                         FileManagerFile file,
                                                         QString targetFolderId,
                                                         QString targetLibraryId) override;
    // Copies on the service and waits for its monitor; the new item's id.
    QCoro::Task<QString> copyItem(QString itemId, QString targetParentId, QString targetDriveId);
    QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                         QString targetFolderId) override;
    QCoro::Task<std::optional<FileManagerDirectory>> moveDirectory(QString folderId,
                                                                   QString folderName,
                                                                   QString targetFolderId) override;

    // Sharing, versions and previews.
    QCoro::Task<QString> createShareableLink(QString itemId) override;
    QCoro::Task<QString> createCustomSharableLink(QString itemId, std::optional<QString> expiry,
                                                  std::optional<QString> password,
                                                  AccessibilityOption accessibility,
                                                  RoleOption role, QStringList emails,
                                                  bool isFolder) override;
    QCoro::Task<void> deleteSharingLink(QString linkId, QString itemId) override;
    QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString itemId,
                                                                 bool isFolder) override;
    QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString itemId) override;
    QCoro::Task<std::vector<FileUser>> searchUsers(
        QString query, std::optional<FileManagerFile> file = {}) override;
    QCoro::Task<std::vector<FileHistory>> loadHistory(QString fileId) override;
    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override;
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override;
    bool previewUriSupported(const FileManagerFile&) const override { return true; }
    bool previewPngSupported(const FileManagerFile&) const override { return false; }
    QCoro::Task<void> openFileInBrowser(AnyItem item) override;

    // The longest the copy monitor waits for the service.
    static constexpr std::chrono::minutes kCopyTimeLimit{30};

private:
    friend class SharePointUploadService;
    struct Call;

    // Addresses: "v1.0/" and an encoded path (and query) under the Graph root.
    QUrl api(const QByteArray& pathAndQuery) const;
    // drives/{driveId}/ or, with `personal` and a OneDrive connection, me/drive/.
    QByteArray drivePrefix(bool personalForm = false) const;
    QByteArray itemPath(const QString& id, bool personalForm = false) const;

    // Sends through the authorised client; a status outside `accepted` (2xx when empty) raises
    // HttpStatusError with the service's message.
    QCoro::Task<HttpResponse> send(HttpRequest request, QList<int> accepted = {});
    QCoro::Task<json> getObject(QUrl url);
    QCoro::Task<json> sendJson(QByteArray method, QUrl url, json body, QList<int> accepted = {},
                               HttpHeaders headers = {});
    QCoro::Task<FileManagerDirectory> listInto(FileManagerDirectory folder, QUrl url,
                                               std::optional<QString> filter);

    // The next page of a folder's listing, asked for as soon as the page before it arrived, so
    // that the service answers it while that page is read and shown.
    struct PageAhead {
        QString folderId;
        // The next-page link it follows.
        QString link;
        RequestAhead<HttpResponse> answer;
    };
    // The answer of a listing page of `folderId`: the page asked for ahead when `link` is its
    // link, else `url` asked for now. A status outside 2xx raises HttpStatusError.
    QCoro::Task<HttpResponse> listingAnswer(QString folderId, std::optional<QString> link,
                                            QUrl url);
    // Asks for the page after the one in `body`, its link read off the text before the page is
    // parsed; none without a link of this service or when it repeats the link `followed` to
    // this page.
    std::optional<PageAhead> askAhead(const QString& folderId, const QByteArray& body,
                                      const std::optional<QString>& followed);
    // Keeps `ahead` as the folder's next page when the parsed page links to it (`next`); else
    // it is cancelled. Whatever the folder had asked for ahead before is cancelled.
    void keepAhead(const QString& folderId, std::optional<PageAhead> ahead,
                   const std::optional<QString>& next);
    // A change on the service may move items between the pages asked for ahead: they are
    // cancelled, and the pages are asked for again when wanted.
    void dropPagesAhead() { pagesAhead_.clear(); }
    // The folder with the items of one listing answer (files narrowed to `filter`); the page
    // after it is kept when it was asked for ahead.
    FileManagerDirectory fillListing(FileManagerDirectory folder, const HttpResponse& answer,
                                     const std::optional<QString>& filter,
                                     std::optional<PageAhead> ahead);
    // The first child of that name (the drive's root when no parent is given), or none.
    QCoro::Task<std::optional<json>> firstNamed(std::optional<QString> parentId, QString name);
    QCoro::Task<json> moveItem(QString itemId, QString targetParentId);
    std::unique_ptr<UploadService> uploadService(const UploadJob& job) override;
    // The library's top folder, where a smart upload without a path goes.
    FileManagerDirectory topFolder() const;
    QUrl contentAddress(const QString& itemId, const std::optional<QString>& versionId) override;
    DownloadCall addressCall(QUrl address) override;
    QCoro::Task<QString> waitForCopy(QUrl monitor);
    HttpClient& plain() const;
    // The connection's authorised client.
    HttpClient& authorised() const;

    QString connectionKey_;
    // The Graph root, ending in "/".
    QUrl baseUrl_;
    PageLinkGuard pageLinks_;
    KnownIds knownIds_;
    // A few folders' next pages, the most recently asked for last.
    std::vector<PageAhead> pagesAhead_;
};

}  // namespace corvanta
