/*
 * Connects a repository's uploads and downloads to the transfer engine. A download builds a
 * `DownloadCall` through `contentCall` or `versionCall`, and the engine function for the
 * destination (disk, memory, pieces) runs it. An automatic upload with a document type becomes a
 * job first, then runs through the service's steps together with the record for the metadata
 * backend. The address functions at the end are defaults that throw until a service overrides
 * them.
 */
#include "features/storage/transfer_engine/cloud_repository.h"

#include "features/storage/repositories/repository_errors.h"
#include "features/storage/repositories/upload_steps.h"

namespace corvanta {

QCoro::Task<std::optional<FileManagerFile>> CloudRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) co_return co_await smartUpload(std::move(request));
    co_return co_await uploadIntoRequestedFolder(*this, std::move(request));
}

QCoro::Task<std::optional<FileManagerFile>> CloudRepository::smartUpload(
    AutoUploadRequest request) {
    // No job means there is nothing to send: the upload ends here with an empty result.
    std::optional<UploadJob> job = co_await smartUploadJob(*this, std::move(request));
    if (!job) co_return std::nullopt;
    co_return co_await upload(std::move(*job));
}

QCoro::Task<std::optional<FileManagerFile>> CloudRepository::upload(UploadJob job) {
    // This frame owns the service while the overload uses it by reference, so the await must
    // finish before the service goes.
    const std::unique_ptr<UploadService> service = uploadService(job);
    co_return co_await upload(*service, std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> CloudRepository::upload(UploadService& service,
                                                                    UploadJob job) {
    // A plain upload gets a null backend unless the service asks for its plain uploads to be
    // recorded too; smart ones get the tenant's backend.
    IUploadMetadataBackend* metadata =
        job.smart || service.recordsPlainUploads() ? services().uploadMetadata : nullptr;
    co_return co_await runUpload(service, std::move(job),
                                 makeUploadRecord(metadata, info().lib.id, tenantId()), clock());
}

QCoro::Task<QString> CloudRepository::downloadFile(
    FileManagerFile file, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_return co_await downloadToFile(contentCall(file, true), std::move(targetPath),
                                      std::move(onProgress), std::move(cancelToken));
}

QCoro::Task<void> CloudRepository::downloadRevision(
    FileHistory version, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_await downloadToFile(versionCall(version), std::move(targetPath), std::move(onProgress),
                            std::move(cancelToken));
}

QCoro::Task<std::optional<QByteArray>> CloudRepository::downloadFileBytes(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_return co_await downloadToMemory(contentCall(file, false), std::move(onProgress),
                                        std::move(cancelToken));
}

QCoro::Task<void> CloudRepository::downloadFileStream(FileManagerFile file,
                                                      StreamReceiver receiver) {
    // The file's listed size stands in for the total when the answer announces no length.
    co_await downloadInPieces(contentCall(file, false), std::move(receiver), file.size);
}

QCoro::Task<void> CloudRepository::openFile(FileManagerFile file, DownloadProgress onProgress,
                                            std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_await openDownloadedCopy(std::move(file), std::move(onProgress), std::move(cancelToken));
}

DownloadCall CloudRepository::contentCall(const FileManagerFile& file, bool) {
    return addressCall(contentAddress(file.id, std::nullopt));
}

DownloadCall CloudRepository::versionCall(const FileHistory& version) {
    return addressCall(contentAddress(version.fileId, version.revisionId));
}

// A service overrides either the two call builders or this pair of address functions. The throw
// happens while the call is being built, outside the engine's error handling, so it reaches the
// awaiting caller and not the progress callback.
QUrl CloudRepository::contentAddress(const QString&, const std::optional<QString>&) {
    throw UnsupportedOperationError("downloadRevision");
}

DownloadCall CloudRepository::addressCall(QUrl) {
    throw UnsupportedOperationError("downloadFile");
}

}  // namespace corvanta
