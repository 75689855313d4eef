#pragma once

#include <QUrl>
#include <chrono>
#include <functional>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/cloud_repository.h"
#include "utils/auth/client/http_client.h"
#include "utils/json.h"
#include "utils/json_fields.h"

namespace corvanta {

struct DownloadCall;
struct UploadJob;

// An answer of a DRACOON server that is not what its request promises, or an error the server
// reported in an answer it accepted (a failed upload).
class DracoonAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a DRACOON error body ("message", then ": " and "debugInfo" when it has one);
// empty for a body without them.
QString dracoonErrorMessage(const QByteArray& body);

// Reads a DRACOON id or number, which the server writes as a number or a text, as text.
struct DracoonIdText {
    template <class J>
    static void read(const J& v, QString& out) {
        if (v.is_string())
            out = QString::fromStdString(v.template get_ref<const std::string&>());
        else if (v.is_number_integer())
            out = QString::number(v.template get<qint64>());
        else
            throw JsonFieldError("expected a text or an integer");
    }
};

// One part of a direct upload to the storage: its number and the ETag the storage gave it,
// without quotes.
struct S3UploadPart {
    int partNumber = 1;
    QString partEtag;
    bool operator==(const S3UploadPart&) const = default;
};

// One DRACOON room as a library. Ids are the server's host followed by a node number: folders
// and rooms by their node, files by their reference id (the same across versions) with the
// node of the version read as `revisionId`. Listing and item changes are in
// dracoon_listing.cpp, transfers in dracoon_transfers.cpp, sharing, versions and previews in
// dracoon_sharing.cpp.
class DracoonRepository : public CloudRepository {
public:
    // The extensions (upper case, with the dot) of image previews and of the document preview.
    static const QStringList imageExtensions;
    static const QStringList previewableExtensions;
    // The largest listing page the repository asks for.
    static constexpr int kPageSize = 500;
    // How long an upload may stay "transfer" or "finishing" on the server.
    static constexpr std::chrono::minutes kFinishTimeLimit{30};
    // Files up to this size get an image preview from their bytes.
    static constexpr qint64 kPreviewImageLimit = 20 * 1024 * 1024;

    // `host` is the server (host and optional port, no scheme) of the library's connection;
    // `services` brings the connection's client, the client of pre-signed addresses and the
    // backend's address.
    DracoonRepository(DocumentLibraryInfo info, QString host, RepositoryServices services);

    const QString& host() const { return host_; }
    // The bare node number of an id: every occurrence of the host removed. Throws
    // DracoonAnswerError when what remains is not a node number.
    QString cleanId(const QString& id) const;
    // The node of the current (newest not deleted) version of the file with that reference id.
    QCoro::Task<QString> loadRevisionIdForRefernceId(QString referenceId);

    bool supportsHistory() const override { return true; }
    bool supportsFileSharing() const override { return true; }
    bool supportsFolderSharing() const override { return true; }
    bool folderLinkSupported() const override { return true; }
    bool linkPasswordSupported() const override { return true; }
    bool linkExpirationSupported() const override { return true; }
    bool linksTabSupported() const override { return true; }
    bool multipleLinksSupported() const override { return true; }
    bool searchPathIncludesItem() const override { return true; }

    // Mapping of the server's nodes and users.
    FileManagerFile convertJsonToFile(const json& node) const;
    FileManagerDirectory convertJsonToDirectory(const json& node) const;
    static FileUser convertJsonToFileUser(const json& user);

    // Listing and navigation.
    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {}) override;
    QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {}) override;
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
    QCoro::Task<std::optional<FileManagerFile>> checkIfFileWithNameExists(
        std::optional<QString> parentId, QString name) override;
    QCoro::Task<std::optional<QString>> getNewFilenameForExistingFile(QString parentId,
                                                                      QString name) override;
    QCoro::Task<std::vector<FileUser>> searchUsers(
        QString query, std::optional<FileManagerFile> file = {}) override;
    QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString itemId) override;

    // Transfers.
    QCoro::Task<std::optional<FileManagerFile>> uploadLocalFile(
        QString name, QString localPath, std::optional<FileManagerDirectory> directory,
        QStringList tags, UploadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString> customFieldValues,
        std::shared_ptr<const BackEndDocumentTypeResult> documentType,
        std::optional<QString> uploadBatchId, bool skipExists) override;
    QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
        AutoUploadRequest request) override;
    QCoro::Task<std::optional<FileManagerFile>> smartUpload(AutoUploadRequest request) override;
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
    QCoro::Task<void> deleteSharingLink(QString linkId, QString itemId) override;
    QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString itemId,
                                                                 bool isFolder) override;
    QCoro::Task<std::vector<FileHistory>> loadHistory(QString fileId) override;
    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override;
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override;
    bool previewUriSupported(const FileManagerFile& file) const override;
    bool previewPngSupported(const FileManagerFile& file) const override;
    QCoro::Task<void> openFileInBrowser(AnyItem item) override;

    // "dd.MM.yyyy" as midnight UTC of that day in ISO 8601 with milliseconds; throws
    // std::invalid_argument for anything else.
    static QString expiryTime(const QString& date);

private:
    friend class DracoonUploadService;

    // "https://" + host + the path (already encoded) and query.
    QUrl api(const QByteArray& pathAndQuery) const;
    HttpClient& authorised() const;
    HttpClient& plain() const;
    // Sends through the authorised client; a status outside 2xx raises HttpStatusError with the
    // server's message.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<json> getObject(QUrl url);
    QCoro::Task<json> sendJson(QByteArray method, QUrl url, json body);
    // Every item of a paged list (offset and limit up to "range.total"), handed on page by page
    // as it arrives, without the entries an earlier page had; stops when a page adds nothing.
    using PageItems = std::function<void(std::vector<json>& items)>;
    QCoro::Task<void> eachPage(QByteArray pathAndQuery, PageItems onPage);
    QCoro::Task<std::vector<json>> allItems(QByteArray pathAndQuery);
    QByteArray childrenQuery(const QString& parentId, const std::optional<QString>& name) const;
    QCoro::Task<std::vector<json>> children(QString parentId, std::optional<QString> name = {});
    // The folders and files under the parent put into `folder`: those whose names contain
    // `filter` when there is one.
    QCoro::Task<FileManagerDirectory> filled(FileManagerDirectory folder, QString parentId,
                                             std::optional<QString> filter);
    FileManagerDirectory rootLike(QString name, QString id, qint64 size) const;
    QCoro::Task<FileManagerDirectory> directoryById(QString id);
    QCoro::Task<json> moveTo(QString nodeId, QString targetFolderId);
    QCoro::Task<std::optional<FileManagerFile>> uploadFile(UploadJob job);
    std::unique_ptr<UploadService> uploadService(const UploadJob& job) override;
    QCoro::Task<FileManagerFile> finishUpload(QString uploadId, QList<S3UploadPart> parts,
                                              const UploadJob& job);
    QCoro::Task<QUrl> downloadUrl(const FileManagerFile& file);
    // The download of the file's current version from the storage.
    DownloadCall contentCall(const FileManagerFile& file, bool toDisk) override;
    QCoro::Task<QString> createLink(QString itemId, json body);
    QCoro::Task<std::optional<QString>> previewUri(QString fileId);

    QString host_;
};

}  // namespace corvanta
