/*
 * Runs uploads through a queue with a fixed number of slots: a request becomes a listed entry and
 * a waiting id, and a free slot turns that id into a run. The run is a coroutine that calls the
 * repository, takes its progress reports and settles the entry when the call returns. Entry
 * changes pass through one store step, which updates the state and then forwards the entry to the
 * actions queue or holds it while a batch is open. Slot, run and waiting caller end separately: a
 * cancel frees the slot at once, while the run stays registered until its transfer returns.
 */
#include "features/transfers/cubit/upload/upload_file_cubit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/generate_guid.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/name_cleaners.h"
#include "utils/temporary_downloads.h"

namespace corvanta {
namespace {

// Copies `source` into the fresh private file `target`; throws when it cannot.
void copyContent(const QString& source, const QString& target) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        throw ActionException::unknow(QStringLiteral("Cannot read %1: %2")
                                          .arg(QFileInfo(source).fileName(), in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ActionException::unknow(
            QStringLiteral("Cannot prepare the upload: %1").arg(out.errorString()));
    constexpr qint64 kChunk = 1 << 20;
    // Reads 1 MiB at a time, so memory use does not grow with the file; 2.5 MiB takes three reads.
    // An empty read counts as a failure only when the file also reports an error.
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(kChunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            throw ActionException::unknow(QStringLiteral("Cannot read %1: %2")
                                              .arg(QFileInfo(source).fileName(), in.errorString()));
        if (out.write(bytes) != bytes.size())
            throw ActionException::unknow(
                QStringLiteral("Cannot prepare the upload: %1").arg(out.errorString()));
    }
    // Buffered bytes may meet a full disk only here; left to the destructor, that error would be
    // lost and a short copy uploaded.
    if (!out.flush())
        throw ActionException::unknow(
            QStringLiteral("Cannot prepare the upload: %1").arg(out.errorString()));
}

// Compares library ids, not repository objects, because an upload may run on a temporary
// repository made for the same library. A tab without a repository never matches.
bool sameLibrary(const FileManagerCubit& tab, const IFileManagerRepository& repository) {
    return tab.repositoryPtr() && tab.repositoryPtr()->info().lib.id == repository.info().lib.id;
}

}  // namespace

const FileUpload* UploadFileState::find(const QString& guid) const {
    for (const auto& u : uploads)
        if (u->id == guid) return u.get();
    return nullptr;
}

// One start of an upload. It holds a slot from its start until its first final report, its
// cancel or its end, whichever comes first.
struct UploadFileCubit::Run {
    QString guid;
    // Lets several places release the slot while the running count drops once.
    bool slotHeld = true;
    // Set by the first report that is done or carries an error; later reports of this run are
    // dropped.
    bool reportedFinal = false;
};

// Releases whoever waits for an upload, once.
class UploadFileCubit::Completer {
public:
    std::function<void(const std::optional<FileManagerFile>&)> onFinished;

    // The result is set before the callback runs, and the callback runs before the waiting
    // coroutine is woken. A second call changes nothing.
    void complete(const std::optional<FileManagerFile>& file) {
        if (done_->isCancelled()) return;
        result_ = file;
        if (onFinished) onFinished(file);
        done_->cancel();
    }
    // Takes shared ownership so the object outlives its removal from the map while the coroutine
    // is suspended. The wait may also begin after completion, when the upload ended inside the
    // call that queued it.
    static QCoro::Task<std::optional<FileManagerFile>> wait(std::shared_ptr<Completer> self) {
        const auto done = self->done_;
        co_await done->whenCancelled();
        co_return self->result_;
    }

private:
    std::optional<FileManagerFile> result_;
    // Used as a one-shot signal, not as a cancel request: cancelling it means the outcome is
    // known.
    std::shared_ptr<CorvantaCancelToken> done_ = std::make_shared<CorvantaCancelToken>();
};

// Holds the queue's changes from its start to its end (see `openBatches_`).
class UploadFileCubit::QueueBatch {
public:
    explicit QueueBatch(UploadFileCubit& cubit) : cubit_(&cubit) { ++cubit.openBatches_; }
    // Batches may nest, so the last one to close hands the entries over. The guarded pointer makes
    // this a no-op when the cubit was destroyed meanwhile.
    ~QueueBatch() {
        if (cubit_ && --cubit_->openBatches_ == 0) cubit_->handHeldToQueue();
    }
    QueueBatch(const QueueBatch&) = delete;
    QueueBatch& operator=(const QueueBatch&) = delete;

private:
    QPointer<UploadFileCubit> cubit_;
};

UploadFileCubit::UploadFileCubit(UploadServices services, QObject* parent)
    : Cubit<UploadFileState>(UploadFileState{}, parent), services_(std::move(services)) {}

UploadFileCubit::~UploadFileCubit() {
    // Nobody is left waiting on a queue that is gone.
    const auto completers = completers_;
    // Emptied before the callbacks run, which then iterate over the copy and cannot disturb the
    // loop.
    completers_.clear();
    for (const auto& c : completers) c->complete(std::nullopt);
    // A copy still in use is removed by its run; its folder goes with the last one.
    for (const QString& folder : freeCopyFolders_) QDir().rmdir(folder);
}

QString UploadFileCubit::takeCopyFolder() {
    if (!freeCopyFolders_.empty()) {
        QString folder = std::move(freeCopyFolders_.back());
        freeCopyFolders_.pop_back();
        return folder;
    }
    QTemporaryDir own(transferWorkFolder() + QStringLiteral("/up-XXXXXX"));
    if (!own.isValid())
        throw ActionException::unknow(
            QStringLiteral("Cannot prepare the upload: %1").arg(own.errorString()));
    // Without this the folder would be deleted when the local object goes out of scope on return.
    own.setAutoRemove(false);
    return own.path();
}

QCoro::Task<std::optional<FileManagerFile>> UploadFileCubit::uploadFile(UploadRequest request) {
    std::shared_ptr<IFileManagerRepository> repository = request.repository;
    if (!repository) {
        if (!request.selectedLibrary)
            throw std::invalid_argument(
                "Library selection is required if no repository is provided");
        if (!services_.tempRepository) throw std::runtime_error("Connection is not supported");
        // The cubit can be destroyed while the repository is being made, so no member may be
        // touched after the wait until this pointer is checked.
        QPointer<UploadFileCubit> self(this);
        repository = co_await services_.tempRepository(*request.selectedLibrary);
        if (!self) co_return std::nullopt;
        if (!repository) throw std::runtime_error("Connection is not supported");
    }
    FileUpload upload;
    upload.id = generateGuid();
    upload.repository = std::move(repository);
    upload.directory = std::move(request.directory);
    upload.filename = std::move(request.filename);
    upload.tags = std::move(request.tags);
    upload.customFieldValues = std::move(request.customFieldValues);
    upload.documentType = std::move(request.documentType);
    upload.changedPredictions = std::move(request.changedPredictions);
    upload.selectedLibrary = std::move(request.selectedLibrary);
    upload.smartPathComponents = std::move(request.smartPathComponents);
    upload.started = services_.clock.now();
    upload.localFile = CorvantaLocalFile::io(std::move(request.localPath));
    upload.uploadBatchId = std::move(request.uploadBatchId);

    auto completer = std::make_shared<Completer>();
    completer->onFinished = std::move(request.onFinished);
    // Registered before the queue is processed: an upload that ends within that call must already
    // find whom to answer.
    completers_.insert(upload.id, completer);
    waiting_.push_back(upload.id);
    {
        // The inner scope closes the batch before the wait below; otherwise the held entries would
        // stay back until the upload had finished.
        const QueueBatch batch(*this);
        addUploadToList(upload);
        processQueue();
    }
    // The completer stays registered, so the callback still hears the outcome later.
    if (!request.waitUntilFinished) co_return std::nullopt;
    co_return co_await Completer::wait(std::move(completer));
}

void UploadFileCubit::store(FileUpload upload, bool progressOnly) {
    auto entry = std::make_shared<const FileUpload>(std::move(upload));
    bool changed = false;
    modify([&](UploadFileState& s) {
        changed = entries_.put(s.uploads, entry);
        s.uploading = entries_.anyUnended();
        return changed;
    });
    // An entry that changed nothing is not sent on to the actions queue.
    if (!changed) return;
    if (openBatches_ > 0) {
        // A later entry takes the place of the held one with the same id: waiting, 50 % and
        // finished within one batch leave just the finished entry. The progress-only flag plays no
        // part here.
        const auto held = std::find_if(heldForQueue_.begin(), heldForQueue_.end(),
                                       [&](const auto& h) { return h->id == entry->id; });
        if (held != heldForQueue_.end())
            *held = std::move(entry);
        else
            heldForQueue_.push_back(std::move(entry));
    } else if (progressOnly) {
        services_.queue.updateProgress(entry);
    } else {
        services_.queue.addOrUpdateAction(entry);
    }
}

void UploadFileCubit::handHeldToQueue() {
    if (heldForQueue_.empty()) return;
    // The list is emptied before the call, so entries stored in reaction to it start a new list
    // and are not lost.
    auto held = std::exchange(heldForQueue_, {});
    services_.queue.addOrUpdateActions({held.begin(), held.end()});
}

void UploadFileCubit::addUploadToList(const FileUpload& upload) {
    // A retry needs a new token: the one from a cancelled run would stay cancelled and abort the
    // new run as well.
    services_.queue.setCancelToken(upload.id, std::make_shared<CorvantaCancelToken>());
    store(upload.reset());
}

void UploadFileCubit::processQueue() {
    // Runs that end at once start the next from inside this loop; one loop serves them all.
    if (processing_) return;
    processing_ = true;
    // With seven uploads queued and none ending at once, five start and two wait. A run that ends
    // inside the loop lowers the count, and this condition then lets the next one in.
    while (running_ < kMaxRunning && !waiting_.empty()) {
        const QString guid = waiting_.front();
        waiting_.pop_front();
        const FileUpload* listed = findEntry(guid);
        // An id without a listed entry is dropped and takes no slot.
        if (!listed) continue;
        holdFoldersOf(listed->repository);
        auto run = std::make_shared<Run>();
        run->guid = guid;
        // Registration and count come before the start, because the coroutine runs at once up to
        // its first real wait and may already report, release its slot and remove itself.
        runs_.insert(guid, run);
        ++running_;
        // The entry is passed by value, as later stores replace the listed one. The returned task
        // is dropped and the coroutine carries on by itself.
        upload(*listed, std::move(run));
    }
    processing_ = false;
}

void UploadFileCubit::holdFoldersOf(const std::shared_ptr<IFileManagerRepository>& repository) {
    // Further uploads to the same repository keep the existing hold. The weak pointer compares
    // without prolonging the repository's life.
    if (!repository || heldFor_.lock() == repository) return;
    // If something was already held, its timer is still pending and will release the new hold too,
    // so no second timer is started.
    const bool wasHolding = heldFolders_ != nullptr;
    heldFor_ = repository;
    heldFolders_ = repository->holdFolders();
    if (heldFolders_ && !wasHolding)
        QTimer::singleShot(0, this, [this] {
            heldFolders_.reset();
            heldFor_.reset();
        });
}

void UploadFileCubit::release(const std::shared_ptr<Run>& run) {
    if (!run->slotHeld) return;
    // The flag falls before the queue is processed, since that call can start further uploads and
    // come back here.
    run->slotHeld = false;
    --running_;
    processQueue();
}

void UploadFileCubit::complete(const QString& guid, const std::optional<FileManagerFile>& file) {
    // Whoever hears the outcome finds it in the queue.
    handHeldToQueue();
    // Taken out of the map before it is completed, so a callback that queues the same id again can
    // register a new completer without it being removed here.
    const auto completer = completers_.take(guid);
    if (completer) completer->complete(file);
}

void UploadFileCubit::report(const std::shared_ptr<Run>& run, double percentage, bool done,
                             const std::optional<ActionException>& error) {
    // Reports of a replaced run, or after the run's final report, change nothing.
    if (runs_.value(run->guid) != run || run->reportedFinal) return;
    const FileUpload* current = findEntry(run->guid);
    if (!current) return;
    // Copied because the listed entry is immutable and shared; a cancelled mark carries over into
    // the copy.
    FileUpload next = *current;
    next.progress = percentage;
    // A cancelled upload stays ended whatever its transfer still says.
    next.isFinished = done || current->isCanceled;
    next.failure = error;
    // An error ends the run even when the repository did not say done.
    const bool final = done || error.has_value();
    store(next, !final);
    if (!final) return;
    run->reportedFinal = true;
    if (services_.notifications)
        services_.notifications->showUploadFinishedMessage(
            next.filename, error ? std::optional(error->title()) : std::nullopt);
    release(run);
}

QCoro::Task<void> UploadFileCubit::upload(FileUpload upload, std::shared_ptr<Run> run) {
    // Everything after the repository call may run with the cubit gone, so callbacks and cleanup
    // check this pointer first.
    QPointer<UploadFileCubit> self(this);
    const QString guid = upload.id;
    const auto reportTo = [self, run](double p, bool done,
                                      const std::optional<ActionException>& error) {
        if (self) self->report(run, p, done, error);
    };
    // Declared outside the try block so the cleanup below finds them however the attempt ended.
    QString copyFolder;
    QString copy;
    std::optional<FileManagerFile> stored;
    std::optional<ActionException> raised;
    try {
        QString source = upload.localFile.path;
        // A library that copies the file at once reads it itself and says when it cannot.
        const bool copiedAtOnce = upload.repository && copiesUploadsAtOnce(*upload.repository);
        const QFileInfo info = copiedAtOnce ? QFileInfo() : QFileInfo(source);
        if (!copiedAtOnce && (!info.isFile() || !info.isReadable()))
            throw ActionException::unknow(QStringLiteral("Cannot read %1").arg(info.fileName()));
        // A file of 99,999,999 bytes is copied, one of 100,000,000 is read in place. The copy
        // shields the upload from later changes to the source.
        if (!copiedAtOnce && info.size() < kCopyBelowBytes) {
            // A private copy under its base name, in a folder no other running upload uses: two
            // uploads of equal names never share one.
            copyFolder = takeCopyFolder();
            copy = copyFolder + QLatin1Char('/') +
                   safeBaseName(info.fileName()).value_or(QStringLiteral("upload"));
            copyContent(source, copy);
            source = copy;
        }
        AutoUploadRequest request;
        // This is the token set when the upload was listed, and the one a cancel triggers.
        request.cancelToken = services_.queue.cancelToken(guid);
        request.changedPredictions = upload.changedPredictions.value_or(QStringList());
        request.customFieldValues = upload.customFieldValues;
        request.directory = upload.directory;
        request.onDirectoryCreated = [self, repository = upload.repository] {
            if (self) self->directoryCreated(repository);
        };
        request.documentType = upload.documentType;
        request.filename = upload.filename;
        request.localPath = source;
        request.smartPathComponents = upload.smartPathComponents;
        request.tags = upload.tags;
        request.onProgress = reportTo;
        request.uploadBatchId = upload.uploadBatchId;
        const auto repository = upload.repository;
        stored = co_await repository->autoUploadLocalFile(std::move(request));
    } catch (const ActionException& e) {
        raised = e;
    } catch (const std::exception& e) {
        raised = ActionException::unknow(QString::fromUtf8(e.what()));
    }
    // Ignored if the run already gave its final report; the error is then applied to the entry
    // further down.
    if (raised) reportTo(0, true, *raised);
    // The copy goes before its folder is handed back, so the next upload finds it empty, and rmdir
    // works on empty folders only.
    if (!copy.isEmpty()) QFile::remove(copy);
    if (!copyFolder.isEmpty()) {
        if (self)
            self->freeCopyFolders_.push_back(copyFolder);
        else
            QDir().rmdir(copyFolder);
    }
    if (!self) co_return;
    // Compares the run object, not just the id, so a run that was replaced cannot settle the entry
    // of its successor.
    const bool current = runs_.value(guid) == run;
    if (current && !run->reportedFinal) {
        // A repository that ended without a final report: its answer decides.
        const FileUpload* listed = findEntry(guid);
        // A cancel is checked first, then a stored file; an answer with neither counts as a
        // failure, so the entry cannot stay unended.
        if (listed && listed->isCanceled)
            report(run, 0, true, ActionException::canceled());
        else if (stored)
            report(run, 100, true, std::nullopt);
        else
            report(run, 0, true, ActionException::unknow(QStringLiteral("Nothing was stored")));
    } else if (current && !stored) {
        // It said done, yet answered no stored file (or raised after): not uploaded.
        const FileUpload* listed = findEntry(guid);
        if (listed && listed->isFinished && !listed->failure && !listed->isCanceled) {
            // The entry was already finished at this point; adding the failure turns it into a
            // failed one, and the message follows because the first one announced success.
            FileUpload next = *listed;
            next.failure =
                raised.value_or(ActionException::unknow(QStringLiteral("Nothing was stored")));
            store(next);
            if (services_.notifications)
                services_.notifications->showUploadFinishedMessage(next.filename,
                                                                   next.failure->title());
        }
    }
    if (current && stored) {
        // Looked up again because the reports above replace the entry and would leave an older
        // pointer dangling. An entry with a failure gets no file.
        if (const FileUpload* listed = findEntry(guid); listed && !listed->failure) {
            FileUpload next = *listed;
            next.file = stored;
            if (next.isCanceled) {
                // The cancel came after the service had the file: it is stored and listed, so
                // the entry says so instead of "Canceled".
                next.isCanceled = false;
                next.isFinished = true;
                next.progress = 100;
                next.statusText = corvanta::tr("action_status.uploaded_after_cancel");
            }
            store(std::move(next));
            // A file stored with a document type or tags shows them at once: the tab reloads
            // its tags, which the upload has recorded with the backend by now.
            const bool described = upload.documentType || !upload.tags.isEmpty();
            if (services_.openTabs)
                for (const auto& tab : services_.openTabs()) {
                    const FileManagerDirectory* shown = tab ? tab->state().dir() : nullptr;
                    // Only a tab that is open, shows the same library and stands in the very
                    // folder that received the file gets the new item.
                    if (shown && !tab->isClosed() && sameLibrary(*tab, *upload.repository) &&
                        shown->id == stored->parentId)
                        tab->addFile(*stored, described);
                }
        }
    }
    // Does nothing when a final report or a cancel has freed the slot before.
    release(run);
    if (current) {
        // Removed before the caller is answered: a callback that retries the upload would
        // otherwise find it still transferring and be refused.
        runs_.remove(guid);
        services_.queue.releaseHandles(guid);
        // Passes the stored file even for a cancelled upload, since the service has it.
        complete(guid, stored);
    }
}

void UploadFileCubit::cancelUpload(const QString& guid) {
    // The tokens are triggered before the entry is looked up, because a transfer that ends within
    // these calls replaces the entry.
    if (auto request = services_.queue.requestCancelToken(guid)) request->cancel();
    if (auto flag = services_.queue.cancelToken(guid)) flag->cancel();
    std::erase(waiting_, guid);
    // A transfer under way answers its caller when it has ended: the service may have the file
    // by then, and whoever waits for it (a task attaching the upload) must hear so.
    if (!stillTransferring(guid)) complete(guid, std::nullopt);
    if (const FileUpload* listed = findEntry(guid)) {
        // An ended upload keeps its outcome; a late cancel does not rewrite it.
        if (listed->ended()) return;
        FileUpload next = *listed;
        next.isFinished = true;
        next.isCanceled = true;
        store(std::move(next));
        // The slot is free now: a transfer that never reports its cancel stalls nobody.
        if (auto run = runs_.value(guid)) release(run);
        return;
    }
    // Reached for an id that is not in this queue's own list; the changed entry goes straight to
    // the actions queue and not into this state.
    if (auto queued = services_.queue.getQueueAction<FileUpload>(guid)) {
        FileUpload next = *queued;
        next.isFinished = true;
        next.isCanceled = true;
        next.statusText = QStringLiteral("Canceled");
        services_.queue.addOrUpdateAction(std::make_shared<FileUpload>(std::move(next)));
    }
}

bool UploadFileCubit::canRetry(const QString& guid) const {
    const FileUpload* listed = findEntry(guid);
    // Example: cancelling a running upload makes it ended at once, yet this stays false until the
    // repository call has returned and the run is removed.
    return listed && listed->ended() && !stillTransferring(guid) &&
           std::find(waiting_.begin(), waiting_.end(), guid) == waiting_.end();
}

void UploadFileCubit::retryUpload(const QString& guid) {
    if (!canRetry(guid)) return;
    const FileUpload* listed = findEntry(guid);
    // The new completer has no callback: the first caller has been answered already and does not
    // hear of the retry.
    completers_.insert(guid, std::make_shared<Completer>());
    waiting_.push_back(guid);
    // Open until the function returns, so the reset entry and whatever the new run reports before
    // its first wait reach the queue as one change.
    const QueueBatch batch(*this);
    addUploadToList(*listed);
    processQueue();
}

void UploadFileCubit::directoryCreated(const std::shared_ptr<IFileManagerRepository>& repository) {
    if (!services_.openTabs || !repository) return;
    for (const auto& tab : services_.openTabs())
        if (tab && !tab->isClosed() && sameLibrary(*tab, *repository)) tab->reload(false);
}

}  // namespace corvanta
