#pragma once

// The transfer engine's upload: one loop for every storage service. A service supplies only its
// requests and the reading of its answers (an `UploadService`); the loop chunks the file at the
// service's size, follows where the service says it stands, resumes after a dropped connection or
// a busy answer, gives up after a few attempts that bring no progress, stops on a cancel, and
// ends with the service's confirmation of the stored item.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/action_exception.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

class Clock;
class IUploadMetadataBackend;

// One upload as the repositories take it: the file, where it goes, and who hears of it.
struct UploadJob {
    QString name;
    QString localPath;
    std::optional<FileManagerDirectory> directory;
    QStringList tags;
    UploadProgress onProgress;
    std::shared_ptr<CorvantaCancelToken> cancelToken;
    std::optional<QString> uploadBatchId;
    bool skipExists = false;
    // A smart upload: its document type and fields go to the backend after the upload.
    std::optional<AutoUploadRequest> smart;
    // A failure is raised after its report as well.
    bool raiseFailure = false;
    // The last share reported; a failure is reported at it.
    double reported = 0;
    // The hold of the name in its folder from the name-conflict check to the end of the upload
    // (`IFileManagerRepository::handleFileExists`); none where nothing was checked.
    std::shared_ptr<void> nameHold;

    // The job of a plain upload.
    static UploadJob plain(QString name, QString localPath,
                           std::optional<FileManagerDirectory> directory, QStringList tags,
                           UploadProgress onProgress,
                           std::shared_ptr<CorvantaCancelToken> cancelToken,
                           std::optional<QString> uploadBatchId, bool skipExists);
    // The job of a smart upload into `directory`.
    static UploadJob fromRequest(AutoUploadRequest request,
                                 std::optional<FileManagerDirectory> directory);
    void report(double percentage, bool done, std::optional<ActionException> error = std::nullopt);
    bool cancelled() const;
};

// A part of the file sent in one request; an empty file is one request of no bytes.
struct UploadChunk {
    qint64 offset = 0;
    qint64 length = 0;
    qint64 total = 0;
};

// What a service's answer to a chunk (or to the question where the session stands) says.
struct UploadAnswer {
    enum class Kind {
        // The service holds the whole file; the answer goes to `confirm`.
        stored,
        // The service holds the bytes before `next`, and asks for those up to `until` next.
        progress,
        // The upload cannot go on.
        failed,
    };
    Kind kind = Kind::failed;
    qint64 next = 0;
    std::optional<qint64> until;
    std::optional<ActionException> error;

    static UploadAnswer stored() { return {Kind::stored, 0, std::nullopt, std::nullopt}; }
    static UploadAnswer progress(qint64 next, std::optional<qint64> until = std::nullopt) {
        return {Kind::progress, next, until, std::nullopt};
    }
    static UploadAnswer failed(ActionException error) {
        return {Kind::failed, 0, std::nullopt, std::move(error)};
    }
};

// What one storage service supplies to the engine.
class UploadService {
public:
    virtual ~UploadService() = default;

    // Steps before the bytes (the name conflict, the target); false when the upload is skipped.
    virtual QCoro::Task<bool> prepare(UploadJob& job) = 0;
    // Bytes a request carries for a file of `length`: a multiple of the service's unit, or the
    // whole file.
    virtual qint64 chunkSize(qint64 length) const = 0;
    // The most a request may carry once the service has kept whole chunks: the chunk doubles
    // after each one kept whole, up to this, and falls back to `chunkSize` after any answer
    // that kept less or failed. A small first chunk finds a refused session early; larger
    // ones later save a round trip per chunk. By default chunks keep their size.
    virtual qint64 largestChunkSize(qint64 length) const { return chunkSize(length); }
    // Opens the upload on the service (a session, a channel); once, before the first chunk.
    virtual QCoro::Task<void> open(const UploadJob& job, qint64 length) = 0;
    // The request that carries `chunk`.
    virtual HttpRequest chunkRequest(const UploadJob& job, const UploadChunk& chunk) = 0;
    // Sends a request of the upload through the service's client.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Reads the answer to `chunk`.
    virtual UploadAnswer read(const HttpResponse& answer, const UploadChunk& chunk) = 0;
    // The request that asks where the upload stands after a failure; none when the service
    // cannot say, and the chunk goes again from where it stood.
    virtual std::optional<HttpRequest> statusRequest(qint64) { return std::nullopt; }
    // Whether a status is a busy or failing service worth another attempt.
    virtual bool retryable(int status) const { return status == 429 || status == 503; }
    // The wait before attempt `failures` + 1 when the answer asks for none.
    virtual std::chrono::milliseconds backoff(int) const { return std::chrono::milliseconds(0); }
    // Whether the upload goes on after a dropped connection (from where the service says it
    // stands, or with the chunk again); otherwise the drop ends it.
    virtual bool resumesAfterDrop() const { return true; }
    // Whether a plain upload's tags are recorded with the backend (a smart upload's type and
    // fields always are).
    virtual bool recordsPlainUploads() const { return true; }
    // Consecutive attempts without progress after which the upload ends.
    virtual int attemptsWithoutProgress() const { return 3; }
    // The stored item, from the answer that completed the upload (a completion request, a poll).
    virtual QCoro::Task<FileManagerFile> confirm(const UploadJob& job,
                                                 const HttpResponse& last) = 0;
};

// Sends the bytes of `job`'s file (`length` of them) and answers the stored item. Throws an
// ActionException (cancelled, refused) or another error when the upload cannot complete.
QCoro::Task<FileManagerFile> runUploadSession(UploadService& service, UploadJob& job, qint64 length,
                                              Clock& clock);

// Where the stored document is recorded after an upload.
struct UploadRecord {
    IUploadMetadataBackend* metadata = nullptr;
    QString libraryId;
    QString tenantId;
};

// The job of a smart upload into the folder its smart path leads to, found or made on
// `repository` (none for an empty path); a failure there ends the upload with its report and
// answers no job.
QCoro::Task<std::optional<UploadJob>> smartUploadJob(IFileManagerRepository& repository,
                                                     AutoUploadRequest request);

// The record for an upload (made outside the coroutines: GCC 12 mishandles braced temporaries
// inside them).
UploadRecord makeUploadRecord(IUploadMetadataBackend* metadata, QString libraryId,
                              QString tenantId);

// The whole upload: the service's preparation, the bytes, the record of the stored document
// (its tags, or its document type and fields; a failure there is reported while the file
// stays), and the final report. A failure ends it with a report of the error, raised only for a
// job that asks for it.
QCoro::Task<std::optional<FileManagerFile>> runUpload(UploadService& service, UploadJob job,
                                                      UploadRecord record, Clock& clock);

}  // namespace corvanta
