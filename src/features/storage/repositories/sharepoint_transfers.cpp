// Microsoft Graph: upload sessions, downloads, opening, copies and moves.
#include <QDebug>
#include <QFileInfo>

#include "features/storage/repositories/sharepoint_mapping.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/storage/transfer_engine/upload_session.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// 320 * 1024 bytes. Graph wants chunks to be a multiple of this, apart from the last one;
// chunkSize rounds down to it.
constexpr qint64 kChunkUnit = 327680;

// Gives an empty text when the body holds no message; the ActionException is then built from the
// status and that empty text.
QString messageOf(const HttpResponse& answer) {
    return graph::errorMessage(answer.body).value_or(QString());
}

// The texts of upload session and copy monitor answers.
struct SharepointTransfersAnswer {
    // Kept as raw json values so that firstExpectedRange can check that the first one is a string
    // before reading it.
    std::optional<std::vector<json>> ranges;
    QString text;
    // Optional, because a monitor answer may lack it; waitForCopy then treats the copy as still
    // running.
    std::optional<QString> status;
};
constexpr auto kSharepointTransfersRangeFields = fields::table(
    "GraphUploadStatus",
    fields::field("nextExpectedRanges", &SharepointTransfersAnswer::ranges, fields::optional));
constexpr auto kSharepointTransfersSessionFields = fields::table(
    "GraphUploadSession", fields::field("uploadUrl", &SharepointTransfersAnswer::text));
constexpr auto kSharepointTransfersMonitorFields =
    fields::table("GraphCopyMonitor",
                  fields::field("status", &SharepointTransfersAnswer::status, fields::optional));
constexpr auto kSharepointTransfersCopiedFields =
    fields::table("GraphCopied", fields::field("resourceId", &SharepointTransfersAnswer::text));

// Where the service expects the next chunk: the start of the first range and, when the range
// names it, its end.
struct ExpectedRange {
    qint64 start = 0;
    // Inclusive, as the service writes it; read() adds one to get the exclusive end.
    std::optional<qint64> end;
};
// Reads "327680-" as start 327680 without an end, and "327680-655359" as start 327680 with end
// 655359. A missing, empty or unreadable list gives nothing, and read() then assumes that the
// whole chunk was kept.
std::optional<ExpectedRange> firstExpectedRange(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto ranges =
        fields::read<SharepointTransfersAnswer>(kSharepointTransfersRangeFields, answer).ranges;
    if (!ranges || ranges->empty() || !ranges->front().is_string()) return std::nullopt;
    const QStringList parts = ranges->front().get<QString>().split(QLatin1Char('-'));
    bool ok = false;
    ExpectedRange range;
    range.start = parts.value(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        const qint64 end = parts[1].toLongLong(&ok);
        // An unreadable end is dropped while the start still counts, since the start alone is
        // enough to go on.
        if (ok) range.end = end;
    }
    return range;
}

QString monitorStatusMessage(const json& answer) {
    return graph::errorMessage(answer).value_or(
        QStringLiteral("The service could not copy the item"));
}

// Statuses taken as answers (GCC 12 mishandles braced lists inside coroutines).
const QList<int> kCreatedOrReplaced{200, 201};
// 423 means locked. It is let through so that moveItem can throw with the body the service sent.
const QList<int> kMovedOrLocked{200, 423};

QByteArray moveBody(const QString& targetParentId) {
    return QByteArray::fromStdString(json{{"parentReference", {{"id", targetParentId}}}}.dump());
}

// targetDriveId goes into the body only when withDrive is set; otherwise it is ignored and the
// parent is named by its id alone.
QByteArray copyBody(const QString& targetParentId, bool withDrive, const QString& targetDriveId) {
    json parent = {{"id", targetParentId}};
    if (withDrive) parent["driveId"] = targetDriveId;
    return QByteArray::fromStdString(
        json{{"parentReference", parent}, {"@microsoft.graph.conflictBehavior", "replace"}}.dump());
}

}  // namespace

// Graph upload sessions: chunks at a multiple of 320 KiB, each answered with the ranges the
// service still expects; an empty file is one content request.
class SharePointUploadService : public UploadService {
public:
    // Only a reference is kept, so the repository must outlive the service. An instance carries
    // the state of one upload: prepare sets target_, open sets empty_ and uploadUrl_, and
    // chunkRequest and send read them, so the calls must come in that order.
    explicit SharePointUploadService(SharePointRepository& repository, bool smart)
        : repository_(repository), smart_(smart) {}

    // Settles folder and name before anything is sent; false means the upload is to be skipped.
    // The order matters: the name is cleaned first, so that the check for an existing file looks
    // for the name that will be stored, and target_ is built last, from the final name.
    QCoro::Task<bool> prepare(UploadJob& job) override {
        if (job.smart) {
            // A document type without a path template files into the library's top folder.
            if (!job.directory) job.directory = repository_.topFolder();
            job.name = repository_.storedFileName(job.name);
        }
        // skipExists spares only a plain upload the check; a smart upload makes it regardless.
        if (!job.skipExists || job.smart) {
            const auto [skip, newName] = co_await repository_.handleFileExists(
                job.directory, job.name, job.uploadBatchId, job.onProgress, &job.nameHold);
            if (skip) co_return false;
            if (newName) job.name = *newName;
        }
        // A smart upload has received the top folder by now if it had none; a plain one can still
        // arrive here without a folder.
        if (!job.directory) throw std::runtime_error("No target folder for the upload");
        const QString segment = job.directory->isRoot ? QStringLiteral("root") : job.directory->id;
        // Graph addresses an item by its path between two colons: "a b.pdf" gives the folder's
        // path followed by ":/a%20b.pdf:". The closing colon lets "/createUploadSession" or
        // "/content" follow.
        target_ = repository_.itemPath(segment) + ":/" + QUrl::toPercentEncoding(job.name) + ":";
        co_return true;
    }
    qint64 chunkSize(qint64 length) const override {
        return SharePointRepository::chunkSize(length);
    }
    QCoro::Task<void> open(const UploadJob&, qint64 length) override {
        // Must be set before the early return, because chunkRequest, send and confirm branch on
        // it.
        empty_ = length == 0;
        if (empty_) co_return;
        HttpRequest session;
        session.method = "POST";
        session.url = repository_.api(target_ + "/createUploadSession");
        // Only a plain upload sets the content type and the longer stall limit; a smart one sends
        // the request with its defaults.
        if (!smart_) {
            session.setHeader("Content-Type", "application/json");
            session.stallTimeout = std::chrono::seconds(300);
        }
        const HttpResponse opened = co_await repository_.send(std::move(session));
        const auto body = parseJson(opened.body.toStdString());
        if (!body || !body->is_object())
            throw GraphAnswerError("The upload session answer is not a JSON object");
        // The session has its own address, which the chunks go to instead of target_.
        uploadUrl_ = QUrl(
            fields::read<SharepointTransfersAnswer>(kSharepointTransfersSessionFields, *body).text,
            QUrl::StrictMode);
    }
    HttpRequest chunkRequest(const UploadJob& job, const UploadChunk& chunk) override {
        HttpRequest put;
        put.method = "PUT";
        if (empty_) {
            // An upload session takes no empty chunk.
            put.url = repository_.api(target_ + "/content");
            put.setHeader("Content-Type", "application/octet-stream");
            return put;
        }
        put.url = uploadUrl_;
        put.bodyStream = StreamedBody::fileRange(job.localPath, chunk.offset, chunk.length);
        put.setHeader("Content-Length", QByteArray::number(chunk.length));
        // The range's end is inclusive, hence the minus one: offset 327680 and length 327680 of
        // 1000000 bytes give "bytes 327680-655359/1000000". An empty file would give the end -1,
        // another reason why it leaves the method above.
        put.setHeader("Content-Range", "bytes " + QByteArray::number(chunk.offset) + "-" +
                                           QByteArray::number(chunk.offset + chunk.length - 1) +
                                           "/" + QByteArray::number(chunk.total));
        put.stallTimeout = std::chrono::seconds(300);
        return put;
    }
    // The session address carries its own authorization, so chunks go through the plain client
    // without the connection's token. The empty file is an ordinary Graph request and needs the
    // repository's send.
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        if (empty_) co_return co_await repository_.send(std::move(request), kCreatedOrReplaced);
        co_return co_await repository_.plain().send(std::move(request));
    }
    // 200 or 201 means the file is complete, 202 that more is expected, and any other status fails
    // the upload with the service's message.
    UploadAnswer read(const HttpResponse& answer, const UploadChunk& chunk) override {
        if (answer.status == 200 || answer.status == 201) return UploadAnswer::stored();
        if (answer.status != 202)
            return UploadAnswer::failed(
                ActionException::fromStatusCode(answer.status, messageOf(answer)));
        // Go on where the service says it stands: it may have kept only part of a chunk.
        const auto body = parseJson(answer.body.toStdString());
        const std::optional<ExpectedRange> range = body ? firstExpectedRange(*body) : std::nullopt;
        if (!range) return UploadAnswer::progress(chunk.offset + chunk.length);
        // The inclusive end becomes an exclusive one. If bytes 0 to 655359 were sent and the
        // answer expects "327680-655359", the upload goes on at 327680 and up to 655360.
        return UploadAnswer::progress(
            range->start, range->end ? std::optional<qint64>(*range->end + 1) : std::nullopt);
    }
    // A broken chunk may have been kept in part, and the session cannot be asked how much.
    bool resumesAfterDrop() const override { return false; }
    // The answer that completes the upload already describes the stored file, so no further
    // request is needed to look it up.
    QCoro::Task<FileManagerFile> confirm(const UploadJob&, const HttpResponse& last) override {
        const auto body = parseJson(last.body.toStdString());
        if (!body || !body->is_object())
            throw GraphAnswerError(empty_ ? "The answer to the empty file is not a JSON object"
                                          : "The upload's last answer is not a JSON object");
        co_return graph::file(*body);
    }

private:
    SharePointRepository& repository_;
    bool smart_;
    // A path relative to the service, not a full address; api() turns it into one.
    QByteArray target_;
    QUrl uploadUrl_;
    bool empty_ = false;
};

// Smart upload plans with this name and prepare applies it again, so cleaning a cleaned name must
// change nothing. "No. #7.pdf" becomes "No. -7.pdf" and stays so.
QString SharePointRepository::storedFileName(const QString& name) const {
    return removeInvisibleCharsExceptSpace(replaceSpecialChars(name));
}

QString SharePointRepository::storedFolderName(const QString& name) const {
    return storedFileName(name);
}

// Built without a request. isRoot makes prepare address the folder as "root"; the id says the same
// for code that looks only at the id.
FileManagerDirectory SharePointRepository::topFolder() const {
    FileManagerDirectory top;
    top.id = QStringLiteral("root");
    top.name = info().lib.name;
    top.isRoot = true;
    return top;
}

// Aims at a tenth of the file, kept between 512000 and 5242880 bytes and rounded down to whole
// units. 20000000 bytes give 2000000, thus 6 units or 1966080; 1000000 bytes are raised to 512000
// and give one unit, 327680; from 52428800 bytes on it stays at 16 units.
qint64 SharePointRepository::chunkSize(qint64 length) {
    const qint64 tenth = std::clamp<qint64>(length / 10, 512000, 5242880);
    // The lower bound already yields one unit; max keeps the size from becoming zero should that
    // bound ever drop below a unit.
    return std::max(kChunkUnit, tenth / kChunkUnit * kChunkUnit);
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory,
    QStringList tags, UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken,
    QMap<int, QString>, std::shared_ptr<const BackEndDocumentTypeResult>,
    std::optional<QString> uploadBatchId, bool skipExists) {
    // prepare leaves the name of a plain job as it is, so the special characters are replaced
    // here. The two unnamed parameters play no part in a plain upload.
    co_return co_await upload(UploadJob::plain(
        replaceSpecialChars(name), std::move(localPath), std::move(directory), std::move(tags),
        std::move(onProgress), std::move(cancelToken), std::move(uploadBatchId), skipExists));
}

std::unique_ptr<UploadService> SharePointRepository::uploadService(const UploadJob& job) {
    return std::make_unique<SharePointUploadService>(*this, job.smart.has_value());
}

DownloadCall SharePointRepository::addressCall(QUrl url) {
    HttpRequest request;
    request.url = std::move(url);
    // The content itself lies on another host, which gets no token.
    request.maxRedirects = 5;
    DownloadCall call;
    call.request = fixedRequest(std::move(request));
    // The lambda holds this, so the repository must outlive the download call.
    call.send = [this](HttpRequest r) { return send(std::move(r)); };
    call.refusal = [](const HttpResponse& answer) {
        return ActionException::fromStatusCode(answer.status, messageOf(answer));
    };
    call.reportFailure = true;
    return call;
}

// Version "2.0" gives the item's path with "/versions/2.0/content"; without a version it is
// "/content", the current state.
QUrl SharePointRepository::contentAddress(const QString& itemId,
                                          const std::optional<QString>& versionId) {
    const QByteArray version =
        versionId ? "/versions/" + QUrl::toPercentEncoding(*versionId) : QByteArray();
    return api(itemPath(itemId) + version + "/content");
}

// A file whose extension is in officeSchemes is opened in place by its desktop application,
// without a download; other files are opened as a downloaded copy. The cancel token matters only
// for the copy.
QCoro::Task<void> SharePointRepository::openFile(FileManagerFile file, DownloadProgress onProgress,
                                                 std::shared_ptr<CorvantaCancelToken> cancelToken) {
    const auto scheme = officeSchemes.find(file.ext());
    if (scheme != officeSchemes.end()) {
        const std::optional<FileManagerDirectory> parent = co_await getParent(file.id);
        const QString parentPath = parent && parent->path ? *parent->path : QString();
        // The folder path follows the first colon: "/drive/root:/Sales/2024" gives "/Sales/2024",
        // and the top folder gives an empty text. A missing parent or path leaves no colon and
        // ends in the error below.
        const qsizetype colon = parentPath.indexOf(QLatin1Char(':'));
        if (colon < 0) throw GraphAnswerError("The folder's path has no drive part");
        const QString relative = parentPath.mid(colon + 1);
        QString address;
        if (isPersonal()) {
            if (!file.webViewLink) throw GraphAnswerError("The file has no web address");
            // For a personal drive the site's address is what precedes "/_layouts/" in the web
            // link, and the files lie in its "Documents" library. A link without that part is used
            // whole.
            const qsizetype layouts = file.webViewLink->indexOf(QLatin1String("/_layouts/"));
            address = (layouts < 0 ? *file.webViewLink : file.webViewLink->left(layouts)) +
                      QStringLiteral("/Documents") + relative + QLatin1Char('/') + file.name;
        } else {
            // The library's address is decoded first, since the folder path and file name are
            // appended as they stand.
            address = QUrl::fromPercentEncoding(info().lib.webUrl.toUtf8()) + relative +
                      QLatin1Char('/') + file.name;
        }
        // Only a web address of the service is handed to the desktop application.
        if (!address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            throw GraphAnswerError("The file's address is not an https address");
        // "ofe|u|" is the Office URI command for opening for editing, followed by the document's
        // address.
        if (!opener().openApplicationUri(scheme->second + QStringLiteral("ofe|u|") + address))
            throw std::runtime_error("The Office application could not be started");
        // Nothing is downloaded, so completion is reported at once to let the caller end its
        // progress display.
        if (onProgress) onProgress(100, true, std::nullopt, QString());
        co_return;
    }
    co_await openDownloadedCopy(std::move(file), std::move(onProgress), std::move(cancelToken));
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId,
    QString targetLibraryId) {
    const QString id = co_await copyItem(file.id, targetFolderId, targetLibraryId);
    // The copy is already finished here; without a target repository there is just nobody to read
    // the new file from, so an empty result does not mean failure.
    if (!target) co_return std::nullopt;
    co_return co_await target->getFileById(id);
}

// Graph copies in the background: its answer names a monitor address in the Location header, and
// waitForCopy polls that until the new item's id is known.
QCoro::Task<QString> SharePointRepository::copyItem(QString itemId, QString targetParentId,
                                                    QString targetDriveId) {
    HttpRequest request;
    request.method = "POST";
    request.url = api(itemPath(itemId, true) + "/copy?@microsoft.graph.conflictBehavior=replace");
    // With the drive "me" the target drive is left out of the body, so targetDriveId has no effect
    // then.
    request.body = copyBody(targetParentId, driveId() != QLatin1String("me"), targetDriveId);
    request.setHeader("Content-Type", "application/json");
    const HttpResponse answer = co_await send(std::move(request));
    QByteArray location;
    // Header names are compared without regard to case, as HTTP requires. If the header came
    // twice, the last one would count.
    for (const auto& [name, value] : answer.headers)
        if (name.compare("Location", Qt::CaseInsensitive) == 0) location = value;
    if (location.isEmpty()) throw GraphAnswerError("The copy answer names no monitor");
    co_return co_await waitForCopy(QUrl::fromEncoded(location, QUrl::StrictMode));
}

// Ends in one of four ways: the new id on "completed", or an exception on "failed", on an HTTP
// error status or when the time limit has passed. Pause and deadline use the same clock, so they
// cannot drift apart.
QCoro::Task<QString> SharePointRepository::waitForCopy(QUrl monitor) {
    Clock& time = clock();
    const QDateTime deadline = time.now().addSecs(
        std::chrono::duration_cast<std::chrono::seconds>(kCopyTimeLimit).count());
    while (true) {
        // The pause comes before the first poll as well, so even a quick copy takes two seconds.
        co_await delayOn(time, std::chrono::seconds(2));
        HttpRequest poll;
        poll.url = monitor;
        const HttpResponse answer = co_await plain().send(std::move(poll));
        const auto body = parseJson(answer.body.toStdString());
        // An unreadable answer counts as an empty status and leads to another poll, unless its
        // HTTP status or the deadline ends the wait.
        const QString status =
            body && body->is_object()
                ? fields::read<SharepointTransfersAnswer>(kSharepointTransfersMonitorFields, *body)
                      .status.value_or(QString())
                : QString();
        // A status that is not empty proves that body holds an object, so it can be dereferenced
        // here and in the failed case.
        if (status == QLatin1String("completed"))
            co_return fields::read<SharepointTransfersAnswer>(kSharepointTransfersCopiedFields,
                                                              *body)
                .text;
        if (status == QLatin1String("failed"))
            throw std::runtime_error(monitorStatusMessage(*body).toStdString());
        // Checked after the status text, so that a failure the service explains is reported in its
        // own words and not as a bare number.
        if (answer.status >= 400)
            throw std::runtime_error(
                QStringLiteral("The copy monitor answered %1").arg(answer.status).toStdString());
        // Checked only after a poll, so a copy that finished during the last pause is still
        // reported as done.
        if (time.now() >= deadline)
            throw std::runtime_error("The service did not finish the copy in time");
    }
}

// A move is a change of the item's parent. On a name clash the service renames the item instead of
// refusing, so callers must take the name from the returned answer and not from what they knew
// before.
QCoro::Task<json> SharePointRepository::moveItem(QString itemId, QString targetParentId) {
    HttpRequest request;
    request.method = "PATCH";
    request.url = api(itemPath(itemId) + "?@microsoft.graph.conflictBehavior=rename");
    request.body = moveBody(targetParentId);
    request.setHeader("Content-Type", "application/json");
    const HttpResponse answer = co_await send(std::move(request), kMovedOrLocked);
    if (answer.status == 423) throw std::runtime_error(answer.body.toStdString());
    auto body = parseJson(answer.body.toStdString());
    if (!body || !body->is_object()) throw GraphAnswerError("The move answer is not a JSON object");
    // body is an optional, so its content is moved out explicitly to avoid copying the json.
    co_return std::move(*body);
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::moveFile(QString fileId,
                                                                           QString targetFolderId) {
    // The result is built from the move's answer, which spares a second request and shows a
    // changed name.
    const json moved = co_await moveItem(std::move(fileId), std::move(targetFolderId));
    co_return graph::file(moved);
}

// The second parameter is not needed, since Graph finds the folder by its id alone and moves it
// through the same request as a file.
QCoro::Task<std::optional<FileManagerDirectory>> SharePointRepository::moveDirectory(
    QString folderId, QString, QString targetFolderId) {
    const json moved = co_await moveItem(std::move(folderId), std::move(targetFolderId));
    co_return graph::directory(moved);
}

}  // namespace corvanta
