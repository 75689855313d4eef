/*
 * Runs downloads of stored files and keeps one record per download, mirrored into the actions
 * queue. Both public starters fill a record and pass it to run(), which resets it, registers a
 * fresh Run with its cancel token and awaits transfer(). There the repository delivers the bytes,
 * progress reports update the record, and the outcome is settled in one place from exceptions,
 * reported errors and the token. Changes to a record go through store(), so the cubit's state and
 * the queue receive the same object. A retry enters run() again with the listed record.
 */
#include "features/transfers/cubit/download/download_file_cubit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/generate_guid.h"
#include "utils/temporary_downloads.h"

namespace corvanta {
namespace {

// Copies a file that a repository answered in place of the part file (a local library answers
// the file itself) into the part file.
void copyInto(const QString& source, const QString& part) {
    QFile in(source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ActionException::unknow(QStringLiteral("Cannot copy %1").arg(in.fileName()));
    // Copies in pieces of 1 << 20 bytes (1 MiB) so that a large file is not held in memory whole:
    // a file of 2.5 MiB takes three rounds.
    while (!in.atEnd())
        if (out.write(in.read(1 << 20)) < 0) throw ActionException::unknow(out.errorString());
}

}  // namespace

const FileDownload* DownloadFileState::find(const QString& guid) const {
    for (const auto& d : downloads)
        if (d->id == guid) return d.get();
    return nullptr;
}

const FileDownload* DownloadFileState::inAppOf(const QString& fileId) const {
    // Searched from the back, so the latest of several previews of one file is found.
    for (auto it = downloads.rbegin(); it != downloads.rend(); ++it)
        if ((*it)->action == DownloadFileAction::downloadInApp && (*it)->file.id == fileId)
            return it->get();
    return nullptr;
}

// One run of a download; a retry is a new run under the same id.
struct DownloadFileCubit::Run {
    // Shared by transfer() and its progress callback. Comparing the pointer with the one in runs_
    // tells whether a report belongs to the current run or to an earlier one under the same id.
    QString guid;
    std::shared_ptr<CorvantaCancelToken> token = std::make_shared<CorvantaCancelToken>();
    bool ended = false;
    bool reportedDone = false;
    std::optional<ActionException> reportedError;
};

DownloadFileCubit::DownloadFileCubit(ActionsQueueCubit& queue, Clock& clock, QObject* parent)
    : Cubit<DownloadFileState>(DownloadFileState{}, parent), queue_(queue), clock_(clock) {}

// Asks transfers still going to stop. Their coroutines hold the cubit through a QPointer and skip
// the record once it is null.
DownloadFileCubit::~DownloadFileCubit() {
    for (const auto& run : runs_)
        if (!run->ended) run->token->cancel();
}

// Puts the record into the list and recomputes `uploading`, then tells the queue. A record that
// changes nothing is not passed on.
void DownloadFileCubit::store(FileDownload record, bool progressOnly) {
    auto entry = std::make_shared<const FileDownload>(std::move(record));
    bool changed = false;
    modify([&](DownloadFileState& s) {
        changed = entries_.put(s.downloads, entry);
        s.uploading = entries_.anyUnended();
        return changed;
    });
    if (!changed) return;
    if (progressOnly)
        queue_.updateProgress(entry);
    else
        queue_.addOrUpdateAction(entry);
}

QCoro::Task<std::optional<QString>> DownloadFileCubit::downloadFile(
    DownloadFileAction action, FileManagerFile file, std::optional<QString> targetPath,
    std::shared_ptr<IFileManagerRepository> repository, bool replaceChosen) {
    FileDownload record;
    record.replacesChosen = replaceChosen;
    // Every run its own id: two previews or a preview and a version download of one file
    // never share a record or a cancel handle.
    record.id = generateGuid();
    record.repository = std::move(repository);
    record.action = action;
    record.file = std::move(file);
    // localPath keeps the path asked for, while path shows the one in use. If "report.txt" is
    // taken, path may become "report_1.txt", but a retry starts from "report.txt" again. The copy
    // must come before the move on the next line.
    record.localPath = targetPath;
    record.path = std::move(targetPath);
    record.started = clock_.now();
    co_return co_await run(std::move(record));
}

QCoro::Task<std::optional<QString>> DownloadFileCubit::downloadRevision(
    FileManagerFile file, FileHistory version, QString targetPath,
    std::shared_ptr<IFileManagerRepository> repository) {
    FileDownload record;
    record.id = generateGuid();
    record.repository = std::move(repository);
    record.action = DownloadFileAction::downloadClient;
    record.file = std::move(file);
    record.history = std::move(version);
    // The path was chosen by the user, so the version replaces what is there instead of taking a
    // free name.
    record.replacesChosen = true;
    record.localPath = targetPath;
    record.path = std::move(targetPath);
    record.started = clock_.now();
    co_return co_await run(std::move(record));
}

void DownloadFileCubit::cancelDownload(const QString& guid) {
    // Marks the row cancelled at once but not finished; transfer() does that when the repository
    // has returned. Until then canRetry() refuses, so two runs never write for one id.
    const auto run = runs_.value(guid);
    const FileDownload* listed = findEntry(guid);
    if (!run || run->ended || !listed || listed->isCanceled) return;
    run->token->cancel();
    FileDownload next = *listed;
    next.isCanceled = true;
    store(std::move(next));
}

bool DownloadFileCubit::canRetry(const QString& guid) const {
    const FileDownload* listed = findEntry(guid);
    const auto run = runs_.value(guid);
    return listed && (!run || run->ended) && listed->ended() &&
           (listed->isCanceled || listed->failure) &&
           listed->action != DownloadFileAction::downloadSystemPasteboard;
}

QCoro::Task<std::optional<QString>> DownloadFileCubit::retryDownload(QString guid) {
    if (!canRetry(guid)) co_return std::nullopt;
    co_return co_await run(*findEntry(guid));
}

// Replaces any earlier Run under this id before the record is listed, which makes late reports of
// the earlier one void. The queue gets the token too, so a cancel can also come from there.
QCoro::Task<std::optional<QString>> DownloadFileCubit::run(FileDownload record) {
    auto run = std::make_shared<Run>();
    run->guid = record.id;
    runs_.insert(record.id, run);
    queue_.setRequestCancelToken(record.id, run->token);
    record.progress = 0;
    record.isFinished = false;
    record.isCanceled = false;
    record.failure.reset();
    record.path = record.localPath;
    store(record);
    co_return co_await transfer(std::move(run));
}

QCoro::Task<std::optional<QString>> DownloadFileCubit::transfer(std::shared_ptr<Run> run) {
    QPointer<DownloadFileCubit> self(this);
    // A copy, since the listed entry is replaced with each change. run() has just stored it, so it
    // is found.
    const FileDownload record = *findEntry(run->guid);
    const DownloadProgress onProgress = [self, run](double percentage, bool done,
                                                    const std::optional<ActionException>& error,
                                                    const std::optional<QString>&) {
        // Drops reports that come after the cubit is gone, after the run has ended or after a
        // retry has taken its place.
        if (!self || run->ended || self->runs_.value(run->guid) != run) return;
        run->reportedDone = run->reportedDone || done;
        if (error) run->reportedError = error;
        const FileDownload* listed = self->findEntry(run->guid);
        if (!listed) return;
        FileDownload next = *listed;
        next.progress = percentage;
        // Reports change only the percentage; done and error are kept in the Run and judged once,
        // after the repository returns.
        self->store(std::move(next), true);
    };
    const auto repository = record.repository;
    std::optional<QString> written;
    std::optional<ActionException> failure;
    std::optional<DownloadTarget> target;
    bool temporary = false;
    try {
        switch (record.action) {
            case DownloadFileAction::open:
            case DownloadFileAction::downloadSystemPasteboard:
                co_await repository->openFile(record.file, onProgress, run->token);
                break;
            case DownloadFileAction::downloadInApp:
            case DownloadFileAction::downloadClient:
                if (!record.localPath) {
                    temporary = true;
                    const CorvantaLocalFile local =
                        co_await repository->downloadFileTemp(record.file, onProgress, run->token);
                    written = local.path;
                    break;
                }
                // Reserved before the first byte, so overlapping downloads of one name get
                // different files.
                target = DownloadTarget::reserve(*record.localPath, record.replacesChosen);
                {
                    // The reserved name shows in the row while the bytes come.
                    FileDownload reserved = *findEntry(run->guid);
                    reserved.path = target->path();
                    store(std::move(reserved));
                }
                if (record.history) {
                    co_await repository->downloadRevision(*record.history, target->part(),
                                                          onProgress, run->token);
                } else {
                    const QString part = target->part();
                    const QString answered = co_await repository->downloadFile(
                        record.file, part, onProgress, run->token);
                    // A different path in the answer means the part file was not filled; the
                    // answered file is copied, so the source stays where it is.
                    if (answered != part && QFileInfo(answered).isFile()) copyInto(answered, part);
                }
                break;
        }
    } catch (const ActionException& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = ActionException::unknow(QString::fromUtf8(e.what()));
    }
    // Read from the token rather than the record, so a cancel made through the queue counts as
    // well.
    const bool canceled = run->token->isCancelled();
    if (!failure) failure = run->reportedError;
    // Returning without an exception is not enough: a transfer that stops at 40 percent and never
    // reports its end counts as failed.
    if (!failure && !canceled && !run->reportedDone)
        failure =
            ActionException::unknow(QStringLiteral("The download ended before it was complete"));
    const bool ok = !failure && !canceled;
    if (target) {
        if (ok) {
            try {
                // Moves the complete file into place and may itself fail, which is why success is
                // decided again below instead of relying on `ok`.
                written = target->commit();
            } catch (const ActionException& e) {
                failure = e;
            }
        }
        // Runs on each outcome, after a commit too, so no part file is left by a failed or
        // cancelled run.
        target->discard();
    }
    if (temporary && written && (!ok || failure)) discardTemporaryDownloadFile(*written);
    const bool succeeded = ok && !failure;
    // Set before the record is stored, so whoever reacts to the finished row can already retry it.
    run->ended = true;
    if (self && self->runs_.value(run->guid) == run) {
        if (const FileDownload* listed = self->findEntry(run->guid)) {
            FileDownload next = *listed;
            next.isFinished = true;
            next.isCanceled = canceled;
            // A cancel is no failure; its transfer's abort error is not shown.
            next.failure = canceled ? std::nullopt : failure;
            if (succeeded) {
                next.progress = 100;
                if (written) next.path = written;
            }
            self->store(std::move(next));
        }
    }
    // Sent after the row is up to date. A failure without a message is told by its title.
    if (self && failure && !canceled && record.action == DownloadFileAction::open)
        Q_EMIT self->openFailed(
            record.file.name, failure->message().isEmpty() ? failure->title() : failure->message());
    // An opened or pasteboard file has no path to give the caller, even when it succeeded.
    if (!succeeded || record.action == DownloadFileAction::open ||
        record.action == DownloadFileAction::downloadSystemPasteboard)
        co_return std::nullopt;
    co_return written;
}

}  // namespace corvanta
