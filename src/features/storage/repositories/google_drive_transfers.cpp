// Google Drive: resumable uploads, downloads, opening, copies, sharing, versions and previews.
#include <QDate>
#include <QFileInfo>

#include "features/storage/repositories/google_drive_mapping.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/upload_steps.h"
#include "features/storage/transfer_engine/download_writer.h"
#include "features/storage/transfer_engine/upload_session.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"

namespace corvanta {
namespace {

// Turns a refused answer into the error shown to callers: the status picks the kind, and the
// message in Drive's JSON body is added when there is one. Both upload answers and downloads (as
// the refusal handler in addressCall) go through here.
ActionException driveStatusError(const HttpResponse& answer) {
    return ActionException::fromStatusCode(answer.status,
                                           gdrive::errorMessage(answer.body).value_or(QString()));
}

// Compares without regard to case because HTTP header names have none. The first match wins; a
// missing header gives an empty array, which callers test with isEmpty().
QByteArray driveHeaderOf(const HttpResponse& answer, const char* name) {
    for (const auto& [key, value] : answer.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// The bytes a session holds by its "Range: bytes=0-N" (none: nothing yet).
std::optional<qint64> driveStoredBytes(const HttpResponse& answer) {
    // Three outcomes matter to read(): 0 when the header is absent, a count when it parses, and
    // nullopt when it is malformed. A malformed header must not pass for 0, or the upload would
    // restart from the beginning.
    const QByteArray range = driveHeaderOf(answer, "Range");
    if (range.isEmpty()) return 0;
    const qsizetype dash = range.lastIndexOf('-');
    bool ok = false;
    const qint64 last = range.mid(dash + 1).toLongLong(&ok);
    // Without a dash, mid(0) above took the whole text, so the checks come together here. A range
    // that does not start at byte 0 is refused too, since the count assumes no gap before it.
    if (dash < 0 || !ok || !range.startsWith("bytes=0-")) return std::nullopt;
    // N is the last byte's index, inclusive: "bytes=0-262143" means 262144 bytes are held, which
    // is also the offset of the next byte to send.
    return last + 1;
}

// A missing key and a value of another type, null included, both give an empty string, so callers
// need only one isEmpty() test.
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
    // Reached only with a valid day; a bad one throws above, which createCustomSharableLink relies
    // on to stop before it sends a request.
    return *end;
}

// The permissions a custom link grants: anyone with the link, the user's domain, or each
// person by mail address.
std::vector<json> driveLinkPermissions(const std::optional<QString>& expiry,
                                       AccessibilityOption accessibility, RoleOption role,
                                       const QStringList& emails, const QString& login) {
    // Anything other than write is granted as reader, so a role added later gets the lesser right
    // until it is handled here.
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
            // One grant per address, in the given order; an empty list gives no grants, so the
            // item's permissions stay as they are.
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
// Encoded once here because the brackets and commas of the field list go straight into a query
// string; append it as it stands, without encoding it again.
const QByteArray kDrivePermissionFields =
    QUrl::toPercentEncoding(QStringLiteral("permissions(id,role,type,emailAddress,displayName)"));

}  // namespace

// Drive resumable sessions: chunks of whole multiples of 256 KiB (growing from one unit to
// kChunkSize while the session keeps each whole), each answered 308 with the
// bytes the session holds ("Range: bytes=0-N"); after a failure the session is asked where it
// stands ("bytes */length").
class GoogleDriveUploadService : public UploadService {
public:
    // The service keeps only a reference, so the repository must outlive it.
    explicit GoogleDriveUploadService(GoogleDriveRepository& repository)
        : repository_(repository) {}

    // Runs before open(), which depends on target_ and existing_ as settled here. Returns false
    // when the file is to be skipped, in which case no session is opened.
    QCoro::Task<bool> prepare(UploadJob& job) override {
        // Converted before the look-ups so that they and the create request in open() all use the
        // same name.
        job.name = repository_.storedFileName(job.name);
        // Without a folder the file goes to the root, whose same-name file is asked about too.
        if (job.directory) {
            target_ = *job.directory;
        } else {
            // "root" is the Drive API's alias for the top folder, so no request is needed to learn
            // its real id.
            target_.id = QStringLiteral("root");
            target_.name = repository_.info().lib.name;
            target_.isRoot = true;
        }
        // skipExists leaves out only the question about a clash. The look-up below still runs, so
        // a file of the same name receives a new version instead of a twin.
        if (!job.skipExists) {
            const auto [skip, newName] = co_await repository_.handleFileExists(
                target_, job.name, job.uploadBatchId, job.onProgress, &job.nameHold);
            if (skip) co_return false;
            // The new name must be in place before the look-up below, which then decides between
            // creating and replacing by that name.
            if (newName) job.name = *newName;
        }
        // A failed look-up raises: the upload must not make a second file of the name.
        existing_ = co_await repository_.checkIfFileWithNameExists(target_.id, job.name);
        co_return true;
    }
    qint64 chunkSize(qint64) const override { return GoogleDriveRepository::kChunkUnit; }
    // A file of a few units goes in units (a handful of round trips either way); a larger one
    // in chunks that grow to kChunkSize.
    qint64 largestChunkSize(qint64 length) const override {
        // With 256 KiB units the limit is 4 MiB: a file of exactly that size still goes in 16
        // single units, and one byte more allows growth to kChunkSize.
        return length > 16 * GoogleDriveRepository::kChunkUnit ? GoogleDriveRepository::kChunkSize
                                                               : GoogleDriveRepository::kChunkUnit;
    }
    // Starts the session and keeps its address in uploadUrl_. No file content is sent yet;
    // chunkRequest() and statusRequest() both need this address, so they can be used only
    // afterwards.
    QCoro::Task<void> open(const UploadJob& job, qint64) override {
        HttpRequest open;
        open.setHeader("Content-Type", "application/json;charset=UTF-8");
        if (existing_) {
            // The existing file receives the content as a new version.
            open.method = "PATCH";
            open.url =
                repository_.api("/upload/drive/v3/files/" + QUrl::toPercentEncoding(existing_->id) +
                                "?uploadType=resumable");
            // Empty metadata leaves the existing file's name and folder unchanged; only its
            // content is replaced.
            open.body = "{}";
        } else {
            open.method = "POST";
            open.url = repository_.api("/upload/drive/v3/files?uploadType=resumable");
            open.body = driveNewUploadBody(target_.id, job.name);
        }
        const HttpResponse opened = co_await repository_.send(std::move(open));
        // Drive hands out the session address in this header, not in the body, so an answer
        // without it leaves nowhere to send chunks.
        const QByteArray location = driveHeaderOf(opened, "Location");
        if (location.isEmpty()) throw std::runtime_error("The upload answer names no address");
        // The header is already percent-encoded; parsing it as encoded text keeps the session's
        // query parameters from being altered.
        uploadUrl_ = QUrl::fromEncoded(location, QUrl::StrictMode);
    }
    HttpRequest chunkRequest(const UploadJob& job, const UploadChunk& chunk) override {
        HttpRequest put;
        put.method = "PUT";
        put.url = uploadUrl_;
        // An empty chunk needs its own form: with offset 0 and length 0 the formula below would
        // name the range 0 to -1.
        if (chunk.length > 0) {
            put.bodyStream = StreamedBody::fileRange(job.localPath, chunk.offset, chunk.length);
            // The end is inclusive, hence the -1: offset 262144 and length 262144 in a file of
            // 600000 bytes give "bytes 262144-524287/600000".
            put.setHeader("Content-Range", "bytes " + QByteArray::number(chunk.offset) + "-" +
                                               QByteArray::number(chunk.offset + chunk.length - 1) +
                                               "/" + QByteArray::number(chunk.total));
        } else {
            // An empty file is one empty final request.
            put.setHeader("Content-Range", "bytes */0");
        }
        put.setHeader("Content-Length", QByteArray::number(chunk.length));
        put.stallTimeout = std::chrono::seconds(120);
        return put;
    }
    // Uses plain() where the link and permission listings use authorised(): in the resumable
    // protocol the session address itself identifies the upload.
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        co_return co_await repository_.plain().send(std::move(request));
    }
    // Sorts an answer into three: 200 or 201 means the file is complete, 308 means the session
    // wants more, and anything else is a failure carrying Drive's own message.
    UploadAnswer read(const HttpResponse& answer, const UploadChunk& chunk) override {
        if (answer.status == 200 || answer.status == 201) return UploadAnswer::stored();
        if (answer.status != 308) return UploadAnswer::failed(driveStatusError(answer));
        const std::optional<qint64> stored = driveStoredBytes(answer);
        // A count equal to the total is accepted; only one beyond the file's end is refused,
        // because no offset in the file matches it.
        if (!stored || *stored > chunk.total)
            return UploadAnswer::failed(ActionException::unknow(
                QStringLiteral("The service names a range outside the file")));
        // Reports what the session holds, not what was sent. If 524288 bytes went out but the
        // header says "bytes=0-262143", progress is 262144 and the rest has to be sent again.
        return UploadAnswer::progress(*stored);
    }
    std::optional<HttpRequest> statusRequest(qint64 length) override {
        HttpRequest query;
        query.method = "PUT";
        query.url = uploadUrl_;
        query.setHeader("Content-Range", "bytes */" + QByteArray::number(length));
        query.setHeader("Content-Length", "0");
        query.stallTimeout = std::chrono::seconds(120);
        return query;
    }
    // Covers rate limiting and server errors, which may pass with time. Other refusals, such as
    // 403 or 404, are not repeated.
    bool retryable(int status) const override {
        return status == 429 || (status >= 500 && status <= 599);
    }
    std::chrono::milliseconds backoff(int failures) const override {
        // Doubles from 1 second and stops at 16: failures 1 to 5 wait 1, 2, 4, 8 and 16 seconds,
        // and later ones stay at 16. The count must start at 1, since 0 would shift by a negative
        // amount.
        return std::chrono::seconds(1 << std::min(failures - 1, 4));
    }
    int attemptsWithoutProgress() const override {
        // The first attempt plus kChunkRetries repeats.
        return GoogleDriveRepository::kChunkRetries + 1;
    }
    // The closing answer is used only for the file's id; the full record is then fetched, so the
    // caller gets it in the same form as other look-ups give.
    QCoro::Task<FileManagerFile> confirm(const UploadJob&, const HttpResponse& last) override {
        const QString id = driveTextOf(gdrive::objectOf(last.body), "id");
        if (id.isEmpty()) throw std::runtime_error("The finished upload names no file");
        co_return co_await repository_.fetchFile(id);
    }

private:
    GoogleDriveRepository& repository_;
    FileManagerDirectory target_;
    // Set by prepare(); empty means open() creates a file, otherwise it adds a version to this
    // one.
    std::optional<FileManagerFile> existing_;
    // The session address, set by open() and valid for this one upload.
    QUrl uploadUrl_;
};

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory,
    QStringList tags, UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken> cancelToken,
    QMap<int, QString>, std::shared_ptr<const BackEndDocumentTypeResult>,
    std::optional<QString> uploadBatchId, bool skipExists) {
    co_return co_await upload(UploadJob::plain(
        std::move(name), std::move(localPath), std::move(directory), std::move(tags),
        std::move(onProgress), std::move(cancelToken), std::move(uploadBatchId), skipExists));
}

std::unique_ptr<UploadService> GoogleDriveRepository::uploadService(const UploadJob&) {
    // A fresh object for each call, because target, existing file and session address belong to a
    // single upload and must not be shared between two.
    return std::make_unique<GoogleDriveUploadService>(*this);
}

DownloadCall GoogleDriveRepository::addressCall(QUrl url) {
    HttpRequest request;
    request.url = std::move(url);
    DownloadCall call;
    call.request = fixedRequest(std::move(request));
    // Captures this, so the returned call must not be used after the repository is gone.
    call.send = [this](HttpRequest r) { return authorised().send(std::move(r)); };
    call.refusal = driveStatusError;
    return call;
}

QUrl GoogleDriveRepository::contentAddress(const QString& itemId,
                                           const std::optional<QString>& versionId) {
    // Without a version the address names the current content; with one, "/revisions/<id>" goes
    // between the item path and the query.
    const QByteArray version =
        versionId ? "/revisions/" + QUrl::toPercentEncoding(*versionId) : QByteArray();
    // alt=media makes Drive answer with the bytes; without it the same address returns the
    // metadata as JSON.
    return api(itemPath(itemId) + version + "?alt=media");
}

// Drive copies on its side, so no content passes through here. The request names just the target
// folder and leaves the copy's name to the service.
QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::copyFile(
    IFileManagerRepository* target, FileManagerFile file, QString targetFolderId, QString) {
    const HttpResponse answer =
        co_await sendJson("POST", api(itemPath(file.id) + "/copy"), driveCopyBody(targetFolderId));
    const QString id = driveTextOf(gdrive::objectOf(answer.body), "id");
    if (id.isEmpty()) throw std::runtime_error("The copy answer names no file");
    // An empty result here does not mean failure: the copy already exists, there is just no
    // repository to read it back through.
    if (!target) co_return std::nullopt;
    co_return co_await target->getFileById(id);
}

QCoro::Task<QString> GoogleDriveRepository::webViewLinkOf(QString itemId) {
    const HttpResponse answer = co_await get(api(itemPath(itemId) + "?fields=webViewLink"));
    const QString link = driveTextOf(gdrive::objectOf(answer.body), "webViewLink");
    if (link.isEmpty()) throw std::runtime_error("The item has no web address");
    co_return link;
}

// The address alone opens nothing for strangers; the reader permission does, so it is granted
// before the link is handed out.
QCoro::Task<QString> GoogleDriveRepository::createShareableLink(QString itemId) {
    co_await sendJson("POST", api(itemPath(itemId) + "/permissions"), driveAnyoneReaderBody());
    co_return co_await webViewLinkOf(itemId);
}

QCoro::Task<QString> GoogleDriveRepository::createCustomSharableLink(
    QString itemId, std::optional<QString> expiry, std::optional<QString>,
    AccessibilityOption accessibility, RoleOption role, QStringList emails, bool) {
    // All grants are built before the first is sent, so a bad date or a login without a domain
    // throws while the item's permissions are still untouched.
    const std::vector<json> grants =
        driveLinkPermissions(expiry, accessibility, role, emails, userLogin_);
    // Sent one after another; if one throws, the earlier grants stay in force and no link is
    // returned.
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
    // A fixed text, not the id of a Drive permission, so it cannot be used to address one. The
    // list has exactly this one entry, with an empty url if the answer names no address.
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
    // Drive returns only a short set of fields by default; revisions(*) asks for all of them for
    // each revision.
    const HttpResponse answer =
        co_await get(api(itemPath(fileId) + "/revisions?fields=revisions(*)"));
    co_return gdrive::history(gdrive::objectOf(answer.body), fileId);
}

QCoro::Task<std::optional<PreviewImage>> GoogleDriveRepository::loadPreviewImage(QString fileId) {
    const HttpResponse answer = co_await get(api(itemPath(fileId) + "?fields=thumbnailLink"));
    PreviewImage preview;
    const QString link = driveTextOf(gdrive::objectOf(answer.body), "thumbnailLink");
    // An item without a thumbnail still gives a PreviewImage, with its url unset; callers must
    // test the url, not just the optional.
    if (!link.isEmpty()) preview.url = link;
    co_return preview;
}

QCoro::Task<std::optional<QString>> GoogleDriveRepository::loadPreviewUri(QString fileId) {
    const FileManagerFile file = co_await fetchFile(std::move(fileId));
    co_return file.webViewLink;
}

QCoro::Task<void> GoogleDriveRepository::openFileInBrowser(AnyItem item) {
    // Works for whichever kind of item is held, as long as each has an id member.
    const QString id = std::visit([](const auto& i) { return i.id; }, item);
    const std::optional<QString> address = co_await loadPreviewUri(id);
    if (!address) co_return;
    // Strict parsing turns a malformed address into an invalid QUrl with an empty scheme, which
    // the https test below then rejects.
    const QUrl url(*address, QUrl::StrictMode);
    // Only web addresses: a server-given address never starts a program.
    if (url.scheme() != QLatin1String("https")) {
        // The query and user info are left out of the log because they can carry access keys.
        logger().w(QStringLiteral("Not opened, not an https address: %1")
                       .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        co_return;
    }
    showInBrowser(url);
}

}  // namespace corvanta
