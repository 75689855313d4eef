/*
 * Walks a local folder tree depth first and uploads it, one file at a time. Each folder is matched
 * or created in the library, then its files are uploaded, then its subfolders are walked. The
 * steps share one queue entry, changed in place and published to the queue as a copy. A failure is
 * recorded on that entry and the walk goes on with the next item, so a finished entry can still
 * carry failures. The tab is held weakly and only receives new items while it is open.
 */
#include "features/transfers/cubit/copy_action/local_folder_upload.h"

#include <QDir>
#include <QFileInfo>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/paste_run.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

ActionException someFailed() {
    return ActionException::unknow(QStringLiteral("Upload of some files failed."));
}

}  // namespace

// The tab must show a folder when no entry with this id is queued, because the new entry takes it
// as its destination. The repository is held strongly, so the upload goes on after the tab is
// closed.
LocalFolderUpload::LocalFolderUpload(CopyActionServices services,
                                     const std::shared_ptr<FileManagerCubit>& tab,
                                     CopyActionState clipboard, QString actionId)
    : services_(std::move(services)), tab_(tab), repository_(tab->repositoryPtr()) {
    if (auto queued = services_.queue.getQueueAction<PasteAction>(actionId))
        entry_ = *queued;
    else
        entry_ = PasteAction::initial(std::move(actionId), *tab->state().dir(),
                                      std::move(clipboard), services_.clock.now());
}

void LocalFolderUpload::write() {
    // The queue gets a fresh copy each time, because entry_ keeps changing after the call.
    services_.queue.addOrUpdateAction(std::make_shared<PasteAction>(entry_));
}

void LocalFolderUpload::fail(const QString& path, ActionException error,
                             std::optional<ActionException> shown) {
    // addFailure makes the item's own error the entry's error, so the shown one must be set after
    // it. The entry then displays the general message while the list keeps the specific cause.
    entry_.addFailure({path, QFileInfo(path).fileName(), false, std::move(error)});
    if (shown) entry_.failure = std::move(shown);
    write();
}

QCoro::Task<void> LocalFolderUpload::run(QString localPath, QString parentId, bool root) {
    // Set before the first write, since the entry's title is taken from finishedTitle only for an
    // upload or a finished entry.
    entry_.isUpload = true;
    if (root) entry_.finishedTitle = QFileInfo(localPath).fileName();
    write();
    co_await folder(std::move(localPath), std::move(parentId));
    // An upload running under someone else's entry leaves it open; whoever queued that entry has
    // to end it.
    if (!root) co_return;
    entry_.isFinished = true;
    entry_.currentlyPastingDir.reset();
    entry_.currentlyPastingFile.reset();
    write();
    services_.queue.releaseHandles(entry_.id);
}

void LocalFolderUpload::refuse(const QString& localPath, ActionException error) {
    entry_.isUpload = true;
    entry_.finishedTitle = QFileInfo(localPath).fileName();
    // The error goes straight to the entry with no failed item listed, as no transfer was
    // attempted.
    entry_.failure = std::move(error);
    entry_.isFinished = true;
    write();
    services_.queue.releaseHandles(entry_.id);
}

QCoro::Task<void> LocalFolderUpload::folder(QString localPath, QString parentId) {
    const QString name = QFileInfo(localPath).fileName();
    entry_.currentlyPastingDir = FileManagerDirectory::temp(name, localPath, services_.clock.now());
    entry_.currentlyPastingFile.reset();
    write();
    // Each level of the recursion catches its own errors. A subfolder that cannot be created loses
    // its own content, while its siblings are still uploaded.
    try {
        const auto existing = co_await repository_->checkIfFolderWithNameExists(parentId, name);
        const auto parent = co_await repository_->getEmptyDirectory(parentId);
        // Not a conditional expression: GCC frees its temporaries around a co_await in one.
        FileManagerDirectory into;
        // A folder of the same name is reused, so uploading "docs" where "docs" exists adds to it
        // and creates no second one.
        if (existing)
            into = *existing;
        else
            into = co_await repository_->createDirectory(name, parent);
        if (auto tab = tab_.lock(); tab && !tab->isClosed()) tab->addDirectory(into);
        QStringList files;
        QStringList folders;
        const QFileInfoList entries = QDir(localPath).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& e : entries) {
            // Links are tested first because isDir and isFile look at the link's target. Following
            // a link to a folder above would make the walk endless, so it is recorded as a failure
            // instead.
            if (e.isSymLink()) {
                fail(e.absoluteFilePath(),
                     ActionException::unknow(QStringLiteral("Links are not uploaded")),
                     someFailed());
            } else if (e.isDir()) {
                folders << e.absoluteFilePath();
            } else if (e.isFile()) {
                // Entries that are neither folder nor file, such as sockets, are passed over
                // without a failure.
                files << e.absoluteFilePath();
            }
        }
        co_await uploadFiles(files, into);
        // Awaited one after another, since the calls share entry_ and its current item.
        for (const QString& sub : folders) co_await folder(sub, into.id);
    } catch (...) {
        fail(localPath, actionErrorOf(std::current_exception()), someFailed());
    }
}

QCoro::Task<void> LocalFolderUpload::uploadFiles(QStringList paths, FileManagerDirectory into) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // The name test applies to files alone: ".env" and "~$plan.docx" are skipped without a
        // failure, but a folder named ".config" is walked.
        const QString base = info.fileName();
        // Hidden files and office lock files stay behind.
        if (base.startsWith(QLatin1Char('.')) || base.startsWith(QLatin1Char('~'))) continue;
        entry_.currentlyPastingFile = FileManagerFile::temp(base, path, services_.clock.now());
        entry_.currentlyPastingDir.reset();
        // Progress starts anew with each file's size, so the percentage is that of the current
        // file and not of the tree.
        entry_.progress = TransferProgress(info.size(), services_.clock.nowUtc());
        write();
        // Shared with the callback, so an error reported there can still be stored if the request
        // outlives this round of the loop.
        auto reported = std::make_shared<std::optional<ActionException>>();
        std::optional<FileManagerFile> stored;
        try {
            AutoUploadRequest request;
            request.cancelToken = std::make_shared<CorvantaCancelToken>();
            request.directory = into;
            request.filename = base;
            request.localPath = path;
            request.uploadBatchId = entry_.id;
            // The callback captures this object, which must therefore live until the request has
            // stopped reporting. The first error is kept, and a report with an error does not move
            // the progress. A done report counts as 100 whatever percentage comes with it.
            request.onProgress = [this, reported](double p, bool done,
                                                  const std::optional<ActionException>& e) {
                if (e) {
                    if (!*reported) *reported = e;
                    return;
                }
                entry_.progress =
                    entry_.progress.advancedToPercentage(done ? 100 : p, services_.clock.nowUtc());
                services_.queue.updateProgress(std::make_shared<PasteAction>(entry_));
            };
            stored = co_await repository_->autoUploadLocalFile(std::move(request));
        } catch (...) {
            // A thrown error takes precedence over one reported earlier, and the loop continues
            // with the next file.
            fail(path, actionErrorOf(std::current_exception()), someFailed());
            continue;
        }
        // Checked before the stored file: a reported error makes the upload a failure even when a
        // file came back. The entry then shows that error itself, not the general message.
        if (*reported) {
            fail(path, **reported, **reported);
        } else if (!stored) {
            fail(path,
                 ActionException::unknow(QStringLiteral(
                     "An error occured while uploading the file. Please try again later.")),
                 someFailed());
        } else if (auto tab = tab_.lock(); tab && !tab->isClosed()) {
            tab->addFile(*stored, false);
        }
    }
}

}  // namespace corvanta
