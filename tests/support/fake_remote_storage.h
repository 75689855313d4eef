#pragma once

// A remote storage service for tests: a QHttpServer on 127.0.0.1 (free port) that keeps its
// items in a temporary folder, and the repository that speaks to it. It pages listings, takes
// uploads in chunked sessions, copies and moves on the service side, refuses with messages,
// and misbehaves on demand.
#include <QAbstractHttpServer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "features/storage/repositories/i_file_manager_repository.h"

class QHttpServerRequest;
class QTcpSocket;

namespace corvanta::test {

// What the service does wrong, when asked.
struct RemoteFaults {
    // The n-th upload chunk (counting from 1 over the server's life) answers 500.
    std::optional<int> failChunk;
    // Every upload chunk answers 429 with Retry-After.
    bool throttleChunks = false;
    // Downloads send half of the bytes and drop the connection.
    bool dropDownloads = false;
    // Downloads answer 500.
    bool failDownloads = false;
    // Downloads send this share (0 to 1) of the bytes and then hold the connection open.
    std::optional<double> stallDownloadsAt;
    // Uploads say done and store nothing.
    bool uploadsStoreNothing = false;
    // Listings of more than a page always point at the same next page.
    bool repeatNextLink = false;
    // Every answer waits this long.
    std::optional<std::chrono::milliseconds> slowAnswers;
    // Deletes are refused.
    bool refuseDeletes = false;
    // Uploads are stored with this many bytes more (the service writes into the file) or fewer
    // (it lost some), and the answer names the stored size.
    std::optional<int> storedSizeChange;
};

class FakeRemoteServer : public QAbstractHttpServer {
public:
    static constexpr int kPageSize = 2;

    FakeRemoteServer();
    ~FakeRemoteServer() override;

    QUrl baseUrl() const { return base_; }
    // The folder that holds the items; an item's id is its path relative to it ("root" for
    // the top).
    QString storageRoot() const { return dir_.path(); }
    RemoteFaults faults;
    int chunksReceived() const { return chunks_; }
    // Behaves well again and counts chunks from 1.
    void resetFaults() {
        faults = {};
        chunks_ = 0;
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Upload {
        QString parent;
        QString name;
        qint64 size = 0;
        QByteArray bytes;
    };
    void answer(const QHttpServerRequest& request, QTcpSocket* socket);

    QTemporaryDir dir_;
    QUrl base_;
    QHash<QString, Upload> uploads_;
    int chunks_ = 0;
    int nextSession_ = 0;
};

// The repository of the fake service. Chunk size and time-out are small so that tests see
// several chunks and slow answers fail quickly.
class FakeRemoteRepository : public IFileManagerRepository {
public:
    // `storesBytesUnchanged`: false for a service that may write into what it stores.
    FakeRemoteRepository(DocumentLibraryInfo info, QUrl base,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5),
                         qint64 chunkSize = 64 * 1024, bool storesBytesUnchanged = true);
    ~FakeRemoteRepository() override;

    bool storesBytesUnchanged() const override { return storesBytesUnchanged_; }

    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {}) override;
    QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {}) override;
    QCoro::Task<FileManagerDirectory> loadMore(FileManagerDirectory folder,
                                               std::optional<SortDescription> sort = {}) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getEmptyDirectory(QString folderId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId) override;
    QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId) override;
    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent = {}) override;
    QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                         QString targetFolderId) override;
    QCoro::Task<std::optional<FileManagerDirectory>> moveDirectory(QString folderId,
                                                                   QString folderName,
                                                                   QString targetFolderId) override;
    QCoro::Task<std::optional<FileManagerFile>> copyFile(IFileManagerRepository* target,
                                                         FileManagerFile file,
                                                         QString targetFolderId,
                                                         QString targetLibraryId) override;
    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override;
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override;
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
    QCoro::Task<QString> downloadFile(FileManagerFile file, QString targetPath,
                                      DownloadProgress onProgress,
                                      std::shared_ptr<CorvantaCancelToken> cancelToken) override;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // The service's answer; throws ActionException with the service's message for a refusal
    // or a failed request. `notFoundIsEmpty`: 404 answers an empty body instead.
    QCoro::Task<QByteArray> call(const char* method, const char* path, QUrlQuery query,
                                 QByteArray body = {}, bool notFoundIsEmpty = false);
    QUrl url(const QString& path, const QUrlQuery& query) const;

    QUrl base_;
    std::chrono::milliseconds timeout_;
    qint64 chunkSize_;
    bool storesBytesUnchanged_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace corvanta::test
