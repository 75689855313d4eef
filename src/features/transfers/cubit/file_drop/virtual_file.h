#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "features/storage/models/file_manager_file.h"

namespace corvanta {

class IFileManagerRepository;

// Writes a stored file, streamed chunk by chunk from its repository, to `path` for a drop target
// outside the program. A file whose stream delivers nothing is written empty. When the stream
// fails part-way the partial file is removed and the failure passed on, so that the target never
// takes a truncated file for the whole one.
QCoro::Task<void> writeStreamedFile(std::shared_ptr<IFileManagerRepository> repository,
                                    FileManagerFile file, QString path);

}  // namespace corvanta
