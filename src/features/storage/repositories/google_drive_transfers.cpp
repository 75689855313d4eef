// Google Drive: resumable uploads, downloads, opening, copies, sharing, versions and previews.
#include <QDate>
#include <QFileInfo>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/google_drive_mapping.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"

namespace corvanta {
namespace {

ActionException driveStatusError(const HttpResponse& answer) {
    return ActionException::fromStatusCode(answer.status,
                                           gdrive::errorMessage(answer.body).value_or(QString()));
}

QByteArray driveHeaderOf(const HttpResponse& answer, const char* name) {
    for (const auto& [key, value] : answer.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// The bytes a session holds by its "Range: bytes=0-N" (none: nothing yet).
std::optional<qint64> driveStoredBytes(const HttpResponse& answer) {
    const QByteArray range = driveHeaderOf(answer, "Range");
    if (range.isEmpty()) return 0;
    const qsizetype dash = range.lastIndexOf('-');
    bool ok = false;
    const qint64 last = range.mid(dash + 1).toLongLong(&ok);
    if (dash < 0 || !ok || !range.startsWith("bytes=0-")) return std::nullopt;
    return last + 1;
}

bool driveRetryable(int status) {
    return status == 429 || (status >= 500 && status <= 599);
}

QString driveTextOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// The end of the "dd.MM.yyyy" day in UTC, written with milliseconds.
QString driveExpiryDateTime(const QString& expiry) {
    const auto end = linkExpiryUtc(expiry);
    if (!end)
        throw std::invalid_argument(
            QStringLiteral("The expiry date %1 is not a date").arg(expiry).toStdString());
    return *end;
}

// The permissions a custom link grants: anyone with the link, the user's domain, or each
// person by mail address.
std::vector<json> driveLinkPermissions(const std::optional<QString>& expiry,
                                       AccessibilityOption accessibility, RoleOption role,
                                       const QStringList& emails, const QString& login) {
    const char* roleText = role == RoleOption::write ? "writer" : "reader";
    std::vector<json> out;
    switch (accessibility) {
        case AccessibilityOption::anyoneWithTheLink: {
            json body = {{"role", roleText}, {"type", "anyone"}};
            if (expiry) body["expirationDateTime"] = driveExpiryDateTime(*expiry);
            out.push_back(std::move(body));
            break;
        }
        case AccessibilityOption::inOrganisation: {
            const qsizetype at = login.lastIndexOf(QLatin1Char('@'));
            if (at < 0) throw std::invalid_argument("The connection's login names no domain");
            out.push_back({{"role", roleText}, {"type", "domain"}, {"domain", login.mid(at + 1)}});
            break;
        }
        case AccessibilityOption::specificPeople:
            for (const QString& mail : emails)
                out.push_back({{"role", roleText}, {"type", "user"}, {"emailAddress", mail}});
            break;
    }
    return out;
}

// Request bodies, built outside the coroutines: GCC 12 miscompiles braced lists inside them.
QByteArray driveNewUploadBody(const QString& parentId, const QString& name) {
    return gdrive::jsonBody(json{{"parents", json::array({parentId})}, {"name", name}});
}
QByteArray driveCopyBody(const QString& parentId) {
    return gdrive::jsonBody(json{{"parents", json::array({parentId})}});
}
QByteArray driveAnyoneReaderBody() {
    return gdrive::jsonBody(json{{"role", "reader"}, {"type", "anyone"}});
}
const QByteArray kDrivePermissionFields =
    QUrl::toPercentEncoding(QStringLiteral("permissions(id,role,type,emailAddress,displayName)"));

}  // namespace

struct GoogleDriveRepository::UploadJob {
    QString name;
    QString localPath;
    std::optional<FileManagerDirectory> directory;
    QStringList tags;
    UploadProgress onProgress;
    std::shared_ptr<CorvantaCancelToken> cancelToken;
    std::optional<QString> uploadBatchId;
    bool skipExists = false;
    // The smart path: its document type and fields go to the backend after the upload.
    bool smart = false;
    AutoUploadRequest smartRequest;
};

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory,
    QStringList tags, UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken,
    QMap<int, QString>, std::shared_ptr<const BackEndDocumentTypeResult>,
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
    co_return co_await uploadResumable(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::smartUpload(
    AutoUploadRequest request) {
    UploadJob job;
    job.onProgress = request.onProgress;
    try {
        job.directory = co_await getParentDirectoryForSmartUploadByPathComponents(
            request.smartPathComponents, request.onDirectoryCreated);
    } catch (const std::exception& error) {
        if (job.onProgress) job.onProgress(0, true, transferError(error));
        co_return std::nullopt;
    }
    job.name = request.filename;
    job.localPath = request.localPath;
    job.tags = request.tags;
    job.cancelToken = request.cancelToken;
    job.uploadBatchId = request.uploadBatchId;
    job.smart = true;
    job.smartRequest = std::move(request);
    co_return co_await uploadResumable(std::move(job));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) co_return co_await smartUpload(std::move(request));
    co_return co_await uploadIntoRequestedFolder(*this, std::move(request));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::uploadResumable(UploadJob job) {
    const auto report = [&job](double percentage, bool done,
                               std::optional<ActionException> error = std::nullopt) {
        if (job.onProgress) job.onProgress(percentage, done, error);
    };
    const auto cancelled = [&job] { return job.cancelToken && job.cancelToken->isCancelled(); };
    try {
        job.name = removeInvisibleCharsExceptSpace(job.name);
        // Without a folder the file goes to the root, whose same-name file is asked about too.
        FileManagerDirectory target;
        if (job.directory) {
            target = *job.directory;
        } else {
            target.id = QStringLiteral("root");
            target.name = info().lib.name;
            target.isRoot = true;
        }
        if (!job.skipExists) {
            const auto [skip, newName] =
                co_await handleFileExists(target, job.name, job.uploadBatchId, job.onProgress);
            if (skip) co_return std::nullopt;
            if (newName) job.name = *newName;
        }
        // A failed look-up raises: the upload must not make a second file of the name.
        const std::optional<FileManagerFile> existing =
            co_await checkIfFileWithNameExists(target.id, job.name);
        const QFileInfo local(job.localPath);
        if (!local.isFile() || !local.isReadable())
            throw std::runtime_error(
                QStringLiteral("Cannot read %1").arg(job.localPath).toStdString());
        const qint64 length = local.size();

        HttpRequest open;
        open.setHeader("Content-Type", "application/json;charset=UTF-8");
        if (existing) {
            // The existing file receives the content as a new version.
            open.method = "PATCH";
            open.url = api("/upload/drive/v3/files/" + QUrl::toPercentEncoding(existing->id) +
                           "?uploadType=resumable");
            open.body = "{}";
        } else {
            open.method = "POST";
            open.url = api("/upload/drive/v3/files?uploadType=resumable");
            open.body = driveNewUploadBody(target.id, job.name);
        }
        const HttpResponse opened = co_await send(std::move(open));
        const QByteArray location = driveHeaderOf(opened, "Location");
        if (location.isEmpty()) throw std::runtime_error("The upload answer names no address");
        const QUrl uploadUrl = QUrl::fromEncoded(location, QUrl::StrictMode);

        qint64 position = 0;
        int failures = 0;
        std::optional<HttpResponse> finished;
        // An empty file is one empty final request.
        bool sendEmpty = length == 0;
        while ((position < length || sendEmpty) && !finished) {
            if (cancelled()) {
                report(0, true, ActionException::canceled());
                co_return std::nullopt;
            }
            const qint64 chunk = std::min(kChunkSize, length - position);
            HttpRequest put;
            put.method = "PUT";
            put.url = uploadUrl;
            if (chunk > 0) {
                put.bodyStream = StreamedBody::fileRange(job.localPath, position, chunk);
                put.setHeader("Content-Range", "bytes " + QByteArray::number(position) + "-" +
                                                   QByteArray::number(position + chunk - 1) + "/" +
                                                   QByteArray::number(length));
            } else {
                put.setHeader("Content-Range", "bytes */0");
            }
            put.setHeader("Content-Length", QByteArray::number(chunk));
            put.cancelToken = job.cancelToken;
            put.stallTimeout = std::chrono::seconds(120);
            sendEmpty = false;
            std::optional<HttpResponse> answer;
            try {
                answer = co_await plain().send(std::move(put));
            } catch (const HttpTransportError& error) {
                logger().w(
                    QStringLiteral("Upload chunk failed: %1").arg(QString::fromUtf8(error.what())));
            }
            if (answer && (answer->status == 200 || answer->status == 201)) {
                finished = std::move(answer);
                break;
            }
            if (answer && answer->status == 308) {
                const std::optional<qint64> stored = driveStoredBytes(*answer);
                if (!stored || *stored > length)
                    throw std::runtime_error("The service names a range outside the file");
                failures = *stored > position ? 0 : failures + 1;
                // A service that keeps taking none of the chunk would hold the upload forever.
                if (failures > kChunkRetries)
                    throw std::runtime_error("The service takes no more of the file");
                position = *stored;
                report(double(position) / double(std::max<qint64>(length, 1)) * 100, false);
            } else if (answer && !driveRetryable(answer->status)) {
                report(double(position) / double(std::max<qint64>(length, 1)) * 100, true,
                       driveStatusError(*answer));
                co_return std::nullopt;
            } else {
                // A busy or failing service, or a broken connection: ask where the session
                // stands and go on from there, a few times at most.
                if (++failures > kChunkRetries)
                    throw std::runtime_error("The service keeps failing the upload");
                co_await delayOn(clock(), std::chrono::seconds(1 << std::min(failures - 1, 4)));
                HttpRequest query;
                query.method = "PUT";
                query.url = uploadUrl;
                query.setHeader("Content-Range", "bytes */" + QByteArray::number(length));
                query.setHeader("Content-Length", "0");
                query.cancelToken = job.cancelToken;
                query.stallTimeout = std::chrono::seconds(120);
                const HttpResponse status = co_await plain().send(std::move(query));
                if (status.status == 200 || status.status == 201) {
                    finished = status;
                    break;
                }
                if (status.status == 308) {
                    const std::optional<qint64> stored = driveStoredBytes(status);
                    if (!stored || *stored > length)
                        throw std::runtime_error("The service names a range outside the file");
                    position = *stored;
                    sendEmpty = length == 0;
                } else if (!driveRetryable(status.status)) {
                    report(double(position) / double(std::max<qint64>(length, 1)) * 100, true,
                           driveStatusError(status));
                    co_return std::nullopt;
                }
            }
        }
        if (!finished) throw std::runtime_error("The service took the file but did not finish");
        const QString id = driveTextOf(gdrive::objectOf(finished->body), "id");
        if (id.isEmpty()) throw std::runtime_error("The finished upload names no file");
        const FileManagerFile file = co_await completeUpload(job, co_await fetchFile(id));
        report(100, true);
        co_return file;
    } catch (const std::exception& error) {
        report(0, true, transferError(error));
    }
    co_return std::nullopt;
}

QCoro::Task<FileManagerFile> GoogleDriveRepository::completeUpload(const UploadJob& job,
                                                                   FileManagerFile file) {
    if (!services().uploadMetadata) co_return file;
    UploadedDocument document;
    document.documentId = file.id;
    document.fileName = job.name;
    document.documentLibraryId = info().lib.id;
    document.tenantId = tenantId();
    document.tags = job.tags;
    if (!job.smart) {
        co_await services().uploadMetadata->registerTags(document);
        co_return file;
    }
    const AutoUploadRequest& request = job.smartRequest;
    document.documentType = request.documentType;
    document.customFieldValues = request.customFieldValues;
    document.changedPredictions = request.changedPredictions;
    document.sourceFileName = QFileInfo(request.localPath).fileName();
    document.localPath = request.localPath;
    co_await services().uploadMetadata->setDocumentType(document);
    // Training runs on its own; the upload does not wait for it.
    [](IUploadMetadataBackend* backend, UploadedDocument d) -> QCoro::Task<void> {
        try {
            co_await backend->trainDocumentType(std::move(d));
        } catch (const std::exception& error) {
            logger().w(QStringLiteral("Training the document type failed: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
    }(services().uploadMetadata, document);
    co_return file;
}

QCoro::Task<QString> GoogleDriveRepository::downloadTo(
    QUrl url, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    HttpRequest request;
    request.url = std::move(url);
    // Written under a temporary name and renamed once complete: a failure leaves no part.
    request.saveTo = targetPath;
    request.cancelToken = std::move(cancelToken);
    if (onProgress)
        request.onDownloadProgress = [onProgress, targetPath](qint64 done, qint64 total) {
            if (total > 0)
                onProgress(double(done) / double(total) * 100, false, std::nullopt, targetPath);
        };
    try {
        const HttpResponse answer = co_await authorised().send(std::move(request));
        if (onProgress) {
            if (answer.status == 200)
                onProgress(100, true, std::nullopt, targetPath);
            else
                onProgress(0, true, driveStatusError(answer), targetPath);
        }
    } catch (const std::exception& error) {
        // A failed download is over too: the report says done.
        if (onProgress) onProgress(0, true, transferError(error), targetPath);
    }
    co_return targetPath;
}

QCoro::Task<QString> GoogleDriveRepository::downloadFile(
    FileManagerFile file, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_return co_await downloadTo(api(itemPath(file.id) + "?alt=media"), std::move(targetPath),
                                  std::move(onProgress), std::move(cancelToken));
}

QCoro::Task<void> GoogleDriveRepository::downloadRevision(
    FileHistory version, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_await downloadTo(api(itemPath(version.fileId) + "/revisions/" +
                            QUrl::toPercentEncoding(version.revisionId) + "?alt=media"),
                        std::move(targetPath), std::move(onProgress), std::move(cancelToken));
}

QCoro::Task<std::optional<QByteArray>> GoogleDriveRepository::downloadFileBytes(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    HttpRequest request;
    request.url = api(itemPath(file.id) + "?alt=media");
    request.stallTimeout = std::chrono::seconds(43200);
    request.cancelToken = std::move(cancelToken);
    if (onProgress)
        request.onDownloadProgress = [onProgress](qint64 done, qint64 total) {
            if (total <= 0) return;
            const double percentage = double(done) / double(total) * 100;
            onProgress(percentage, percentage >= 100, std::nullopt, std::nullopt);
        };
    HttpResponse answer = co_await send(std::move(request));
    co_return std::move(answer.body);
}

QCoro::Task<void> GoogleDriveRepository::downloadFileStream(FileManagerFile file,
                                                            StreamReceiver receiver) {
    HttpRequest request;
    request.url = api(itemPath(file.id) + "?alt=media");
    request.stallTimeout = std::chrono::seconds(43200);
    qint64 sum = 0;
    const qint64 known = file.size;
    request.onPiece = [&](const QByteArray& piece, qint64 announced) {
        const qint64 total = announced > 0 ? announced : known;
        sum += piece.size();
        if (receiver && total > 0)
            receiver(double(sum) / double(total) * 100, sum == total, total, piece.size(), piece);
    };
    co_await send(std::move(request));
}

QCoro::Task<void> GoogleDriveRepository::openFile(
    FileManagerFile file, DownloadProgress onProgress,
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

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId, QString) {
    const HttpResponse answer =
        co_await sendJson("POST", api(itemPath(file.id) + "/copy"), driveCopyBody(targetFolderId));
    const QString id = driveTextOf(gdrive::objectOf(answer.body), "id");
    if (id.isEmpty()) throw std::runtime_error("The copy answer names no file");
    if (!target) co_return std::nullopt;
    co_return co_await target->getFileById(id);
}

QCoro::Task<QString> GoogleDriveRepository::webViewLinkOf(QString itemId) {
    const HttpResponse answer = co_await get(api(itemPath(itemId) + "?fields=webViewLink"));
    const QString link = driveTextOf(gdrive::objectOf(answer.body), "webViewLink");
    if (link.isEmpty()) throw std::runtime_error("The item has no web address");
    co_return link;
}

QCoro::Task<QString> GoogleDriveRepository::createShareableLink(QString itemId) {
    co_await sendJson("POST", api(itemPath(itemId) + "/permissions"), driveAnyoneReaderBody());
    co_return co_await webViewLinkOf(itemId);
}

QCoro::Task<QString> GoogleDriveRepository::createCustomSharableLink(
    QString itemId, std::optional<QString> expiry, std::optional<QString>,
    AccessibilityOption accessibility, RoleOption role, QStringList emails, bool) {
    const std::vector<json> grants =
        driveLinkPermissions(expiry, accessibility, role, emails, userLogin_);
    for (const json& grant : grants)
        co_await sendJson("POST", api(itemPath(itemId) + "/permissions"), gdrive::jsonBody(grant));
    co_return co_await webViewLinkOf(itemId);
}

QCoro::Task<std::vector<ShareableLink>> GoogleDriveRepository::getAllShareableLinks(QString itemId,
                                                                                    bool) {
    HttpRequest request;
    request.url = api(itemPath(itemId) + "?fields=webViewLink");
    const HttpResponse answer = co_await authorised().send(std::move(request));
    // A refused listing is an error, not an item without links or people.
    if (answer.status != 200) throw HttpStatusError(answer);
    std::vector<ShareableLink> links;
    ShareableLink link;
    link.id = QStringLiteral("id");
    link.url = driveTextOf(gdrive::objectOf(answer.body), "webViewLink");
    links.push_back(std::move(link));
    co_return links;
}

QCoro::Task<std::optional<std::vector<Permission>>> GoogleDriveRepository::listPermissions(
    QString itemId) {
    HttpRequest request;
    request.url = api(itemPath(itemId) + "/permissions?fields=" + kDrivePermissionFields);
    const HttpResponse answer = co_await authorised().send(std::move(request));
    // A refused listing is an error, not an item without links or people.
    if (answer.status != 200) throw HttpStatusError(answer);
    co_return gdrive::permissions(gdrive::objectOf(answer.body));
}

QCoro::Task<std::vector<FileHistory>> GoogleDriveRepository::loadHistory(QString fileId) {
    const HttpResponse answer =
        co_await get(api(itemPath(fileId) + "/revisions?fields=revisions(*)"));
    co_return gdrive::history(gdrive::objectOf(answer.body), fileId);
}

QCoro::Task<std::optional<PreviewImage>> GoogleDriveRepository::loadPreviewImage(QString fileId) {
    const HttpResponse answer = co_await get(api(itemPath(fileId) + "?fields=thumbnailLink"));
    PreviewImage preview;
    const QString link = driveTextOf(gdrive::objectOf(answer.body), "thumbnailLink");
    if (!link.isEmpty()) preview.url = link;
    co_return preview;
}

QCoro::Task<std::optional<QString>> GoogleDriveRepository::loadPreviewUri(QString fileId) {
    const FileManagerFile file = co_await fetchFile(std::move(fileId));
    co_return file.webViewLink;
}

QCoro::Task<void> GoogleDriveRepository::openFileInBrowser(AnyItem item) {
    const QString id = std::visit([](const auto& i) { return i.id; }, item);
    const std::optional<QString> address = co_await loadPreviewUri(id);
    if (!address) co_return;
    const QUrl url(*address, QUrl::StrictMode);
    // Only web addresses: a server-given address never starts a program.
    if (url.scheme() != QLatin1String("https")) {
        logger().w(QStringLiteral("Not opened, not an https address: %1")
                       .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        co_return;
    }
    opener().openWebAddress(url);
}

}  // namespace corvanta
