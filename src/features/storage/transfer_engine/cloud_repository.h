#pragma once

// The transfers every cloud repository shares: its downloads to the disk, into memory and in
// pieces, and the opening of its files, all through the transfer engine. A service names only
// the request of a file's content and of a version's.
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/storage/transfer_engine/upload_session.h"

namespace corvanta {

class CloudRepository : public IFileManagerRepository {
public:
    using IFileManagerRepository::IFileManagerRepository;

    QCoro::Task<QString> downloadFile(FileManagerFile file, QString targetPath,
                                      DownloadProgress onProgress,
                                      std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<void> downloadRevision(FileHistory version, QString targetPath,
                                       DownloadProgress onProgress,
                                       std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<std::optional<QByteArray>> downloadFileBytes(
        FileManagerFile file, DownloadProgress onProgress,
        std::shared_ptr<CorvantaCancelToken> cancelToken) override;
    QCoro::Task<void> downloadFileStream(FileManagerFile file, StreamReceiver receiver) override;
    // A document type goes to the smart upload; a file without one to the request's folder.
    QCoro::Task<std::optional<FileManagerFile>> autoUploadLocalFile(
        AutoUploadRequest request) override;
    // An upload with a document type, into the folder its smart path leads to.
    virtual QCoro::Task<std::optional<FileManagerFile>> smartUpload(AutoUploadRequest request);

    // A private copy, opened with the system's program and watched for saved changes.
    QCoro::Task<void> openFile(FileManagerFile file, DownloadProgress onProgress,
                               std::shared_ptr<CorvantaCancelToken> cancelToken) override;

protected:
    // The service's steps of an upload.
    virtual std::unique_ptr<UploadService> uploadService(const UploadJob& job) = 0;
    // Runs the job through the service's steps and the engine, and records the stored document
    // with the backend.
    QCoro::Task<std::optional<FileManagerFile>> upload(UploadJob job);
    QCoro::Task<std::optional<FileManagerFile>> upload(UploadService& service, UploadJob job);
    // The download of the file's content; `toDisk` for a download to a file, which may look
    // the size up first for its shares. By default the content's address through `addressCall`.
    virtual DownloadCall contentCall(const FileManagerFile& file, bool toDisk);
    // The download of a version; by default the version's address through `addressCall`.
    virtual DownloadCall versionCall(const FileHistory& version);
    // For services that address content by an address: the address of an item's content, or of
    // one of its versions, and the download of an address.
    virtual QUrl contentAddress(const QString& itemId, const std::optional<QString>& versionId);
    virtual DownloadCall addressCall(QUrl address);
};

}  // namespace corvanta
