// The individual-storage service: uploads (new file or revision, smart upload), downloads,
// opening and copying.
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/storage/transfer_engine/upload_session.h"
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
    // The file is only named here. openBody() has to run before the first read: until then the
    // file is closed, fileSize_ is 0 and size() counts just head and tail.
    MultipartFileDevice(QByteArray head, const QString& path, QByteArray tail)
        : head_(std::move(head)), file_(path), tail_(std::move(tail)) {}

    bool openBody() {
        // The file is opened before the device itself, so a file that cannot be opened gives false
        // and leaves the device closed. Its size is taken once, because size() and the section
        // borders in readData() must not shift during a request.
        if (!file_.open(QIODevice::ReadOnly)) return false;
        fileSize_ = file_.size();
        return open(QIODevice::ReadOnly);
    }
    // Random access is what allows a second sending: QIODevice::seek() moves pos(), and readData()
    // works out everything else from that position, so no seek override is needed.
    bool isSequential() const override { return false; }
    qint64 size() const override { return head_.size() + fileSize_ + tail_.size(); }

protected:
    // Maps the position onto head, file and tail, looping so that one call can cross a border.
    // With a head of 100 bytes, a file of 1000 and a tail of 20, position 99 is the last head
    // byte, 100 is file offset 0, 1100 is tail offset 0 and 1120 is the end, where the result is
    // 0.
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
                // Getting nothing here means the file is now shorter than fileSize_ or cannot be
                // read. The whole read fails, since size() has already promised the old length.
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
    // An unescaped quote would end the parameter early, and a line break would start a new header
    // line. The name a"b becomes a%22b.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// The service files a name's separators as "-".
QString cleanUploadName(QString name) {
    return name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
}

json guidBody(const QString& guid) {
    return json{{"guid", guid.toStdString()}};
}

// The temporary copy goes when the copy is done, whatever happened.
struct TemporaryCopy {
    QString path;
    // Runs on a normal return and on an exception alike. Keep one instance per file: a copy of
    // this struct would remove the file at its own end, too early for the other.
    ~TemporaryCopy() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

QString DorvikRepository::storedFileName(const QString& name) const {
    return removeInvisibleCharsExceptSpace(cleanUploadName(name));
}

QString DorvikRepository::storedFolderName(const QString& name) const {
    return storedFileName(name);
}

// Dorvik uploads: the whole file in one multipart request, to a new file or as a revision of
// the file of that name; the answer is the stored file.
class DorvikUploadService : public UploadService {
public:
    DorvikUploadService(DorvikRepository& repository, std::optional<QString> parentId)
        : repository_(repository), parentId_(std::move(parentId)) {}

    QCoro::Task<bool> prepare(UploadJob& job) override {
        job.name = job.smart ? repository_.storedFileName(job.name) : cleanUploadName(job.name);
        if (!job.skipExists) {
            // This step can end the upload (first is set) or hand back another name (second). It
            // has to come before the lookup below, which must see the final name.
            const auto conflict = co_await repository_.handleFileExists(
                job.directory, job.name, job.uploadBatchId, job.onProgress, &job.nameHold);
            if (conflict.first) co_return false;
            if (conflict.second) job.name = *conflict.second;
        }
        // The lookup picks the address: a file of that name gets a revision under its id,
        // otherwise a new file is made in parentId_, or in the library itself without a parent.
        // With skipExists this is the only name check here, so an existing file gets a revision.
        const auto existing = co_await repository_.checkIfFileWithNameExists(parentId_, job.name);
        const QString target = existing ? QStringLiteral("/api/DMS/EditFileV2/") + existing->id
                                        : QStringLiteral("/api/DMS/UploadNewV2/") +
                                              parentId_.value_or(repository_.info().lib.id);
        // Ids go into the address as one encoded path segment each.
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        // Only the part after the last slash is percent-encoded: the id "a b" ends the address as
        // "a%20b", while the fixed route keeps its slashes.
        url_ = QUrl::fromEncoded((repository_.dmsBaseUrl() + target.left(slash + 1)).toUtf8() +
                                     QUrl::toPercentEncoding(target.mid(slash + 1)),
                                 QUrl::StrictMode);
        co_return true;
    }
    // The chunk is as long as the file, so the upload is one chunk and open() has nothing to set
    // up.
    qint64 chunkSize(qint64 length) const override { return length; }
    // Plain uploads record nothing with the backend; smart ones their type and fields.
    bool recordsPlainUploads() const override { return false; }
    QCoro::Task<void> open(const UploadJob&, qint64) override { co_return; }
    HttpRequest chunkRequest(const UploadJob& job, const UploadChunk&) override {
        QString partName = job.name;
        partName.replace(QLatin1Char('\\'), QLatin1Char('-'));
        const QByteArray boundary =
            "corvanta-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // The name goes in twice: filename with the escapes of quotedName(), and filename* as
        // percent-encoded UTF-8 for receivers that know the extended form. The empty line after
        // Content-Type parts the headers from the file's bytes.
        const QByteArray head =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"FileData\"; filename=\"" +
            quotedName(partName) + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(partName) +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";
        const QByteArray tail = "\r\n--" + boundary + "--\r\n";
        auto device = std::make_shared<MultipartFileDevice>(head, job.localPath, tail);
        if (!device->openBody())
            throw HttpFileError("The file " + job.localPath.toStdString() + " cannot be read");
        HttpRequest request;
        request.method = "POST";
        request.url = url_;
        request.bodyStream = std::make_shared<StreamedBody>(device);
        request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        // One request carries the whole file, so its total limit is a full day (86400 s);
        // stallTimeout is a separate limit.
        request.timeout = std::chrono::seconds(86400);
        request.stallTimeout = DorvikRepository::kUploadStall;
        return request;
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        co_return co_await repository_.authorised().send(std::move(request));
    }
    UploadAnswer read(const HttpResponse& answer, const UploadChunk&) override {
        // Only 200 counts as stored. Any other status, other 2xx codes included, becomes an
        // ActionException made from the status and the body.
        if (answer.status == 200) return UploadAnswer::stored();
        return UploadAnswer::failed(
            ActionException::fromStatusCode(answer.status, QString::fromUtf8(answer.body)));
    }
    QCoro::Task<FileManagerFile> confirm(const UploadJob&, const HttpResponse& last) override {
        const auto parsed = parseJson(last.body.toStdString());
        if (!parsed) throw DorvikAnswerError("The upload's answer is not JSON");
        co_return dorvik::fileOf(*parsed);
    }

private:
    DorvikRepository& repository_;
    std::optional<QString> parentId_;
    QUrl url_;
};

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory, QStringList,
    UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken, QMap<int, QString>,
    std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString> uploadBatchId,
    bool skipExists) {
    std::optional<QString> parentId;
    // Read before directory is moved into the call below.
    if (directory) parentId = directory->id;
    co_return co_await uploadLocalFileByParentId(
        std::move(name), std::move(localPath), parentId, std::move(onProgress),
        std::move(directory), std::move(uploadBatchId), skipExists, std::move(cancelToken));
}

std::unique_ptr<UploadService> DorvikRepository::uploadService(const UploadJob& job) {
    std::optional<QString> parentId;
    if (job.directory) parentId = job.directory->id;
    return std::make_unique<DorvikUploadService>(*this, std::move(parentId));
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::uploadLocalFileByParentId(
    QString name, QString localPath, std::optional<QString> parentId, UploadProgress onProgress,
    std::optional<FileManagerDirectory> directory, std::optional<QString> uploadBatchId,
    bool skipExists, std::shared_ptr<CorvantaCancelToken> cancelToken) {
    UploadJob job = UploadJob::plain(std::move(name), std::move(localPath), std::move(directory),
                                     QStringList(), std::move(onProgress), std::move(cancelToken),
                                     std::move(uploadBatchId), skipExists);
    // The service lives in this coroutine's frame, so the reference given to upload() holds until
    // the awaited upload has ended.
    DorvikUploadService service(*this, std::move(parentId));
    co_return co_await upload(service, std::move(job));
}

DownloadCall DorvikRepository::revisionCall(QString guid, bool withSize) {
    DownloadCall call;
    // This lambda is a coroutine that reads this and guid from the lambda object, so the
    // DownloadCall has to outlive the task it returns.
    call.request = [this, guid, withSize](qint64* knownSize) -> QCoro::Task<HttpRequest> {
        if (withSize) {
            // The share comes from the file's size; without one it stays 0 until the end.
            const auto item = co_await getFileById(guid);
            *knownSize = item && item->size > 0 ? item->size : -1;
        }
        HttpRequest request;
        request.method = "POST";
        request.url = address(QStringLiteral("/api/DMS/DownloadRevision"));
        request.body = QByteArray::fromStdString(guidBody(guid).dump());
        request.setHeader("Content-Type", "application/json");
        co_return request;
    };
    call.send = [this](HttpRequest r) { return sendRequest(std::move(r), {}); };
    call.refusal = [](const HttpResponse& answer) {
        return ActionException::fromStatusCode(answer.status, QString());
    };
    return call;
}

DownloadCall DorvikRepository::contentCall(const FileManagerFile& file, bool toDisk) {
    // Only a download to disk asks for the size, which costs an extra lookup before the download
    // itself.
    return revisionCall(file.id, toDisk);
}

DownloadCall DorvikRepository::versionCall(const FileHistory& version) {
    return revisionCall(version.revisionId, true);
}

QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId, QString) {
    // The upload half needs methods of DorvikRepository, so another kind of target is refused
    // before anything is downloaded.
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
    // Set up before the failure check, so a partly written file is removed too. It stays alive
    // until the awaited upload is over, which reads the file from this path.
    TemporaryCopy copy{local.path};
    if (failure || local.path.isEmpty()) co_return std::nullopt;
    co_return co_await dorvikTarget->uploadLocalFileByParentId(
        file.name, local.path, targetFolderId, [](double, bool, const auto&) {}, std::nullopt,
        std::nullopt, false);
}

}  // namespace corvanta
