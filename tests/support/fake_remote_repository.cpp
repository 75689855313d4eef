/*
 * A file repository that turns each operation into HTTP requests against a small JSON storage
 * service. Listing, lookup, create, move, copy, delete and upload go through `call`, which awaits
 * the reply and gives back the body or throws an ActionException; small helpers then turn the JSON
 * into files and folders. Downloads talk to the network object directly, because their bytes are
 * written to disk as they arrive. Uploads and downloads tell of ActionException failures and
 * transfer errors through the progress callback, while the other operations let the exception
 * reach the caller.
 */
#include <qcoro/qcoronetworkreply.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

#include "support/fake_remote_storage.h"
#include "utils/cancel_token.h"

namespace corvanta::test {
namespace {

// Passed as pointers: GCC cannot keep an array argument of a co_await in the frame.
const char* const kDelete = "DELETE";
const char* const kGet = "GET";
const char* const kPathChild = "/child";
const char* const kPathChunk = "/chunk";
const char* const kPathCopy = "/copy";
const char* const kPathFolder = "/folder";
const char* const kPathItem = "/item";
const char* const kPathList = "/list";
const char* const kPathMove = "/move";
const char* const kPathUpload = "/upload";
const char* const kPost = "POST";
const char* const kPut = "PUT";

// Absent fields become empty strings or 0. The size travels as a JSON number read as a double,
// which is exact up to 2^53 bytes.
FileManagerFile fileOf(const QJsonObject& o) {
    FileManagerFile f;
    f.id = o["id"].toString();
    f.name = o["name"].toString();
    f.size = qint64(o["size"].toDouble());
    f.parentId = o["parent"].toString();
    return f;
}

// The root is recognised by its fixed id "root", the same id that stands in for a missing parent
// in the requests.
FileManagerDirectory folderOf(const QJsonObject& o) {
    FileManagerDirectory d;
    d.id = o["id"].toString();
    d.name = o["name"].toString();
    d.parentId = o["parent"].toString();
    d.isRoot = d.id == "root";
    return d;
}

// Keys and values in turn.
QUrlQuery query(const QStringList& keysAndValues) {
    // The bound `i + 1` drops a last key that has no value instead of reading past the end.
    QUrlQuery q;
    for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2)
        q.addQueryItem(keysAndValues[i], keysAndValues[i + 1]);
    return q;
}

// A body that is not a JSON object gives an empty object, so lookups in it yield empty values and
// do not throw.
QJsonObject objectOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// The items of a listing page appended to the folder.
void appendPage(FileManagerDirectory& folder, const QJsonObject& page) {
    for (const auto& v : page["items"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["folder"].toBool())
            folder.directories.push_back(folderOf(o));
        else
            folder.files.push_back(fileOf(o));
    }
    // The link is overwritten with every page: a page without "next" clears it, which is how
    // `loadMore` knows that the listing is complete.
    folder.repositoryNextLink =
        page.contains("next") ? std::optional<QString>(page["next"].toString()) : std::nullopt;
}

}  // namespace

// The timeout applies to each request on its own, and `chunkSize` is the most an upload puts into
// one chunk.
FakeRemoteRepository::FakeRemoteRepository(DocumentLibraryInfo info, QUrl base,
                                           std::chrono::milliseconds timeout, qint64 chunkSize,
                                           bool storesBytesUnchanged)
    : IFileManagerRepository(std::move(info)),
      base_(std::move(base)),
      timeout_(timeout),
      chunkSize_(chunkSize),
      storesBytesUnchanged_(storesBytesUnchanged),
      network_(std::make_unique<QNetworkAccessManager>()) {}

FakeRemoteRepository::~FakeRemoteRepository() = default;

// The path replaces whatever path the base address has; scheme, host and port are kept.
QUrl FakeRemoteRepository::url(const QString& path, const QUrlQuery& query) const {
    QUrl u = base_;
    u.setPath(path);
    u.setQuery(query);
    return u;
}

// Sends one request and returns the body of a 2xx answer. With `notFoundIsEmpty` a 404 gives an
// empty body, which the lookups read as "no such item"; every other failure throws. `query` and
// `body` are taken by value so that they live in the coroutine frame across the await.
QCoro::Task<QByteArray> FakeRemoteRepository::call(const char* method, const char* path,
                                                   QUrlQuery query, QByteArray body,
                                                   bool notFoundIsEmpty) {
    QNetworkRequest request(url(QString::fromLatin1(path), query));
    // Qt aborts the request when no bytes move for this long, so a stalled service ends in an
    // error instead of an endless await.
    request.setTransferTimeout(int(timeout_.count()));
    QNetworkReply* reply = network_->sendCustomRequest(request, QByteArray(method), body);
    co_await reply;
    reply->deleteLater();
    // Without an HTTP answer the attribute is missing and the status is 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    // Must come before the error check, since Qt reports a 404 as a network error as well.
    if (status == 404 && notFoundIsEmpty) co_return QByteArray();
    if (status >= 200 && status < 300 && reply->error() == QNetworkReply::NoError) co_return answer;
    // The service's own message is preferred, with Qt's error text as the fallback. The exception
    // carries a status code just when an HTTP answer came.
    const QString message = objectOf(answer)["message"].toString();
    throw ActionException(QStringLiteral("Remote storage"),
                          message.isEmpty() ? reply->errorString() : message,
                          status ? std::optional<int>(status) : std::nullopt);
}

// Needs no request for the root itself: a folder with the fixed id is made up here and then filled
// like any other.
QCoro::Task<FileManagerDirectory> FakeRemoteRepository::getRoot(std::optional<QString>) {
    FileManagerDirectory root;
    root.id = "root";
    root.isRoot = true;
    co_return co_await getDirectory(root);
}

QCoro::Task<FileManagerDirectory> FakeRemoteRepository::getDirectory(
    FileManagerDirectory folder, std::optional<int>, std::optional<QString>,
    std::optional<SortDescription>) {
    const QUrlQuery q = query(
        QStringList{QStringLiteral("id"), folder.id, QStringLiteral("page"), QStringLiteral("0")});
    const QByteArray page = co_await call(kGet, kPathList, q);
    // Emptied after the request succeeded and before appending, so that reloading a folder already
    // filled does not list its items twice.
    folder.directories = ItemList<FileManagerDirectory>();
    folder.files = ItemList<FileManagerFile>();
    appendPage(folder, objectOf(page));
    co_return folder;
}

// Asks for the page named by the stored link and appends it to what the folder already holds.
// Without a link the folder comes back unchanged and no request is sent.
QCoro::Task<FileManagerDirectory> FakeRemoteRepository::loadMore(FileManagerDirectory folder,
                                                                 std::optional<SortDescription>) {
    if (!folder.repositoryNextLink) co_return folder;
    const QUrlQuery q = query(QStringList{QStringLiteral("id"), folder.id, QStringLiteral("page"),
                                          *folder.repositoryNextLink});
    const QByteArray page = co_await call(kGet, kPathList, q);
    appendPage(folder, objectOf(page));
    co_return folder;
}

// Reads the folder's own data without its children; an unknown id gives nullopt.
QCoro::Task<std::optional<FileManagerDirectory>> FakeRemoteRepository::getEmptyDirectory(
    QString folderId) {
    const QUrlQuery q = query(QStringList{QStringLiteral("id"), folderId});
    const QByteArray body = co_await call(kGet, kPathItem, q, {}, true);
    if (body.isEmpty()) co_return std::nullopt;
    co_return folderOf(objectOf(body));
}

// Uses the same path as the folder lookup and does not check the "folder" flag, so the caller must
// pass the id of a file.
QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::getFile(QString fileId) {
    const QUrlQuery q = query(QStringList{QStringLiteral("id"), fileId});
    const QByteArray body = co_await call(kGet, kPathItem, q, {}, true);
    if (body.isEmpty()) co_return std::nullopt;
    co_return fileOf(objectOf(body));
}

QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::getFileById(QString fileId) {
    return getFile(std::move(fileId));
}

// Without a parent the folder is created under the root.
QCoro::Task<FileManagerDirectory> FakeRemoteRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    const QString parentId = parent ? parent->id : QStringLiteral("root");
    const QUrlQuery q =
        query(QStringList{QStringLiteral("parent"), parentId, QStringLiteral("name"), name});
    const QByteArray body = co_await call(kPost, kPathFolder, q);
    co_return folderOf(objectOf(body));
}

// Unlike the lookups, a 404 is not turned into nullopt here: moving an unknown item throws.
QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::moveFile(QString fileId,
                                                                           QString targetFolderId) {
    const QUrlQuery q =
        query(QStringList{QStringLiteral("id"), fileId, QStringLiteral("parent"), targetFolderId});
    const QByteArray body = co_await call(kPost, kPathMove, q);
    co_return fileOf(objectOf(body));
}

QCoro::Task<std::optional<FileManagerDirectory>> FakeRemoteRepository::moveDirectory(
    QString folderId, QString, QString targetFolderId) {
    const QUrlQuery q = query(
        QStringList{QStringLiteral("id"), folderId, QStringLiteral("parent"), targetFolderId});
    const QByteArray body = co_await call(kPost, kPathMove, q);
    co_return folderOf(objectOf(body));
}

// The service makes the copy from the id alone. The source repository is not consulted, so the
// file must be one this service knows.
QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::copyFile(IFileManagerRepository*,
                                                                           FileManagerFile file,
                                                                           QString targetFolderId,
                                                                           QString) {
    const QUrlQuery q =
        query(QStringList{QStringLiteral("id"), file.id, QStringLiteral("parent"), targetFolderId});
    const QByteArray body = co_await call(kPost, kPathCopy, q);
    co_return fileOf(objectOf(body));
}

QCoro::Task<void> FakeRemoteRepository::deleteItem(QString itemId, bool) {
    const QUrlQuery q = query(QStringList{QStringLiteral("id"), itemId});
    co_await call(kDelete, kPathItem, q);
}

// Files and folders share one lookup by name. An item of the other kind counts as not found here,
// and the file variant below does the same in reverse.
QCoro::Task<std::optional<FileManagerDirectory>> FakeRemoteRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    const QUrlQuery q =
        query(QStringList{QStringLiteral("parent"), parentId.value_or(QStringLiteral("root")),
                          QStringLiteral("name"), name});
    const QByteArray body = co_await call(kGet, kPathChild, q, {}, true);
    if (body.isEmpty() || !objectOf(body)["folder"].toBool()) co_return std::nullopt;
    co_return folderOf(objectOf(body));
}

QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    const QUrlQuery q =
        query(QStringList{QStringLiteral("parent"), parentId.value_or(QStringLiteral("root")),
                          QStringLiteral("name"), name});
    const QByteArray body = co_await call(kGet, kPathChild, q, {}, true);
    if (body.isEmpty() || objectOf(body)["folder"].toBool()) co_return std::nullopt;
    co_return fileOf(objectOf(body));
}

// Tries numbered names until one is not taken by a file: with "a.txt" and "a_1.txt" present,
// "a.txt" gives "a_2.txt". Each try costs a request, and after 99 taken names the result is
// nullopt.
QCoro::Task<std::optional<QString>> FakeRemoteRepository::getNewFilenameForExistingFile(
    QString parentId, QString name) {
    const qsizetype dot = name.lastIndexOf('.');
    // Just the last dot splits the name, so "a.b.txt" becomes "a.b_1.txt". A leading dot is not an
    // extension: ".env" becomes ".env_1".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int i = 1; i <= 99; ++i) {
        const QString candidate = stem + '_' + QString::number(i) + extension;
        const auto taken = co_await checkIfFileWithNameExists(parentId, candidate);
        if (!taken) co_return candidate;
    }
    co_return std::nullopt;
}

// Settles a name conflict, opens an upload session, then sends the file in chunks until the
// service says it is done. An ActionException on the way is reported through `onProgress` and
// gives nullopt, so the caller does not see it thrown.
QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::uploadLocalFile(
    QString name, QString localPath, std::optional<FileManagerDirectory> directory, QStringList,
    UploadProgress onProgress, std::shared_ptr<CorvantaCancelToken>, QMap<int, QString>,
    std::shared_ptr<const BackEndDocumentTypeResult>, std::optional<QString> uploadBatchId,
    bool skipExists) {
    const auto report = [&onProgress](double p, bool done,
                                      const std::optional<ActionException>& e) {
        if (onProgress) onProgress(p, done, e);
    };
    try {
        if (!skipExists) {
            // A true first value ends the upload before anything is sent; otherwise a second
            // value, when present, is the name to upload under.
            const std::pair<bool, std::optional<QString>> answer =
                co_await handleFileExists(directory, name, uploadBatchId, onProgress);
            if (answer.first) co_return std::nullopt;
            if (answer.second) name = *answer.second;
        }
        QFile source(localPath);
        if (!source.open(QIODevice::ReadOnly))
            throw ActionException::unknow(QStringLiteral("Cannot read ") + localPath);
        const qint64 size = source.size();
        const QString parentId = directory ? directory->id : QStringLiteral("root");
        const QUrlQuery q =
            query(QStringList{QStringLiteral("parent"), parentId, QStringLiteral("name"), name,
                              QStringLiteral("size"), QString::number(size)});
        const QByteArray session = co_await call(kPost, kPathUpload, q);
        const QString id = objectOf(session)["session"].toString();
        qint64 sent = 0;
        // An empty file still ends its session with one empty chunk.
        do {
            // With 10 bytes and a chunk size of 4, the chunks hold 4, 4 and 2 bytes at offsets 0,
            // 4 and 8. The chunk size must be positive, or `sent` would not advance.
            const QByteArray chunk = source.read(chunkSize_);
            const QUrlQuery q = query(QStringList{QStringLiteral("session"), id,
                                                  QStringLiteral("offset"), QString::number(sent)});
            const QByteArray answer = co_await call(kPut, kPathChunk, q, chunk);
            sent += chunk.size();
            const QJsonObject o = objectOf(answer);
            // The service decides when the upload is complete, and its last answer carries the
            // stored item. Progress of 100 with done set is reported just here.
            if (o["done"].toBool()) {
                report(100, true, std::nullopt);
                co_return fileOf(o["item"].toObject());
            }
            // The check on `size` avoids dividing by zero for an empty file.
            report(size ? 100.0 * double(sent) / double(size) : 0, false, std::nullopt);
        } while (sent < size);
        // Reached when all bytes are sent but no answer said done; the catch below turns it into a
        // reported failure.
        throw ActionException::unknow(QStringLiteral("The service did not end the upload"));
    } catch (const ActionException& e) {
        report(0, true, e);
    }
    co_return std::nullopt;
}

// Passes false for `skipExists`, so an automatic upload goes through the name-conflict handling
// too. The document type is left null.
QCoro::Task<std::optional<FileManagerFile>> FakeRemoteRepository::autoUploadLocalFile(
    AutoUploadRequest request) {
    return uploadLocalFile(request.filename, request.localPath, request.directory, request.tags,
                           request.onProgress, request.cancelToken, request.customFieldValues,
                           nullptr, request.uploadBatchId, false);
}

// Streams the content into `targetPath` and returns that path in every case, even after a failure.
// Whether it worked is told through `onProgress` alone.
QCoro::Task<QString> FakeRemoteRepository::downloadFile(
    FileManagerFile file, QString targetPath, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancel) {
    const auto report = [&](double p, bool done, const std::optional<ActionException>& e) {
        if (onProgress) onProgress(p, done, e, targetPath);
    };
    QFile target(targetPath);
    // Truncates before the request is sent, so earlier content of the target is gone even if the
    // download then fails.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        report(0, true, ActionException::unknow(QStringLiteral("Cannot write ") + targetPath));
        co_return targetPath;
    }
    QNetworkRequest request(url("/content", query(QStringList{QStringLiteral("id"), file.id})));
    request.setTransferTimeout(int(timeout_.count()));
    QNetworkReply* reply = network_->get(request);
    // Aborting finishes the reply with an error, which resumes the await below and takes one of
    // the error branches.
    if (cancel) cancel->onCancel(reply, [reply] { reply->abort(); });
    // Progress is counted from the bytes read: the reply's own progress signal is throttled, so
    // the last bytes before a stall would never be reported.
    qint64 received = 0;
    // The handler writes to locals by reference; they live in the coroutine frame, which stays in
    // place while the await is suspended.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &target, &received, &report] {
        const QByteArray bytes = reply->readAll();
        target.write(bytes);
        received += bytes.size();
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Without a Content-Length no share can be computed, so the listener hears nothing until
        // the end.
        if (total > 0) report(100.0 * double(received) / double(total), false, std::nullopt);
    });
    co_await reply;
    reply->deleteLater();
    // Picks up bytes that no readyRead handler took. An aborted reply is already closed and cannot
    // be read.
    if (reply->isOpen()) {
        const QByteArray rest = reply->readAll();
        target.write(rest);
        received += rest.size();
    }
    // Closed before the outcome is reported, so buffered bytes are flushed by the time a listener
    // hears that the download is done.
    target.close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // No HTTP answer arrived at all, for example on a refused connection. This error goes out with
    // done false, unlike those of the branches below.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        report(0, false, ActionException::unknow(reply->errorString()));
    } else if (status != 200 || reply->error() != QNetworkReply::NoError) {
        // Just a plain 200 counts as success. A transfer that breaks off after the headers also
        // lands here, with status 200 and an error set.
        report(0, true,
               ActionException(QStringLiteral("Remote storage"), reply->errorString(), status));
    } else if (length.isValid() && received != length.toLongLong()) {
        // Qt at times finishes an answer whose connection closed early without an error.
        report(0, true,
               ActionException::unknow(QStringLiteral("The answer ended after %1 of %2 bytes")
                                           .arg(received)
                                           .arg(length.toLongLong())));
    } else {
        report(100, true, std::nullopt);
    }
    co_return targetPath;
}

}  // namespace corvanta::test
