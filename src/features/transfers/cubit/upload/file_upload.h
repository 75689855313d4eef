#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/repository_types.h"
#include "features/transfers/cubit/actions_queue/queued_action.h"
#include "models/library_selection_item.h"

namespace corvanta {

class IFileManagerRepository;
struct BackEndDocumentTypeResult;

// The queue entry of one upload of a local file into a library (also of a PDF conversion).
struct FileUpload final : QueuedAction {
    QString id;
    std::shared_ptr<IFileManagerRepository> repository;
    // None when `smartPathComponents` name the target.
    std::optional<FileManagerDirectory> directory;
    QString filename;
    double progress = 0;
    std::optional<ActionException> failure;
    bool isFinished = false;
    bool isCanceled = false;
    QStringList tags;
    QMap<int, QString> customFieldValues;
    std::shared_ptr<const BackEndDocumentTypeResult> documentType;
    std::optional<QStringList> changedPredictions;
    std::optional<LibrarySelectionItem> selectedLibrary;
    // Folder names below the library root.
    std::optional<QStringList> smartPathComponents;
    QDateTime started;
    CorvantaLocalFile localFile;
    // The stored item, once the repository returned it.
    std::optional<FileManagerFile> file;
    // Shown instead of the default status line.
    std::optional<QString> statusText;
    std::optional<QString> uploadBatchId;

    QString guid() const override { return id; }
    double percentage() const override { return progress; }
    bool finished() const override { return isFinished; }
    bool canceled() const override { return isCanceled; }
    const std::optional<ActionException>& error() const override { return failure; }
    QDateTime startTime() const override { return started; }
    bool sameAs(const QueuedAction& other) const override { return sameQueuedValue(*this, other); }

    // Ended: finished or failed.
    bool ended() const { return isFinished || failure.has_value(); }
    // Back to the waiting state: 0 %, no error, neither finished nor cancelled.
    FileUpload reset() const;

    bool operator==(const FileUpload& o) const;
};

}  // namespace corvanta
