#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_file.h"
#include "features/transfers/cubit/actions_queue/queued_action.h"

namespace corvanta {

class IFileManagerRepository;

// What a download is for.
enum class DownloadFileAction {
    // The program shows the file itself (the PDF preview); not listed in the transfer views.
    downloadInApp,
    // The user keeps the file at a chosen path.
    downloadClient,
    // Declared for the system pasteboard; handled like `open`.
    downloadSystemPasteboard,
    // The system opens the file.
    open,
};

// The queue entry of one download run.
struct FileDownload final : QueuedAction {
    QString id;
    // Compared by identity.
    std::shared_ptr<IFileManagerRepository> repository;
    DownloadFileAction action = DownloadFileAction::downloadClient;
    FileManagerFile file;
    // The version to download; none: the current content.
    std::optional<FileHistory> history;
    // The target as requested.
    std::optional<QString> localPath;
    // Where the file is (or will be) on the disk; may differ from `localPath` when a file of
    // that name was already there.
    std::optional<QString> path;
    // The user chose `localPath` and agreed to replace a file there; otherwise a taken name
    // gives way to a free one beside it.
    bool replacesChosen = false;
    std::optional<ActionException> failure;
    double progress = 0;
    bool isFinished = false;
    bool isCanceled = false;
    QDateTime started;

    QString guid() const override { return id; }
    double percentage() const override { return progress; }
    bool finished() const override { return isFinished; }
    bool canceled() const override { return isCanceled; }
    const std::optional<ActionException>& error() const override { return failure; }
    QDateTime startTime() const override { return started; }
    bool sameAs(const QueuedAction& other) const override { return sameQueuedValue(*this, other); }

    bool ended() const { return isFinished || failure.has_value(); }
    // The name shown in the row: the written file's when it differs from the listed one.
    QString shownName() const;

    bool operator==(const FileDownload& o) const;
};

}  // namespace corvanta
