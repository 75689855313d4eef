#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/repository_types.h"

namespace corvanta {

class Clock;
class IFileManagerRepository;
class Timer;

// One watched local copy of a library file.
struct FileWatcherInfo {
    QString fileId;
    // Base64 of the MD5 digest of the content last uploaded (or opened).
    QString hash;
    QString localPath;
    FileManagerFile file;
    bool operator==(const FileWatcherInfo&) const = default;
};

// The watch of the local copies opened from one library: every 15 seconds of the process
// clock it hashes each copy and uploads a changed one back over the library file. A copy's
// new hash counts only once its upload succeeded; a failed upload is reported and tried again
// on the next pass. Passes never overlap, and the watch ends with its repository.
class RepositoryFileWatch {
public:
    static constexpr std::chrono::seconds interval{15};

    // Told of failed uploads of watched copies (the app shows a notification).
    using FailureListener = std::function<void(const FileManagerFile& file, const QString& error)>;

    RepositoryFileWatch(IFileManagerRepository* repository, Clock& clock,
                        FailureListener onFailure = {});
    ~RepositoryFileWatch();

    // A new entry for the same file id replaces the old one.
    void add(const CorvantaLocalFile& localFile, const FileManagerFile& item);
    const std::map<QString, FileWatcherInfo>& entries() const { return entries_; }

private:
    void schedule();
    QCoro::Task<void> pass();
    QCoro::Task<void> watchFile(FileWatcherInfo entry);

    IFileManagerRepository* repository_;
    Clock& clock_;
    FailureListener onFailure_;
    std::map<QString, FileWatcherInfo> entries_;
    // File id to the content whose failed upload was last reported, so that a copy that keeps
    // failing is reported once per change and not on every pass.
    std::map<QString, QString> reportedFailures_;
    std::unique_ptr<Timer> timer_;
    // Cleared by the destructor; running passes check it after every wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvanta
