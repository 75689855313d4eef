/*
 * Settles the folder of an upload, hands the file to the repository, and turns an exception on the
 * way into a last progress report and an empty result.
 */
#include "features/storage/repositories/upload_steps.h"

namespace corvanta {

QCoro::Task<std::optional<FileManagerFile>> uploadIntoRequestedFolder(
    IFileManagerRepository& repository, AutoUploadRequest request) {
    const UploadProgress onProgress = request.onProgress;
    try {
        std::optional<FileManagerDirectory> folder = request.directory;
        // A folder named in the request wins over the smart path; with neither, the repository
        // gets no folder at all.
        if (!folder && request.smartPathComponents)
            folder = co_await repository.getParentDirectoryForSmartUploadByPathComponents(
                request.smartPathComponents, request.onDirectoryCreated);
        co_return co_await repository.uploadLocalFile(
            request.filename, request.localPath, std::move(folder), request.tags,
            request.onProgress, request.cancelToken, request.customFieldValues, nullptr,
            request.uploadBatchId, false);
    } catch (const std::exception& error) {
        if (onProgress) onProgress(0, true, transferError(error));
    }
    co_return std::nullopt;
}

}  // namespace corvanta
