/*
 * Carries one local file to a storage service and reports how that went. `runUpload` holds the
 * sequence: the service prepares, the local file is checked, `runUploadSession` sends the bytes,
 * `recordDocument` tells the backend, and a final report closes it. Within the session the
 * service's answers, not the count of bytes sent, decide where the next request starts, and one
 * counter of fruitless attempts bounds stalls and failures alike. Errors of the session are thrown
 * and become a report in `runUpload`, while a failure to record the document leaves the upload
 * successful.
 */
#include "features/storage/transfer_engine/upload_session.h"

#include <QFileInfo>
#include <algorithm>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/transfer_engine/transfer_errors.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/cancel_token.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

void throwIfCancelled(const UploadJob& job) {
    if (job.cancelled()) throw ActionException::canceled();
}

// An empty file counts as 0 here, which avoids a division by zero; its 100 comes with the final
// report.
double shareOf(qint64 done, qint64 length) {
    return length > 0 ? double(done) / double(length) * 100 : 0;
}

// Where the loop stands: the next byte to send and how many to send with it.
struct UploadPosition {
    qint64 at = 0;
    // A count of bytes, unlike `next` of `UploadAnswer`, which is an offset in the file.
    qint64 next = 0;

    // Follows a progress answer; throws when it names bytes outside the file.
    void follow(const UploadAnswer& answer, qint64 chunk, qint64 length) {
        if (answer.next < 0 || answer.next > length)
            throw std::runtime_error("The service expects bytes outside the file");
        at = answer.next;
        // With a chunk of 256 and a file of 1000, an answer of 768 leaves 232 bytes to send.
        const qint64 end = answer.until ? std::min(*answer.until, length) : length;
        next = std::min(chunk, end - at);
        // An `until` at or before the new position would ask for nothing; a normal chunk goes
        // instead.
        if (next <= 0) next = std::min(chunk, length - at);
    }
};

// Training runs on its own; the upload does not wait for it.
QCoro::Task<void> trainInBackground(IUploadMetadataBackend* backend, UploadedDocument document) {
    // The task is not awaited, so an exception has to end here, in the log.
    try {
        co_await backend->trainDocumentType(std::move(document));
    } catch (const std::exception& error) {
        logger().w(QStringLiteral("Training the document type failed: %1")
                       .arg(QString::fromUtf8(error.what())));
    }
}

// Does nothing without a backend. A failure sends a done report with the error, and `runUpload`
// then sends its own, so a callback can see two done reports.
QCoro::Task<void> recordDocument(const UploadRecord& record, UploadJob& job,
                                 const FileManagerFile& file) {
    if (!record.metadata) co_return;
    UploadedDocument document;
    document.documentId = file.id;
    document.fileName = job.name;
    document.documentLibraryId = record.libraryId;
    document.tenantId = record.tenantId;
    document.tags = job.tags;
    try {
        if (!job.smart) {
            co_await record.metadata->registerTags(document);
            co_return;
        }
        document.documentType = job.smart->documentType;
        document.customFieldValues = job.smart->customFieldValues;
        document.changedPredictions = job.smart->changedPredictions;
        document.sourceFileName = QFileInfo(job.localPath).fileName();
        document.localPath = job.localPath;
        co_await record.metadata->setDocumentType(document);
        // Starts only once the type is set. The backend is a plain pointer and has to live until
        // the training ends, which may be after `runUpload` has returned.
        trainInBackground(record.metadata, document);
    } catch (const std::exception& error) {
        // The file is in the library; the metadata failure is reported before the success.
        job.report(100, true, transferError(error));
    }
}

}  // namespace

UploadJob UploadJob::plain(QString name, QString localPath,
                           std::optional<FileManagerDirectory> directory, QStringList tags,
                           UploadProgress onProgress,
                           std::shared_ptr<CorvantaCancelToken> cancelToken,
                           std::optional<QString> uploadBatchId, bool skipExists) {
    UploadJob job;
    job.name = std::move(name);
    job.localPath = std::move(localPath);
    job.directory = std::move(directory);
    job.tags = std::move(tags);
    job.onProgress = std::move(onProgress);
    job.cancelToken = std::move(cancelToken);
    job.uploadBatchId = std::move(uploadBatchId);
    job.skipExists = skipExists;
    return job;
}

UploadJob UploadJob::fromRequest(AutoUploadRequest request,
                                 std::optional<FileManagerDirectory> directory) {
    UploadJob job;
    job.name = request.filename;
    job.localPath = request.localPath;
    job.directory = std::move(directory);
    job.tags = request.tags;
    job.onProgress = request.onProgress;
    job.cancelToken = request.cancelToken;
    job.uploadBatchId = request.uploadBatchId;
    // Moved last, since the lines above still copy from the request.
    job.smart = std::move(request);
    return job;
}

// Running shares never go down: after 40, a report of 25 reaches the callback as 40. A done report
// passes its own percentage and leaves `reported` alone.
void UploadJob::report(double percentage, bool done, std::optional<ActionException> error) {
    if (!done) reported = std::max(reported, percentage);
    if (onProgress) onProgress(done ? percentage : reported, done, error);
}

bool UploadJob::cancelled() const {
    return cancelToken && cancelToken->isCancelled();
}

QCoro::Task<FileManagerFile> runUploadSession(UploadService& service, UploadJob& job, qint64 length,
                                              Clock& clock) {
    throwIfCancelled(job);
    co_await service.open(job, length);
    // At least one byte, so that a chunk size of 0 cannot leave the loop sending nothing.
    const qint64 firstChunk = std::max<qint64>(1, service.chunkSize(length));
    const qint64 largestChunk = std::max(firstChunk, service.largestChunkSize(length));
    qint64 chunk = firstChunk;
    UploadPosition position;
    // An empty file starts with 0 bytes to send, and the loop still makes its one request.
    position.next = std::min(chunk, length);
    // Attempts in a row that moved nothing: answers that keep no byte, refusals worth another
    // try, dropped connections.
    int idle = 0;
    const int idleLimit = std::max(1, service.attemptsWithoutProgress());
    while (true) {
        throwIfCancelled(job);
        UploadChunk part;
        part.offset = position.at;
        part.length = position.next;
        part.total = length;
        HttpRequest put = service.chunkRequest(job, part);
        put.cancelToken = job.cancelToken;
        // A request that carries the whole file or a grown chunk (long on a slow line) reports
        // as it goes; the figure never goes back, and the kept bytes set it with the answer.
        if (job.onProgress && (part.length == part.total || part.length > firstChunk))
            put.onUploadProgress = [&job, part](qint64 sent, qint64) {
                // The full length is not reported here, since the service may keep less than it
                // was sent; the answer sets that figure.
                if (sent < part.length) job.report(shareOf(part.offset + sent, part.total), false);
            };
        // After the try exactly one of the two is set. The handler only notes the drop, because
        // C++ allows no `co_await` inside a catch block and the wait below needs one.
        std::optional<HttpResponse> answer;
        std::optional<ActionException> dropped;
        try {
            answer = co_await service.send(std::move(put));
        } catch (const HttpTransportError& error) {
            if (!service.resumesAfterDrop()) throw;
            logger().w(QStringLiteral("An upload request failed: %1")
                           .arg(QString::fromUtf8(error.what())));
            dropped = transferError(error);
        }
        if (answer && !service.retryable(answer->status)) {
            const UploadAnswer read = service.read(*answer, part);
            if (read.kind == UploadAnswer::Kind::stored)
                co_return co_await service.confirm(job, *answer);
            // A `failed` answer has to carry its error, as `UploadAnswer::failed` makes sure.
            if (read.kind == UploadAnswer::Kind::failed) throw *read.error;
            const qint64 sentFrom = position.at;
            // The chunk grows while the service keeps each whole, and starts small again after
            // one it did not.
            const bool keptWhole = read.next == part.offset + part.length;
            // With a first chunk of 100 and a largest of 400 the sizes run 100, 200, 400, 400. It
            // is set before `follow`, which sizes the next request by it.
            chunk = keptWhole ? std::min(largestChunk, chunk * 2) : firstChunk;
            position.follow(read, chunk, length);
            // A service that keeps asking for the same bytes would hold the upload for ever.
            idle = position.at > sentFrom ? 0 : idle + 1;
            if (idle >= idleLimit)
                throw std::runtime_error("The service takes no more of the file");
            // Nothing is left to send, yet the answer was not `stored`. An empty file is exempt
            // and ends through the idle limit instead.
            if (length > 0 && position.at >= length)
                throw std::runtime_error("The service took every byte but did not complete");
            job.report(shareOf(position.at, length), false);
            continue;
        }
        // A busy or failing service, or a broken connection: wait, ask where the upload stands
        // when the service can say, and go on from there, a few times at most.
        chunk = firstChunk;
        // Counted before the wait: with a limit of 3 there are at most two waits in a row, and the
        // third failure throws at once.
        if (++idle >= idleLimit) {
            if (dropped)
                throw ActionException::unknow(
                    QStringLiteral("The service keeps failing the upload: %1")
                        .arg(dropped->message()));
            throw std::runtime_error("The service keeps failing the upload");
        }
        // `idle` is 1 at the first failure. A wait that the answer asks for replaces this one,
        // even when it is shorter.
        std::chrono::milliseconds wait = service.backoff(idle);
        if (answer)
            if (const auto asked = retryAfter(*answer, clock)) wait = *asked;
        // Checked on both sides of the wait: a cancelled job does not sit through it, and one
        // cancelled meanwhile sends nothing more.
        throwIfCancelled(job);
        if (wait.count() > 0) co_await delayOn(clock, wait);
        throwIfCancelled(job);
        std::optional<HttpRequest> query = service.statusRequest(length);
        // The position has not moved, so the same range goes out again.
        if (!query) continue;
        query->cancelToken = job.cancelToken;
        const HttpResponse status = co_await service.send(std::move(*query));
        if (service.retryable(status.status)) continue;
        // The question carries no bytes, so its length stays 0.
        UploadChunk asked;
        asked.offset = position.at;
        asked.total = length;
        const UploadAnswer read = service.read(status, asked);
        // The connection may have dropped after the last byte was kept; then the status answer
        // completes the upload.
        if (read.kind == UploadAnswer::Kind::stored)
            co_return co_await service.confirm(job, status);
        if (read.kind == UploadAnswer::Kind::failed) throw *read.error;
        const qint64 before = position.at;
        position.follow(read, chunk, length);
        // Bytes that arrived before the failure count as progress: a drop after 100 of 256 clears
        // the count.
        if (position.at > before) idle = 0;
    }
}

QCoro::Task<std::optional<UploadJob>> smartUploadJob(IFileManagerRepository& repository,
                                                     AutoUploadRequest request) {
    std::optional<FileManagerDirectory> folder;
    try {
        folder = co_await repository.getParentDirectoryForSmartUploadByPathComponents(
            request.smartPathComponents, request.onDirectoryCreated);
    } catch (const std::exception& error) {
        // There is no job to report through yet, so the request's own callback is used; the
        // request is moved from only after the try.
        if (request.onProgress) request.onProgress(0, true, transferError(error));
        co_return std::nullopt;
    }
    co_return UploadJob::fromRequest(std::move(request), std::move(folder));
}

UploadRecord makeUploadRecord(IUploadMetadataBackend* metadata, QString libraryId,
                              QString tenantId) {
    UploadRecord record;
    record.metadata = metadata;
    record.libraryId = std::move(libraryId);
    record.tenantId = std::move(tenantId);
    return record;
}

// Takes the job by value, so it lives in the coroutine as long as the progress callbacks that
// refer to it.
QCoro::Task<std::optional<FileManagerFile>> runUpload(UploadService& service, UploadJob job,
                                                      UploadRecord record, Clock& clock) {
    try {
        // A skipped upload ends without a report from here.
        if (!co_await service.prepare(job)) co_return std::nullopt;
        const QFileInfo local(job.localPath);
        if (!local.isFile() || !local.isReadable())
            throw std::runtime_error(
                QStringLiteral("Cannot read %1").arg(job.localPath).toStdString());
        const FileManagerFile file = co_await runUploadSession(service, job, local.size(), clock);
        co_await recordDocument(record, job, file);
        job.report(100, true);
        co_return file;
    } catch (const std::exception& error) {
        job.report(job.reported, true, transferError(error));
        // Raises the original exception, not the action error made for the report.
        if (job.raiseFailure) throw;
    }
    co_return std::nullopt;
}

}  // namespace corvanta
