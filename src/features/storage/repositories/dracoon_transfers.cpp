// DRACOON: direct uploads to the storage, downloads, opening and copies.
#include <QFileInfo>

#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/storage/transfer_engine/upload_session.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// Upload channels live below this path: the service's path() and finishUpload() both append "/"
// and the percent-encoded upload id, so the two must keep building it alike.
const QByteArray kDracoonUploads = "/api/v4/nodes/files/uploads";

// Compares names without regard to case, as HTTP header names have none. The loop runs on after a
// match, so of several headers with the same name the last one counts; without a match the result
// is empty.
QByteArray dracoonHeaderOf(const HttpResponse& answer, const char* name) {
    QByteArray found;
    for (const auto& [key, value] : answer.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) found = value;
    return found;
}

struct DracoonChannel {
    QString uploadId;
};
constexpr auto kDracoonChannelFields =
    fields::table("DracoonUploadChannel", fields::field("uploadId", &DracoonChannel::uploadId));

struct DracoonUrl {
    QString url;
};
constexpr auto kDracoonUrlFields =
    fields::table("DracoonUrl", fields::field("url", &DracoonUrl::url));
// Lets fields::ListOf read each element of "urls" through the field table of a single address.
struct DracoonUrlCodec {
    template <class J>
    static void read(const J& v, DracoonUrl& out) {
        fields::read(kDracoonUrlFields, v, out);
    }
};
struct DracoonUrls {
    std::vector<DracoonUrl> urls;
};
constexpr auto kDracoonUrlsFields = fields::table(
    "DracoonPresignedUrls", fields::field<fields::ListOf<std::vector<DracoonUrl>, DracoonUrlCodec>>(
                                "urls", &DracoonUrls::urls));

// The node and the error details stay raw JSON because their use depends on the status:
// finishUpload() converts the node after "done" and looks into the details after "error".
struct DracoonUploadStatus {
    QString status;
    std::optional<json> node, errorDetails;
};
constexpr auto kDracoonStatusFields = fields::table(
    "DracoonUploadStatus", fields::field("status", &DracoonUploadStatus::status),
    fields::field("node", &DracoonUploadStatus::node, fields::optional),
    fields::field("errorDetails", &DracoonUploadStatus::errorDetails, fields::optional));

struct DracoonDownload {
    QString downloadUrl;
};
constexpr auto kDracoonDownloadFields =
    fields::table("DracoonDownload", fields::field("downloadUrl", &DracoonDownload::downloadUrl));

// Request bodies, built outside the coroutines: GCC 12 mishandles braced lists of string literals
// inside a coroutine.
json dracoonChannelBody(const QString& parentId, const QString& name, qint64 length) {
    // "directS3Upload" is what makes the channel hand out pre-signed storage addresses, which
    // open() asks for in its next call.
    return json{{"parentId", parentId}, {"name", name}, {"size", length}, {"directS3Upload", true}};
}
json dracoonUrlsBody(qint64 length) {
    // First and last part number are both 1, so the request covers a single address. This has to
    // agree with chunkSize(), which makes the whole file one chunk, and with the part number that
    // read() records.
    return json{{"size", length}, {"firstPartNumber", 1}, {"lastPartNumber", 1}};
}
json dracoonCopyBody(const QString& nodeId, const QString& name) {
    // With "autorename" a name already taken in the target folder doesn't fail the copy; the
    // server picks a free one.
    return json{{"items", json::array({json{{"id", nodeId}, {"name", name}}})},
                {"resolutionStrategy", "autorename"},
                {"keepShareLinks", false}};
}

// One part with the ETag abc becomes
// {"parts":[{"partNumber":1,"partEtag":"abc"}],"resolutionStrategy":"overwrite"}. Overwriting is
// right at this point because prepare() has already settled a name conflict, unless the job
// skipped that question.
json dracoonPartsBody(const QList<S3UploadPart>& parts) {
    json list = json::array();
    for (const S3UploadPart& part : parts)
        list.push_back(json{{"partNumber", part.partNumber}, {"partEtag", part.partEtag}});
    return json{{"parts", list}, {"resolutionStrategy", "overwrite"}};
}

// The message of an upload the server ended with "error".
QString dracoonUploadError(const std::optional<json>& details) {
    // The details are turned back into text because dracoonErrorMessage() takes an answer's bytes.
    // Absent details, details that are no object and an empty message all end in the general
    // sentence below.
    if (details && details->is_object()) {
        const QString message = dracoonErrorMessage(QByteArray::fromStdString(details->dump()));
        if (!message.isEmpty()) return message;
    }
    return QStringLiteral("The server could not store the file");
}

}  // namespace

// DRACOON direct uploads: a channel, a pre-signed storage address for one part, the part's ETag,
// and the completion, polled until the server has stored the node.
class DracoonUploadService : public UploadService {
public:
    // Keeps a reference, so the repository has to outlive the service and the upload it runs.
    explicit DracoonUploadService(DracoonRepository& repository) : repository_(repository) {}

    // Settles the final name before anything is sent. The name is cleaned first so that the
    // conflict check looks for the same name that open() later sends to the server. A skip answer
    // returns false, a new name replaces the job's. With skipExists nobody is asked, and the
    // completion's "overwrite" then decides.
    QCoro::Task<bool> prepare(UploadJob& job) override {
        job.name = repository_.storedFileName(job.name);
        if (job.name.isEmpty()) throw std::invalid_argument("The file name is empty");
        if (!job.directory) throw std::invalid_argument("The upload has no target folder");
        if (!job.skipExists) {
            const auto [skip, newName] = co_await repository_.handleFileExists(
                job.directory, job.name, job.uploadBatchId, job.onProgress, &job.nameHold);
            if (skip) co_return false;
            if (newName) job.name = *newName;
        }
        co_return true;
    }
    // The storage takes the file as one part.
    qint64 chunkSize(qint64 length) const override { return length; }
    // Two calls in a fixed order: the first opens the channel and yields its id, the second asks
    // for the storage address below that id.
    QCoro::Task<void> open(const UploadJob& job, qint64 length) override {
        const json channel = co_await repository_.sendJson(
            "POST", repository_.api(kDracoonUploads),
            dracoonChannelBody(repository_.cleanId(job.directory->id), job.name, length));
        // Must be stored before the next call, since path() builds the address from uploadId_.
        uploadId_ = fields::read<DracoonChannel>(kDracoonChannelFields, channel).uploadId;
        const json urls = co_await repository_.sendJson(
            "POST", repository_.api(path() + "/s3_urls"), dracoonUrlsBody(length));
        const DracoonUrls presigned = fields::read<DracoonUrls>(kDracoonUrlsFields, urls);
        // Guards the front() below, which is undefined on an empty list.
        if (presigned.urls.empty()) throw DracoonAnswerError("The server gave no upload address");
        // Strict parsing keeps Qt from repairing the address: a pre-signed address is covered by
        // its signature, and a changed character would make the storage refuse it.
        storageUrl_ = QUrl(presigned.urls.front().url, QUrl::StrictMode);
    }
    HttpRequest chunkRequest(const UploadJob& job, const UploadChunk& chunk) override {
        HttpRequest put;
        put.method = "PUT";
        put.url = storageUrl_;
        // The range can start at 0 because the only chunk is the whole file. With smaller chunks
        // each would need its own offset, address and part number.
        put.bodyStream = StreamedBody::fileRange(job.localPath, 0, chunk.length);
        put.setHeader("Content-Length", QByteArray::number(chunk.length));
        // No byte moving for this long ends the upload.
        put.stallTimeout = std::chrono::seconds(300);
        return put;
    }
    // Goes through plain() because the pre-signed address already carries its own authorisation.
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        co_return co_await repository_.plain().send(std::move(request));
    }
    UploadAnswer read(const HttpResponse& answer, const UploadChunk&) override {
        if (answer.status < 200 || answer.status >= 300)
            return UploadAnswer::failed(ActionException::fromStatusCode(
                answer.status, QStringLiteral("The storage refused the file")));
        // The ETag arrives in quotes and is stored without them: "abc" with its quotes has 5
        // characters, and mid(1, 3) leaves abc. The size test keeps a lone quote from counting as
        // both the opening and the closing one.
        QByteArray etag = dracoonHeaderOf(answer, "ETag").trimmed();
        if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"'))
            etag = etag.mid(1, etag.size() - 2);
        // Checked after the quotes are gone, so a missing header and an empty quoted value fail
        // alike. Without an ETag the completion couldn't name the part.
        if (etag.isEmpty())
            return UploadAnswer::failed(
                ActionException::unknow(QStringLiteral("The storage gave no ETag for the file")));
        // Kept for confirm(), which needs it once the transfer is over.
        part_ = S3UploadPart{1, QString::fromLatin1(etag)};
        return UploadAnswer::stored();
    }
    // Relies on open() having set the upload id and read() having set the part. The storage's
    // answer is ignored here because read() has already taken the ETag from it.
    QCoro::Task<FileManagerFile> confirm(const UploadJob& job, const HttpResponse&) override {
        QList<S3UploadPart> parts;
        parts.append(part_);
        co_return co_await repository_.finishUpload(uploadId_, std::move(parts), job);
    }

private:
    QByteArray path() const { return kDracoonUploads + "/" + QUrl::toPercentEncoding(uploadId_); }

    DracoonRepository& repository_;
    // Filled by open(), as is the address below, while part_ is filled by read(). They describe a
    // single upload, which is why uploadService() makes a new service on each call.
    QString uploadId_;
    QUrl storageUrl_;
    S3UploadPart part_;
};

// The unnamed parameters, among them the document type, have no effect here: the job is a plain
// one with name, path, folder and tags.
QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory,
    QStringList tags, UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken,
    QMap<int, QString>, std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString>,
    bool skipExists) {
    co_return co_await uploadFile(UploadJob::plain(
        std::move(name), std::move(localPath), std::move(directory), std::move(tags),
        std::move(onProgress), std::move(cancelToken), std::nullopt, skipExists));
}

// The folder is looked up in a statement of its own, before the request is moved into the job,
// because the lookup still reads the request's path components and callback.
QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::smartUpload(
    AutoUploadRequest request) {
    std::optional<FileManagerDirectory> folder =
        co_await getParentDirectoryForSmartUploadByPathComponents(request.smartPathComponents,
                                                                  request.onDirectoryCreated);
    if (!folder) throw std::invalid_argument("The smart upload found no target folder");
    co_return co_await uploadFile(UploadJob::fromRequest(std::move(request), std::move(folder)));
}

// A document type sends the request to smartUpload(), even if a directory is given. Otherwise the
// given directory wins, then the smart path, and with neither the upload is refused.
QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) co_return co_await smartUpload(std::move(request));
    std::optional<FileManagerDirectory> folder = request.directory;
    if (!folder && request.smartPathComponents)
        folder = co_await getParentDirectoryForSmartUploadByPathComponents(
            request.smartPathComponents, request.onDirectoryCreated);
    if (!folder) throw std::invalid_argument("The upload has no target folder");
    UploadJob job = UploadJob::fromRequest(std::move(request), std::move(folder));
    // Without a document type the upload records its tags alone.
    job.smart.reset();
    co_return co_await uploadFile(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::uploadFile(UploadJob job) {
    // The caller learns of the failure from the progress as well as from the error.
    job.raiseFailure = true;
    co_return co_await upload(std::move(job));
}

std::unique_ptr<UploadService> DracoonRepository::uploadService(const UploadJob&) {
    return std::make_unique<DracoonUploadService>(*this);
}

// Completes the channel with the part list, then polls until the server reports a result. The job
// is taken by reference and read after each suspension, so the caller must keep it alive until the
// task ends.
QCoro::Task<FileManagerFile> DracoonRepository::finishUpload(QString uploadId,
                                                             QList<S3UploadPart> parts,
                                                             const UploadJob& job) {
    if (job.onProgress) job.onProgress(100, false, std::nullopt);
    const QByteArray uploadPath = kDracoonUploads + "/" + QUrl::toPercentEncoding(uploadId);
    co_await sendJson("PUT", api(uploadPath + "/s3"), dracoonPartsBody(parts));
    Clock& time = clock();
    // The limit starts after the completion request, so the time spent sending the file doesn't
    // count.
    const QDateTime deadline = time.now().addSecs(
        std::chrono::duration_cast<std::chrono::seconds>(kFinishTimeLimit).count());
    // Asked at once (a small file is often stored by then), then once a second.
    for (bool first = true;; first = false) {
        // Cancellation is looked at once per round, before the wait. Two "transfer" answers
        // followed by "done" make three requests and two waits of one second.
        if (job.cancelled()) throw ActionException::canceled();
        if (!first) co_await delayOn(time, std::chrono::seconds(1));
        const json answer = co_await getObject(api(uploadPath));
        const DracoonUploadStatus status =
            fields::read<DracoonUploadStatus>(kDracoonStatusFields, answer);
        if (status.status == QLatin1String("transfer") ||
            status.status == QLatin1String("finishing")) {
            // The deadline matters only while the server is still working: a "done" that arrives
            // late is accepted.
            if (time.now() >= deadline)
                throw DracoonAnswerError("The server did not finish storing the file in time");
            continue;
        }
        if (status.status == QLatin1String("error"))
            throw DracoonAnswerError(dracoonUploadError(status.errorDetails).toStdString());
        // A "done" without a node object can't be turned into a file, so it falls through to the
        // error below.
        if (status.status == QLatin1String("done") && status.node && status.node->is_object())
            co_return convertJsonToFile(*status.node);
        throw DracoonAnswerError(QStringLiteral("The upload ended as \"%1\" without a stored file")
                                     .arg(status.status)
                                     .toStdString());
    }
}

// Fetches a fresh address for the content, naming the file by its revisionId; a file without one
// is refused before any request.
QCoro::Task<QUrl> DracoonRepository::downloadUrl(const FileManagerFile& file) {
    if (!file.revisionId) throw std::invalid_argument("The file has no version to download");
    const json answer = co_await sendJson(
        "POST", api("/api/v4/nodes/files/" + cleanId(*file.revisionId).toLatin1() + "/downloads"),
        json::object());
    co_return QUrl(fields::read<DracoonDownload>(kDracoonDownloadFields, answer).downloadUrl,
                   QUrl::StrictMode);
}

DownloadCall DracoonRepository::contentCall(const FileManagerFile& file, bool) {
    DownloadCall call;
    // The file is captured by value because the lambda runs after contentCall() has returned; the
    // repository is captured as a pointer and must still exist then. As a coroutine the lambda
    // reads its captures after suspending, so call.request itself has to live until its task ends.
    // Each run asks for a new address.
    call.request = [this, file](qint64*) -> QCoro::Task<HttpRequest> {
        HttpRequest request;
        request.url = co_await downloadUrl(file);
        request.stallTimeout = std::chrono::seconds(300);
        co_return request;
    };
    call.send = [this](HttpRequest r) { return plain().send(std::move(r)); };
    // Turns a refusal by the storage into the same error that read() gives for an upload.
    call.refusal = [](const HttpResponse& answer) {
        return ActionException::fromStatusCode(answer.status,
                                               QStringLiteral("The storage refused the file"));
    };
    return call;
}

// The server copies the content itself, with no download or upload here. The source is named by
// its revisionId, as for a download, and the unnamed parameters are ignored.
QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::copyFile(IFileManagerRepository*,
                                                                        FileManagerFile file,
                                                                        QString targetFolderId,
                                                                        QString) {
    if (!file.revisionId) throw std::invalid_argument("The file has no version to copy");
    const json body = dracoonCopyBody(cleanId(*file.revisionId), file.name);
    const json answer = co_await sendJson(
        "POST", api("/api/v4/nodes/" + cleanId(targetFolderId).toLatin1() + "/copy_to"), body);
    co_return convertJsonToFile(answer);
}

}  // namespace corvanta
