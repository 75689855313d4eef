#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/transfers/cubit/actions_queue/keyed_entries.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "utils/cubit.h"

namespace corvanta {

class ActionsQueueCubit;
class Clock;
class FileManagerCubit;
class InAppNotificationUtils;

// Every upload of the process by id, in the order they were first queued.
struct UploadFileState {
    // Each entry is replaced as a whole; unchanged entries are shared between states.
    std::vector<std::shared_ptr<const FileUpload>> uploads;
    // At least one listed upload is neither finished nor failed.
    bool uploading = false;

    const FileUpload* find(const QString& guid) const;
    bool operator==(const UploadFileState&) const = default;
};

// What the upload queue uses, handed in by start-up.
struct UploadServices {
    ActionsQueueCubit& queue;
    Clock& clock;
    // Toasts; none shows nothing.
    InAppNotificationUtils* notifications = nullptr;
    // The listing holders of the open tabs; none: no tab is told of stored files.
    std::function<std::vector<std::shared_ptr<FileManagerCubit>>()> openTabs;
    // A new unregistered repository for a chosen library; throws for a kind without one.
    std::function<QCoro::Task<std::shared_ptr<IFileManagerRepository>>(LibrarySelectionItem)>
        tempRepository;
};

// The named arguments of `uploadFile`.
struct UploadRequest {
    QMap<int, QString> customFieldValues;
    std::shared_ptr<const BackEndDocumentTypeResult> documentType;
    QString filename;
    // Started by smart upload; kept beside the waiting upload only.
    bool fromSmartUpload = false;
    QString localPath;
    std::shared_ptr<IFileManagerRepository> repository;
    std::optional<LibrarySelectionItem> selectedLibrary;
    std::optional<QStringList> smartPathComponents;
    QStringList tags;
    std::optional<QStringList> changedPredictions;
    std::optional<FileManagerDirectory> directory;
    std::optional<QString> uploadBatchId;
    // Called with the stored file (none when nothing was stored or the upload was cancelled).
    std::function<void(const std::optional<FileManagerFile>&)> onFinished;
    bool waitUntilFinished = true;
};

// The app-wide upload queue: at most five uploads run at once, the others wait and start first
// come, first served. Each upload is an entry of the actions queue. Not persisted.
class UploadFileCubit : public Cubit<UploadFileState> {
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 5;
    // Smaller files are uploaded from a private temporary copy; larger ones, and any file going
    // to a local library (which copies it at once), are read in place.
    static constexpr qint64 kCopyBelowBytes = 100'000'000;

    explicit UploadFileCubit(UploadServices services, QObject* parent = nullptr);
    ~UploadFileCubit() override;

    // Queues the upload. Waiting (the default) completes with the stored file, or none when
    // nothing was stored or the user cancelled it; otherwise completes at once with none and
    // `onFinished` hears the outcome. Throws when there is neither a repository nor a library
    // choice; nothing is queued then.
    QCoro::Task<std::optional<FileManagerFile>> uploadFile(UploadRequest request);
    // Queues an ended (finished, failed or cancelled) upload again under its id; a waiting or
    // running one, or an id this queue does not list, is left alone.
    void retryUpload(const QString& guid);
    // An ended upload of this queue whose transfer has stopped too: a cancelled upload ends at
    // once, while its transfer may still be writing, and a retry then would run it twice.
    bool canRetry(const QString& guid) const;
    // A transfer of this upload still runs (also one whose upload was cancelled).
    bool stillTransferring(const QString& guid) const { return runs_.contains(guid); }
    // Cancels a waiting or running upload; for an entry another part queued (a PDF conversion)
    // it aborts that work through the queue's handles and ends the entry as cancelled. A waiting
    // upload answers its caller "no file" at once, a running one once its transfer has ended,
    // with the file when the service had it by then.
    void cancelUpload(const QString& guid);
    // Lists the upload as new (waiting) with a fresh cancel flag.
    void addUploadToList(const FileUpload& upload);
    // The repository made a folder for an upload: tabs of its library reload quietly.
    void directoryCreated(const std::shared_ptr<IFileManagerRepository>& repository);

    int runningUploads() const { return running_; }
    int waitingUploads() const { return int(waiting_.size()); }
    // Callers still waiting for an upload.
    int waitingCallers() const { return int(completers_.size()); }

private:
    // The listed entry by id, without searching the list.
    const FileUpload* findEntry(const QString& guid) const {
        return entries_.find(state().uploads, guid);
    }
    struct Run;
    class Completer;
    class QueueBatch;

    void processQueue();
    void holdFoldersOf(const std::shared_ptr<IFileManagerRepository>& repository);
    QCoro::Task<void> upload(FileUpload upload, std::shared_ptr<Run> run);
    void report(const std::shared_ptr<Run>& run, double percentage, bool done,
                const std::optional<ActionException>& error);
    void release(const std::shared_ptr<Run>& run);
    void complete(const QString& guid, const std::optional<FileManagerFile>& file);
    // Lists the changed upload and hands it to the actions queue (as progress only when
    // asked, so a fast transfer does not redraw the views per chunk).
    void store(FileUpload upload, bool progressOnly = false);
    // Hands what a batch holds to the actions queue as one change.
    void handHeldToQueue();

    UploadServices services_;
    std::deque<QString> waiting_;
    int running_ = 0;
    QHash<QString, std::shared_ptr<Completer>> completers_;
    // The current run of each id; a run's late reports are ignored once another replaced it.
    QHash<QString, std::shared_ptr<Run>> runs_;
    // Position of each id in the state's list, and the number of unended uploads.
    KeyedEntries<FileUpload> entries_;
    // Private folders for temporary copies, one per running upload at a time: made once and
    // reused, so a copy costs no folder of its own. Removed with the queue.
    std::vector<QString> freeCopyFolders_;
    QString takeCopyFolder();
    bool processing_ = false;
    // While a batch is open (`QueueBatch`: the part of a call that runs before it first waits),
    // the entries for the actions queue are held, each id once with its latest entry in the
    // order first held, and handed over as one change when the batch closes or before a caller
    // hears an outcome: an upload into a local library that waits, runs and ends in one call
    // changes the queue once instead of three times.
    int openBatches_ = 0;
    std::vector<std::shared_ptr<const FileUpload>> heldForQueue_;
    // What the target of the last started upload keeps open for its folder (a local library's
    // checked folder handle), held until the event loop runs again: the uploads of one batch,
    // handed over one by one and each ending at once, then open and check their folder once.
    std::shared_ptr<void> heldFolders_;
    std::weak_ptr<IFileManagerRepository> heldFor_;
};

}  // namespace corvanta
