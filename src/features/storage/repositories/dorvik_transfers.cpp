// The individual-storage service: uploads (new file or revision, smart upload), downloads,
// opening and copying.
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/cancel_token.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"

namespace corvanta {
namespace {

// A multipart body of one file part, read from the file as it is sent. It can go back to its
// start, so a request repeated after a refused token sends the whole file again.
class MultipartFileDevice : public QIODevice {
public:
    MultipartFileDevice(QByteArray head, const QString& path, QByteArray tail)
        : head_(std::move(head)), file_(path), tail_(std::move(tail)) {}

    bool openBody() {
        if (!file_.open(QIODevice::ReadOnly)) return false;
        fileSize_ = file_.size();
        return open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return head_.size() + fileSize_ + tail_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 at = pos();
        qint64 written = 0;
        while (written < maxSize && at < size()) {
            qint64 n = 0;
            if (at < head_.size()) {
                n = std::min(maxSize - written, head_.size() - at);
                memcpy(data + written, head_.constData() + at, size_t(n));
            } else if (at < head_.size() + fileSize_) {
                if (!file_.seek(at - head_.size())) return -1;
                n = file_.read(data + written,
                               std::min(maxSize - written, head_.size() + fileSize_ - at));
                if (n <= 0) return -1;
            } else {
                const qint64 t = at - head_.size() - fileSize_;
                n = std::min(maxSize - written, tail_.size() - t);
                memcpy(data + written, tail_.constData() + t, size_t(n));
            }
            written += n;
            at += n;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    QFile file_;
    QByteArray tail_;
    qint64 fileSize_ = 0;
};

// A file name inside a quoted header parameter: quotes and line breaks escaped.
QByteArray quotedName(const QString& name) {
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

QString cleanUploadName(QString name) {
    return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

json guidBody(const QString& guid) {
    return json{{"guid", guid.toStdString()}};
}

// The temporary copy goes when the copy is done, whatever happened.
struct TemporaryCopy {
    QString path;
    ~TemporaryCopy() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory, QStringList,
    UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString>,
    std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString> uploadBatchId,
    bool skipExists) {
    std::optional<QString> parentId;
    if (directory) parentId = directory->id;
    co_return co_await uploadLocalFileByParentId(
        std::move(name), std::move(localPath), parentId, std::move(onProgress),
        std::move(directory), std::move(uploadBatchId), skipExists, std::move(cancelToken));
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::uploadLocalFileByParentId(
    QString name, QString localPath, std::optional<QString> parentId, UploadProgress onProgress,
    std::optional<FileManagerDirectory> directory, std::optional<QString> uploadBatchId,
    bool skipExists, std::shared_ptr<CorvantaCancelToken> cancelToken) {
    try {
        QString uploadName = cleanUploadName(name);
        if (!skipExists) {
            const auto conflict =
                co_await handleFileExists(directory, uploadName, uploadBatchId, onProgress);
            const bool skip = conflict.first;
            const auto& newName = conflict.second;
            if (skip) co_return std::nullopt;
            if (newName) uploadName = *newName;
        }
        const auto existing = co_await checkIfFileWithNameExists(parentId, uploadName);
        const QString target =
            existing ? QStringLiteral("/api/DMS/EditFileV2/") + existing->id
                     : QStringLiteral("/api/DMS/UploadNewV2/") + parentId.value_or(info().lib.id);
        co_return co_await sendUpload(target, uploadName, localPath, onProgress,
                                      std::move(cancelToken));
    } catch (const std::exception& error) {
        if (onProgress) onProgress(100, true, transferError(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::sendUpload(
    QString target, QString uploadName, QString localPath, UploadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancel) {
    // Ids go into the address as one encoded path segment each.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QUrl url = QUrl::fromEncoded((dmsBaseUrl() + target.left(slash + 1)).toUtf8() +
                                           QUrl::toPercentEncoding(target.mid(slash + 1)),
                                       QUrl::StrictMode);
    QString partName = uploadName;
    partName.replace(QLatin1Char('\\'), QLatin1Char('-'));
    const QByteArray boundary = "corvanta-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QByteArray head =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"FileData\"; filename=\"" +
        quotedName(partName) + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(partName) +
        "\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    auto device = std::make_shared<MultipartFileDevice>(head, localPath, tail);
    if (!device->openBody())
        throw HttpFileError("The file " + localPath.toStdString() + " cannot be read");
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.bodyStream = std::make_shared<StreamedBody>(device);
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.timeout = std::chrono::seconds(86400);
    request.stallTimeout = kUploadStall;
    request.cancelToken = std::move(cancel);
    if (onProgress)
        request.onUploadProgress = [onProgress](qint64 sent, qint64 total) {
            if (total > 0 && sent < total)
                onProgress(double(sent) * 100 / double(total), false, {});
        };
    const HttpResponse answer = co_await authorised().send(std::move(request));
    if (answer.status != 200) {
        if (onProgress)
            onProgress(
                100, true,
                ActionException::fromStatusCode(answer.status, QString::fromUtf8(answer.body)));
        co_return std::nullopt;
    }
    auto parsed = parseJson(answer.body.toStdString());
    if (!parsed) throw DorvikAnswerError("The upload's answer is not JSON");
    FileManagerFile file = dorvik::fileOf(*parsed);
    if (onProgress) onProgress(100, true, std::nullopt);
    co_return file;
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    if (request.documentType) co_return co_await smartUpload(std::move(request));
    std::optional<FileManagerDirectory> folder = request.directory;
    try {
        if (!folder && request.smartPathComponents && !request.smartPathComponents->isEmpty())
            folder = co_await getParentDirectoryForSmartUploadByPathComponents(
                request.smartPathComponents, request.onDirectoryCreated);
    } catch (const std::exception& error) {
        if (request.onProgress) request.onProgress(100, true, transferError(error));
        co_return std::nullopt;
    }
    co_return co_await uploadLocalFile(
        request.filename, request.localPath, folder, request.tags, request.onProgress,
        request.cancelToken, request.customFieldValues, nullptr, request.uploadBatchId, false);
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::smartUpload(
    AutoUploadRequest request) {
    const UploadProgress onProgress = request.onProgress;
    std::optional<FileManagerFile> file;
    QString uploadName;
    try {
        const auto folder = co_await getParentDirectoryForSmartUploadByPathComponents(
            request.smartPathComponents, request.onDirectoryCreated);
        uploadName = removeInvisibleCharsExceptSpace(cleanUploadName(request.filename));
        const auto conflict =
            co_await handleFileExists(folder, uploadName, request.uploadBatchId, onProgress);
        const bool skip = conflict.first;
        const auto& newName = conflict.second;
        if (skip) co_return std::nullopt;
        if (newName) uploadName = *newName;
        std::optional<QString> parentId;
        if (folder) parentId = folder->id;
        const auto existing = co_await checkIfFileWithNameExists(parentId, uploadName);
        const QString target =
            existing ? QStringLiteral("/api/DMS/EditFileV2/") + existing->id
                     : QStringLiteral("/api/DMS/UploadNewV2/") + parentId.value_or(info().lib.id);
        // The done report waits until the metadata is written.
        bool failed = false;
        file = co_await sendUpload(
            target, uploadName, request.localPath,
            [onProgress, &failed](double p, bool done, const std::optional<ActionException>& e) {
                if (done && !e) return;
                if (done) failed = true;
                if (onProgress) onProgress(p, done, e);
            },
            request.cancelToken);
        if (!file || failed) co_return std::nullopt;
    } catch (const std::exception& error) {
        if (onProgress) onProgress(100, true, transferError(error));
        co_return std::nullopt;
    }
    if (services().uploadMetadata) {
        UploadedDocument document;
        document.documentId = file->id;
        document.fileName = uploadName;
        document.documentLibraryId = info().lib.id;
        document.tenantId = tenantId();
        document.tags = request.tags;
        document.documentType = request.documentType;
        document.customFieldValues = request.customFieldValues;
        document.changedPredictions = request.changedPredictions;
        document.sourceFileName = QFileInfo(request.localPath).fileName();
        document.localPath = request.localPath;
        try {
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
        } catch (const std::exception& error) {
            // The file is in the library; the metadata failure is reported before the success.
            if (onProgress) onProgress(100, true, transferError(error));
        }
    }
    if (onProgress) onProgress(100, true, std::nullopt);
    co_return file;
}

QCoro::Task<QString> DorvikRepository::downloadRevisionTo(
    QString guid, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    try {
        const auto item = co_await getFileById(guid);
        // Without a known size the share stays 0 until the download is done.
        const qint64 size = item ? item->size : -1;
        HttpRequest request;
        request.method = "POST";
        request.url = address(QStringLiteral("/api/DMS/DownloadRevision"));
        request.body = QByteArray::fromStdString(guidBody(guid).dump());
        request.setHeader("Content-Type", "application/json");
        request.saveTo = targetPath;
        request.stallTimeout = std::chrono::seconds(43200);
        request.cancelToken = std::move(cancelToken);
        if (onProgress)
            request.onDownloadProgress = [onProgress, size, targetPath](qint64 received, qint64) {
                const double share = size > 0 ? std::min(100.0, double(received) * 100 / size) : 0;
                onProgress(share, false, std::nullopt, targetPath);
            };
        const HttpResponse answer = co_await sendRequest(std::move(request), {});
        if (onProgress) {
            if (answer.status == 200)
                onProgress(100, true, std::nullopt, targetPath);
            else
                onProgress(0, true, ActionException::fromStatusCode(answer.status, QString()),
                           targetPath);
        }
    } catch (const std::exception& error) {
        if (onProgress) onProgress(0, true, transferError(error), targetPath);
    }
    co_return targetPath;
}

QCoro::Task<QString> DorvikRepository::downloadFile(
    FileManagerFile file, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_return co_await downloadRevisionTo(file.id, std::move(targetPath), std::move(onProgress),
                                          std::move(cancelToken));
}

QCoro::Task<void> DorvikRepository::downloadRevision(
    FileHistory version, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    co_await downloadRevisionTo(version.revisionId, std::move(targetPath), std::move(onProgress),
                                std::move(cancelToken));
}

QCoro::Task<std::optional<QByteArray>> DorvikRepository::downloadFileBytes(
    FileManagerFile file, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken) {
    HttpRequest request;
    request.method = "POST";
    request.url = address(QStringLiteral("/api/DMS/DownloadRevision"));
    request.body = QByteArray::fromStdString(guidBody(file.id).dump());
    request.setHeader("Content-Type", "application/json");
    request.stallTimeout = std::chrono::seconds(43200);
    request.cancelToken = std::move(cancelToken);
    if (onProgress)
        request.onDownloadProgress = [onProgress](qint64 done, qint64 total) {
            if (total <= 0) return;
            const double percentage = double(done) * 100 / double(total);
            onProgress(percentage, percentage >= 100, std::nullopt, std::nullopt);
        };
    HttpResponse answer = co_await sendRequest(std::move(request), {});
    co_return std::move(answer.body);
}

QCoro::Task<void> DorvikRepository::downloadFileStream(FileManagerFile file,
                                                       StreamReceiver receiver) {
    HttpRequest request;
    request.method = "POST";
    request.url = address(QStringLiteral("/api/DMS/DownloadRevision"));
    request.body = QByteArray::fromStdString(guidBody(file.id).dump());
    request.setHeader("Content-Type", "application/json");
    request.stallTimeout = std::chrono::seconds(43200);
    qint64 sum = 0;
    const qint64 size = file.size;
    request.onPiece = [&](const QByteArray& piece, qint64) {
        if (piece.isEmpty()) return;
        sum += piece.size();
        if (receiver)
            receiver(size > 0 ? double(sum) * 100 / double(size) : 0, sum == size, size,
                     piece.size(), piece);
    };
    co_await sendRequest(std::move(request), {});
}

QCoro::Task<void> DorvikRepository::openFile(FileManagerFile file, DownloadProgress onProgress,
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

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId, QString) {
    auto* dorvikTarget = dynamic_cast<DorvikRepository*>(target);
    if (!dorvikTarget) throw std::invalid_argument("The target is not an individual storage");
    std::optional<ActionException> failure;
    const CorvantaLocalFile local = co_await downloadFileTemp(
        file,
        [&failure](double, bool, const std::optional<ActionException>& error,
                   const std::optional<QString>&) {
            if (error) failure = error;
        },
        nullptr);
    TemporaryCopy copy{local.path};
    if (failure || local.path.isEmpty()) co_return std::nullopt;
    co_return co_await dorvikTarget->uploadLocalFileByParentId(
        file.name, local.path, targetFolderId, [](double, bool, const auto&) {}, std::nullopt,
        std::nullopt, false);
}

}  // namespace corvanta
