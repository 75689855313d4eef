/*
 * Uploads edited local copies back over their library files. Adding a copy stores the hash of its
 * content as reference and arms the timer; a pass starts one coroutine per entry, waits for them
 * all and arms the timer again while entries remain. Each coroutine compares the copy's present
 * hash with the reference and moves the reference only after a successful upload, so a failed
 * change is met again on the next pass. The shared alive flag outlives the object and tells a
 * resumed coroutine whether the members may still be touched.
 */
#include "features/storage/repositories/repository_file_watch.h"

#include <QFileInfo>
#include <vector>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/action_exception.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/temporary_downloads.h"

namespace corvanta {
namespace {

// The folder the watched file lives in, as the upload needs it.
FileManagerDirectory parentFolderOf(const FileManagerFile& file, const Clock& clock) {
    FileManagerDirectory folder;
    folder.id = file.parentId;
    folder.isRoot = false;
    folder.lastModified = DateTime(clock.now());
    folder.creatad = folder.lastModified;
    return folder;
}

}  // namespace

RepositoryFileWatch::RepositoryFileWatch(IFileManagerRepository* repository, Clock& clock,
                                         FailureListener onFailure)
    : repository_(repository),
      clock_(clock),
      onFailure_(std::move(onFailure)),
      timer_(clock.createTimer()) {}

RepositoryFileWatch::~RepositoryFileWatch() {
    *alive_ = false;
    timer_->stop();
}

void RepositoryFileWatch::add(const CorvantaLocalFile& localFile, const FileManagerFile& item) {
    // An unreadable copy gets an empty reference, so its first readable content uploads.
    entries_[item.id] = FileWatcherInfo{
        item.id, fileContentHash(localFile.path).value_or(QString()), localFile.path, item};
    // Passes run only while there is a copy to watch.
    if (!timer_->isActive()) schedule();
}

void RepositoryFileWatch::schedule() {
    timer_->start(interval, false, [this] { pass(); });
}

QCoro::Task<void> RepositoryFileWatch::pass() {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<QCoro::Task<void>> running;
    // The loop runs over a copy because watchFile erases the entry of a deleted file before it
    // ever suspends, which would invalidate an iterator into entries_.
    const auto snapshot = entries_;
    for (const auto& [id, entry] : snapshot) running.push_back(watchFile(entry));
    for (auto& task : running) co_await task;
    if (*alive && !entries_.empty()) schedule();
}

QCoro::Task<void> RepositoryFileWatch::watchFile(FileWatcherInfo entry) {
    const std::shared_ptr<bool> alive = alive_;
    const FileManagerFile& item = entry.file;
    if (!QFileInfo::exists(entry.localPath)) {
        entries_.erase(entry.fileId);
        co_return;
    }
    const std::optional<QString> hash = fileContentHash(entry.localPath);
    if (!hash) {
        logger().e(QStringLiteral("Error while watching %1 %2").arg(item.id, item.name));
        co_return;
    }
    auto stored = entries_.find(item.id);
    // A newer open of the same file replaced this entry meanwhile: that entry decides.
    if (stored == entries_.end() || stored->second.localPath != entry.localPath ||
        stored->second.hash == *hash)
        co_return;
    logger().i(QStringLiteral("File %1 has been changed").arg(entry.localPath));

    std::optional<ActionException> reported;
    std::optional<FileManagerFile> uploaded;
    QString failure;
    try {
        uploaded = co_await repository_->uploadLocalFile(
            item.name, entry.localPath, parentFolderOf(item, clock_), {},
            [&reported](double, bool, const std::optional<ActionException>& error) {
                if (error) reported = error;
            },
            std::make_shared<CorvantaCancelToken>(), {}, nullptr, std::nullopt, true);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The watch may have been destroyed during the upload; from here on members are used, so this
    // check has to come first.
    if (!*alive) co_return;
    // A reported error wins over an exception's text, and makes the upload a failure even if a
    // file was returned.
    if (reported)
        failure = reported->toString();
    else if (!uploaded && failure.isEmpty())
        failure = QStringLiteral("the upload stored nothing");

    // Looked up again because entries may have been replaced or erased during the upload, leaving
    // the earlier iterator dangling.
    stored = entries_.find(item.id);
    if (!failure.isEmpty()) {
        // The first failure creates an empty string here, which differs from any hash, so it is
        // reported. The next pass finds the same hash and stays silent; a further edit changes the
        // hash and is reported again.
        auto& last = reportedFailures_[item.id];
        if (last != *hash) {
            logger().e(QStringLiteral("Upload of the changed local copy of %1 failed").arg(item.id),
                       failure);
            if (onFailure_) onFailure_(item, failure);
        }
        last = *hash;
        co_return;
    }
    // Forgetting the failure lets the same content be reported anew if it fails again after a
    // success.
    reportedFailures_.erase(item.id);
    // Only the uploaded content becomes the reference, and only for the copy it came from.
    if (stored != entries_.end() && stored->second.localPath == entry.localPath)
        stored->second.hash = *hash;
}

}  // namespace corvanta
