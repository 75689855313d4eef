// DRACOON: direct uploads to the storage, downloads, opening and copies.
#include <QFileInfo>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/dracoon_repository.h"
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

const QByteArray kDracoonUploads = "/api/v4/nodes/files/uploads";

ActionException dracoonTransferError(const std::exception& error) {
    if (const auto* action = dynamic_cast<const ActionException*>(&error)) return *action;
    return ActionException::unknow(QString::fromUtf8(error.what()));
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
    return json{{"parentId", parentId}, {"name", name}, {"size", length}, {"directS3Upload", true}};
}
json dracoonUrlsBody(qint64 length) {
    return json{{"size", length}, {"firstPartNumber", 1}, {"lastPartNumber", 1}};
}
json dracoonCopyBody(const QString& nodeId, const QString& name) {
    return json{{"items", json::array({json{{"id", nodeId}, {"name", name}}})},
                {"resolutionStrategy", "autorename"},
                {"keepShareLinks", false}};
}

json dracoonPartsBody(const QList<S3UploadPart>& parts) {
    json list = json::array();
    for (const S3UploadPart& part : parts)
        list.push_back(json{{"partNumber", part.partNumber}, {"partEtag", part.partEtag}});
    return json{{"parts", list}, {"resolutionStrategy", "overwrite"}};
}

// The message of an upload the server ended with "error".
QString dracoonUploadError(const std::optional<json>& details) {
    if (details && details->is_object()) {
        const QString message = dracoonErrorMessage(QByteArray::fromStdString(details->dump()));
        if (!message.isEmpty()) return message;
    }
    return QStringLiteral("The server could not store the file");
}

}  // namespace

struct DracoonRepository::UploadJob {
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

    void report(double percentage, bool done,
                std::optional<ActionException> error = std::nullopt) const {
        if (onProgress) onProgress(percentage, done, error);
    }
    bool cancelled() const { return cancelToken && cancelToken->isCancelled(); }
};

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory,
    QStringList tags, UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken,
    QMap<int, QString>, std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString>,
    bool skipExists) {
    UploadJob job;
    job.name = std::move(name);
    job.localPath = std::move(localPath);
    job.directory = std::move(directory);
    job.tags = std::move(tags);
    job.onProgress = std::move(onProgress);
    job.cancelToken = std::move(cancelToken);
    job.skipExists = skipExists;
    co_return co_await uploadFile(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::smartUpload(
    AutoUploadRequest request) {
    UploadJob job;
    job.directory = co_await getParentDirectoryForSmartUploadByPathComponents(
        request.smartPathComponents, request.onDirectoryCreated);
    if (!job.directory) throw std::invalid_argument("The smart upload found no target folder");
    job.name = request.filename;
    job.localPath = request.localPath;
    job.tags = request.tags;
    job.onProgress = request.onProgress;
    job.cancelToken = request.cancelToken;
    job.uploadBatchId = request.uploadBatchId;
    job.smart = std::move(request);
    co_return co_await uploadFile(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) co_return co_await smartUpload(std::move(request));
    std::optional<FileManagerDirectory> folder = request.directory;
    if (!folder && request.smartPathComponents)
        folder = co_await getParentDirectoryForSmartUploadByPathComponents(
            request.smartPathComponents, request.onDirectoryCreated);
    if (!folder) throw std::invalid_argument("The upload has no target folder");
    UploadJob job;
    job.name = request.filename;
    job.localPath = request.localPath;
    job.directory = std::move(folder);
    job.tags = request.tags;
    job.onProgress = request.onProgress;
    job.cancelToken = request.cancelToken;
    job.uploadBatchId = request.uploadBatchId;
    co_return co_await uploadFile(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::uploadFile(UploadJob job) {
    try {
        job.name = removeInvisibleCharsExceptSpace(job.name);
        if (job.name.isEmpty()) throw std::invalid_argument("The file name is empty");
        if (!job.directory) throw std::invalid_argument("The upload has no target folder");
        const QFileInfo local(job.localPath);
        if (!local.isFile() || !local.isReadable())
            throw std::runtime_error(
                QStringLiteral("Cannot read %1").arg(job.localPath).toStdString());
        const qint64 length = local.size();
        if (!job.skipExists) {
            const auto [skip, newName] = co_await handleFileExists(
                job.directory, job.name, job.uploadBatchId, job.onProgress);
            if (skip) co_return std::nullopt;
            if (newName) job.name = *newName;
        }
        if (job.cancelled()) throw ActionException::canceled();

        const json channel =
            co_await sendJson("POST", api(kDracoonUploads),
                              dracoonChannelBody(cleanId(job.directory->id), job.name, length));
        const QString uploadId =
            fields::read<DracoonChannel>(kDracoonChannelFields, channel).uploadId;
        const QByteArray uploadPath = kDracoonUploads + "/" + QUrl::toPercentEncoding(uploadId);
        const json urls =
            co_await sendJson("POST", api(uploadPath + "/s3_urls"), dracoonUrlsBody(length));
        const DracoonUrls presigned = fields::read<DracoonUrls>(kDracoonUrlsFields, urls);
        if (presigned.urls.empty()) throw DracoonAnswerError("The server gave no upload address");
        const S3UploadPart part =
            co_await sendFile(QUrl(presigned.urls.front().url, QUrl::StrictMode), job.localPath,
                              job.onProgress, job.cancelToken);
        QList<S3UploadPart> parts;
        parts.append(part);
        const FileManagerFile stored = co_await finishUpload(uploadId, parts, job);

        if (IUploadMetadataBackend* backend = services().uploadMetadata) {
            UploadedDocument document;
            document.documentId = stored.id;
            document.fileName = job.name;
            document.documentLibraryId = info().lib.id;
            document.tenantId = tenantId();
            document.tags = job.tags;
            if (!job.smart) {
                co_await backend->registerTags(document);
            } else {
                document.documentType = job.smart->documentType;
                document.customFieldValues = job.smart->customFieldValues;
                document.sourceFileName = QFileInfo(job.localPath).fileName();
                document.localPath = job.localPath;
                co_await backend->setDocumentType(document);
                // Training runs on its own; the upload does not wait for it.
                [](IUploadMetadataBackend* b, UploadedDocument d) -> QCoro::Task<void> {
                    try {
                        co_await b->trainDocumentType(std::move(d));
                    } catch (const std::exception& error) {
                        logger().w(QStringLiteral("Training the document type failed: %1")
                                       .arg(QString::fromUtf8(error.what())));
                    }
                }(backend, document);
            }
        }
        job.report(100, true);
        co_return stored;
    } catch (const std::exception& error) {
        // The caller learns of the failure from the progress as well as from the error.
        job.report(0, true, dracoonTransferError(error));
        throw;
    }
}

QCoro::Task<S3UploadPart> DracoonRepository::sendFile(
    QUrl uploadUrl, QString localPath, UploadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    HttpRequest put;
    put.method = "PUT";
    put.url = std::move(uploadUrl);
    put.bodyStream = StreamedBody::file(localPath);
    put.setHeader("Content-Length", QByteArray::number(put.bodyStream->size()));
    put.cancelToken = std::move(cancelToken);
    // No byte moving for this long ends the upload.
    put.stallTimeout = std::chrono::seconds(300);
    if (onProgress)
        put.onUploadProgress = [onProgress](qint64 sent, qint64 total) {
            if (total > 0) onProgress(double(sent) / double(total) * 100, false, std::nullopt);
        };
    const HttpResponse answer = co_await plain().send(std::move(put));
    if (answer.status < 200 || answer.status >= 300)
        throw ActionException::fromStatusCode(answer.status,
                                              QStringLiteral("The storage refused the file"));
    QByteArray etag;
    for (const auto& [name, value] : answer.headers)
        if (name.compare("ETag", Qt::CaseInsensitive) == 0) etag = value.trimmed();
    if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"'))
        etag = etag.mid(1, etag.size() - 2);
    if (etag.isEmpty()) throw DracoonAnswerError("The storage gave no ETag for the file");
    co_return S3UploadPart{1, QString::fromLatin1(etag)};
}

QCoro::Task<FileManagerFile> DracoonRepository::finishUpload(QString uploadId,
                                                             QList<S3UploadPart> parts,
                                                             UploadJob& job) {
    job.report(100, false);
    const QByteArray uploadPath = kDracoonUploads + "/" + QUrl::toPercentEncoding(uploadId);
    co_await sendJson("PUT", api(uploadPath + "/s3"), dracoonPartsBody(parts));
    Clock& time = clock();
    const QDateTime deadline = time.now().addSecs(
        std::chrono::duration_cast<std::chrono::seconds>(kFinishTimeLimit).count());
    // Asked at once (a small file is often stored by then), then once a second.
    for (bool first = true;; first = false) {
        if (job.cancelled()) throw ActionException::canceled();
        if (!first) co_await delayOn(time, std::chrono::seconds(1));
        const json answer = co_await getObject(api(uploadPath));
        const DracoonUploadStatus status =
            fields::read<DracoonUploadStatus>(kDracoonStatusFields, answer);
        if (status.status == QLatin1String("transfer") ||
            status.status == QLatin1String("finishing")) {
            if (time.now() >= deadline)
                throw DracoonAnswerError("The server did not finish storing the file in time");
            continue;
        }
        if (status.status == QLatin1String("error"))
            throw DracoonAnswerError(dracoonUploadError(status.errorDetails).toStdString());
        if (status.status == QLatin1String("done") && status.node && status.node->is_object())
            co_return convertJsonToFile(*status.node);
        throw DracoonAnswerError(QStringLiteral("The upload ended as \"%1\" without a stored file")
                                     .arg(status.status)
                                     .toStdString());
    }
}

QCoro::Task<QUrl> DracoonRepository::downloadUrl(const FileManagerFile& file) {
    if (!file.revisionId) throw std::invalid_argument("The file has no version to download");
    const json answer = co_await sendJson(
        "POST", api("/api/v4/nodes/files/" + cleanId(*file.revisionId).toLatin1() + "/downloads"),
        json::object());
    co_return QUrl(fields::read<DracoonDownload>(kDracoonDownloadFields, answer).downloadUrl,
                   QUrl::StrictMode);
}

QCoro::Task<QString> DracoonRepository::downloadFile(
    FileManagerFile file, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    try {
        HttpRequest request;
        request.url = co_await downloadUrl(file);
        // Written under a temporary name and renamed once complete: a failure leaves no part.
        request.saveTo = targetPath;
        request.stallTimeout = std::chrono::seconds(300);
        request.cancelToken = std::move(cancelToken);
        if (onProgress)
            request.onDownloadProgress = [onProgress, targetPath](qint64 done, qint64 total) {
                if (total <= 0) return;
                const double percentage = double(done) / double(total) * 100;
                onProgress(percentage, percentage >= 100, std::nullopt, targetPath);
            };
        const HttpResponse answer = co_await plain().send(std::move(request));
        if (answer.status < 200 || answer.status >= 300)
            throw ActionException::fromStatusCode(answer.status,
                                                  QStringLiteral("The storage refused the file"));
        if (onProgress) onProgress(100, true, std::nullopt, targetPath);
    } catch (const std::exception& error) {
        if (onProgress) onProgress(100, true, dracoonTransferError(error), targetPath);
    }
    co_return targetPath;
}

QCoro::Task<std::optional<QByteArray>> DracoonRepository::downloadFileBytes(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    HttpRequest request;
    request.url = co_await downloadUrl(file);
    request.stallTimeout = std::chrono::seconds(43200);
    request.cancelToken = std::move(cancelToken);
    if (onProgress)
        request.onDownloadProgress = [onProgress](qint64 done, qint64 total) {
            if (total <= 0) return;
            const double percentage = double(done) / double(total) * 100;
            onProgress(percentage, percentage >= 100, std::nullopt, std::nullopt);
        };
    HttpResponse answer = co_await plain().send(std::move(request));
    if (answer.status < 200 || answer.status >= 300)
        throw ActionException::fromStatusCode(answer.status,
                                              QStringLiteral("The storage refused the file"));
    co_return std::move(answer.body);
}

QCoro::Task<void> DracoonRepository::downloadFileStream(FileManagerFile file,
                                                        StreamReceiver receiver) {
    HttpRequest request;
    request.url = co_await downloadUrl(file);
    request.stallTimeout = std::chrono::seconds(43200);
    qint64 sum = 0;
    const qint64 total = file.size;
    request.onPiece = [&sum, total, receiver](const QByteArray& piece, qint64) {
        sum += piece.size();
        if (receiver)
            receiver(total > 0 ? double(sum) / double(total) * 100 : 100, sum == total, total,
                     piece.size(), piece);
    };
    const HttpResponse answer = co_await plain().send(std::move(request));
    if (answer.status < 200 || answer.status >= 300)
        throw ActionException::fromStatusCode(answer.status,
                                              QStringLiteral("The storage refused the file"));
}

QCoro::Task<void> DracoonRepository::openFile(FileManagerFile file, DownloadProgress onProgress,
                                              std::shared_ptr<CorvantaCancelToken> cancelToken) {
    bool completed = false;
    const DownloadProgress relay = [onProgress, &completed](
                                       double percentage, bool done,
                                       const std::optional<ActionException>& error,
                                       const std::optional<QString>& path) {
        if (done && !error) completed = true;
        if (onProgress) onProgress(percentage, done, error, path);
    };
    const CorvantaLocalFile local = co_await downloadFileTemp(file, relay, std::move(cancelToken));
    if (!completed) co_return;
    const bool opened = co_await opener().open(local.path);
    if (!opened) logger().w(QStringLiteral("The copy was not opened: %1").arg(local.path));
    addFileToWatch(local, file);
}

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
