#pragma once

// Steps of the uploads that several connectors share.
#include <exception>
#include <optional>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/transfer_errors.h"
#include "models/action_exception.h"

namespace corvanta {

// The automatic upload of a file without a document type: into the request's folder, or the one
// found or made from its smart path, through `uploadLocalFile`; a failure on the way ends it with
// a final report of the error.
QCoro::Task<std::optional<FileManagerFile>> uploadIntoRequestedFolder(
    IFileManagerRepository& repository, AutoUploadRequest request);

}  // namespace corvanta
