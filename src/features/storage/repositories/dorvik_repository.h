#pragma once

#include <QUrl>
#include <stdexcept>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/cloud_repository.h"
#include "utils/async_lock.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/json.h"

namespace corvanta {

struct DownloadCall;

// An answer of the individual-storage service that is not what its request promises.
class DorvikAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Mappings of the service's records into the item records.
namespace dorvik {
// "2024-03-01T10:15:00+01:00" reads as 10:15 UTC: the offset plays no part; a local time.
std::optional<DateTime> readDate(const QString& text);
FileManagerDirectory folderOf(const json& record);
FileManagerFile fileOf(const json& record);
FileUser userOf(const json& record);
FileManagerDirectory folderOfInfo(const json& record, const DateTime& now);
FileManagerFile fileOfInfo(const json& record);
// A listing answer's folders and files; DorvikAnswerError for a missing list or a bad entry.
std::pair<std::vector<FileManagerDirectory>, std::vector<FileManagerFile>> listingOf(
    const json& answer);
// "dd.MM.yyyy" as midnight UTC in ISO 8601 with milliseconds; none for any other text.
std::optional<QString> expiryText(const QString& date);

// A JSON object of key and value pairs. Request bodies are built through it: GCC 12 mishandles
// braced JSON lists of string literals inside coroutines.
inline void putKeyed(json&) {}
template <class V, class... Rest>
void putKeyed(json& object, const char* key, V&& value, Rest&&... rest) {
    object[key] = json(std::forward<V>(value));
    putKeyed(object, std::forward<Rest>(rest)...);
}
template <class... Pairs>
json keyed(Pairs&&... pairs) {
    json object = json::object();
    putKeyed(object, std::forward<Pairs>(pairs)...);
    return object;
}
}  // namespace dorvik

// A library of the individual-storage service. Every call is a JSON POST through the
// connection's authorised client (token or Basic credentials, one refresh, the throttle step).
// Listing and item changes are in dorvik_repository.cpp, transfers in dorvik_transfers.cpp,
// sharing, versions, previews and the recycle bin in dorvik_sharing.cpp.
class DorvikRepository : public CloudRepository {
public:
    static const QStringList previewableExtensions;
    static const QStringList imageExtensions;
    // The page size when the caller names none, and of every further page.
    static constexpr int kPageSize = 200;
    // In a list of accepted statuses: every status is an answer.
    static constexpr int kAnyStatus = -1;

    // `connection` gives the service host; `services` the connection's client, the web
    // application's address and the upload metadata.
    DorvikRepository(DocumentLibraryInfo info, TenantInfo connection, RepositoryServices services);

    // "https://" and the connection's host; throws when the connection has no host.
    QString dmsBaseUrl() const;
    bool isGlobalConnection() const;
    QString driveId() const override;
    // The first non-empty component of a backslash path.
    static QString getDriveIdByGlobalConnection(const QString& path);

    bool supportsRecycleBin() const override { return true; }
    bool supportsHistory() const override { return true; }
    bool supportsFileSharing() const override { return true; }
    bool supportsFolderSharing() const override { return true; }
    bool specificPeopleSupported() const override { return true; }
    bool linkRoleSupported() const override { return true; }
    bool linkExpirationSupported() const override { return true; }
    bool linksTabSupported() const override { return true; }
    bool multipleLinksSupported() const override { return true; }
    // Stored paths end with the item's own name.
    bool searchPathIncludesItem() const override { return true; }
    bool firstPathComponentIsLibraryId() const override { return !isGlobalConnection(); }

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
    QStringList pathComponents(const QString& path, bool full) const override;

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
    // The service files "/" and "\\" as "-".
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
    // A new file in the folder, or a new revision of the file of that name there.
    QCoro::Task<std::optional<FileManagerFile>> uploadLocalFileByParentId(
        QString name, QString localPath, std::optional<QString> parentId, UploadProgress onProgress,
        std::optional<FileManagerDirectory> directory, std::optional<QString> uploadBatchId,
        bool skipExists, std::shared_ptr<CorvantaCancelToken> cancelToken = {});
    QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                         FileManagerFile file,
                                                         QString targetFolderId,
                                                         QString targetLibraryId) override;

    // Sharing, versions, previews and the recycle bin.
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
    bool previewUriSupported(const FileManagerFile& file) const override;
    bool previewPngSupported(const FileManagerFile& file) const override;
    QCoro::Task<void> openFileInBrowser(AnyItem item) override;
    QCoro::Task<FileManagerDirectory> getRecycleBin(QString rootId) override;
    QCoro::Task<int> restoreObject(QString objectId) override;

    // The web application's share address of a folder; every value is encoded.
    QString webShareAddress(const QString& folderId, const QString& folderName) const;
    QString anonymousDownloadAddress(const QString& shareId) const;

    // An upload with no byte moving for this long fails (beside the one-day limit).
    static constexpr std::chrono::minutes kUploadStall{10};

private:
    friend class DorvikUploadService;

    // Sends a JSON body; a status outside `accepted` (2xx when empty) raises HttpStatusError.
    QCoro::Task<HttpResponse> post(QString path, json body, QList<int> accepted = {});
    QCoro::Task<HttpResponse> sendRequest(HttpRequest request, QList<int> accepted);
    QCoro::Task<std::optional<QString>> objectPath(std::optional<QString> id);
    QCoro::Task<std::optional<FileManagerFile>> objectFileByPath(QString path);
    // `expiredLine`: the number of the console line of a 403, 0 for none.
    QCoro::Task<json> listDirectory(json body, int expiredLine);
    QCoro::Task<FileManagerDirectory> getDirectoryById(QString id);
    QCoro::Task<std::optional<QString>> editorAddress(QString fileId, bool editView);
    // The download of a version; `withSize` looks its size up first for the shares.
    DownloadCall revisionCall(QString guid, bool withSize);
    std::unique_ptr<UploadService> uploadService(const UploadJob& job) override;
    DownloadCall contentCall(const FileManagerFile& file, bool toDisk) override;
    DownloadCall versionCall(const FileHistory& version) override;
    HttpClient& authorised() const;
    QUrl address(const QString& path) const;
    QString rootGuid() const;

    TenantInfo connection_;
    // Create-folder and folder checks, one at a time; taken after the base lock, never before.
    AsyncLock lock_;
    // The page size of the last first page; kept for callers that read it, paging decides by
    // each folder's own continuation.
    int limit_ = 0;
    // The ids a long listing has read so far, kept between its pages.
    KnownIds knownIds_;
};

}  // namespace corvanta
