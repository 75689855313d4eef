#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

namespace corvanta {

// The answer to a name conflict on upload.
enum class FileExistsOption { cancel, keepAsCopy, overwrite };

// Asks the user what to do with a file whose name is taken in the target folder: (upload
// batch id, file name, target folder name). Without an asker every question is answered
// `cancel`, the answer to an unanswered question.
using FileExistsAsker = std::function<QCoro::Task<FileExistsOption>(
    std::optional<QString> batchId, QString fileName, QString folderName)>;

}  // namespace corvanta
