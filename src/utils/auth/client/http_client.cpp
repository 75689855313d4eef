#include "utils/auth/client/http_client.h"

#include <qcoro/qcoronetworkreply.h>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include "models/action_exception.h"
#include "utils/cancel_token.h"
#include "utils/logger.h"
#include "utils/my_http_overrides.h"

namespace corvanta {

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    headers.removeIf(
        [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

StreamedBody::StreamedBody(std::shared_ptr<QIODevice> device) : device_(std::move(device)) {
    if (!device_ || device_->isSequential()) return;
    start_ = device_->pos();
    size_ = device_->size() - start_;
}

namespace {

// A part of a file as a device of its own: positions count from the part's start and reading
// stops at its end.
class FileRangeDevice : public QIODevice {
public:
    FileRangeDevice(const QString& path, qint64 offset, qint64 length)
        : file_(path), offset_(offset), length_(length) {}

    // False with the reason in `error` when the file cannot be read or is shorter than the part.
    bool openRange(QString& error) {
        if (!file_.open(QIODevice::ReadOnly)) {
            error = file_.errorString();
            return false;
        }
        if (offset_ < 0 || length_ < 0 || file_.size() < offset_ + length_) {
            error = QStringLiteral("the file holds %1 bytes, not %2 from %3")
                        .arg(file_.size())
                        .arg(length_)
                        .arg(offset_);
            return false;
        }
        return file_.seek(offset_) && open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return length_; }
    bool seek(qint64 pos) override {
        return pos >= 0 && pos <= length_ && QIODevice::seek(pos) && file_.seek(offset_ + pos);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 wanted = std::min(maxSize, length_ - pos());
        return wanted <= 0 ? 0 : file_.read(data, wanted);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 offset_;
    qint64 length_;
};

[[noreturn]] void failReading(const QString& path, const QString& reason) {
    throw HttpFileError(QStringLiteral("Cannot read %1: %2").arg(path, reason).toStdString());
}

}  // namespace

std::shared_ptr<QIODevice> StreamedBody::openFile() const {
    if (length_ < 0) {
        auto file = std::make_shared<QFile>(path_);
        if (!file->open(QIODevice::ReadOnly)) failReading(path_, file->errorString());
        return file;
    }
    auto range = std::make_shared<FileRangeDevice>(path_, offset_, length_);
    QString error;
    if (!range->openRange(error)) failReading(path_, error);
    return range;
}

std::shared_ptr<StreamedBody> StreamedBody::file(const QString& path) {
    return fileRange(path, 0, -1);
}

std::shared_ptr<StreamedBody> StreamedBody::fileRange(const QString& path, qint64 offset,
                                                      qint64 length) {
    StreamedBody probe(nullptr);
    probe.path_ = path;
    probe.offset_ = offset;
    probe.length_ = length;
    auto body = std::make_shared<StreamedBody>(probe.openFile());
    body->path_ = path;
    body->offset_ = offset;
    body->length_ = length;
    return body;
}

std::shared_ptr<QIODevice> StreamedBody::openForSend() {
    if (!sent_) {
        sent_ = true;
        return device_;
    }
    // A new device: the one of the earlier send stays with its reply until that is deleted.
    if (!path_.isEmpty()) {
        auto device = openFile();
        size_ = device->size();
        return device;
    }
    if (device_->isSequential() || !device_->seek(start_))
        throw HttpBodyNotRepeatableError(
            "The request body was already sent and cannot be read again");
    return device_;
}

namespace {

// Connections that live as long as one send; the signals they carry may reach the send's
// locals only while it runs.
class ScopedConnections {
public:
    ScopedConnections() = default;
    ScopedConnections(const ScopedConnections&) = delete;
    ScopedConnections& operator=(const ScopedConnections&) = delete;
    ~ScopedConnections() {
        for (const auto& connection : connections_) QObject::disconnect(connection);
    }
    void add(QMetaObject::Connection connection) { connections_.push_back(connection); }

private:
    std::vector<QMetaObject::Connection> connections_;
};

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Reads one reply as it arrives: the body of a 2xx answer into the target file when there is
// one, any other body into memory. Reports progress that never goes back within the send; Qt
// throttles its download reports and ends an upload with a report of (0, 0), so the reader
// counts the answer's bytes itself and ends each direction with its full size.
class ReplyReader {
public:
    ReplyReader(QNetworkReply* reply, QSaveFile* target, const HttpRequest& request,
                qint64 uploadSize)
        : reply_(reply),
          target_(target),
          onUpload_(request.onUploadProgress),
          onDownload_(request.onDownloadProgress),
          onPiece_(request.onPiece),
          uploadSize_(uploadSize) {
        connections_.add(QObject::connect(reply, &QIODevice::readyRead, [this] { read(); }));
        if (onUpload_)
            connections_.add(QObject::connect(
                reply, &QNetworkReply::uploadProgress,
                [this](qint64 done, qint64 total) { report(onUpload_, sent_, done, total); }));
    }

    // Takes what has arrived.
    void read() {
        const QByteArray piece = reply_->readAll();
        if (piece.isEmpty() || writeFailed_) return;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : -1;
        if (isSuccess(status) && target_) {
            if (target_->write(piece) != piece.size()) {
                writeFailed_ = true;
                reply_->abort();
                return;
            }
        } else if (isSuccess(status) && onPiece_) {
            onPiece_(piece, total);
        } else {
            body_ += piece;
        }
        report(onDownload_, received_, received_.done + piece.size(), total);
    }

    // After a whole answer: both directions at their full size.
    void finish() {
        read();
        if (uploadSize_ > 0) report(onUpload_, sent_, uploadSize_, uploadSize_);
        report(onDownload_, received_, received_.done, received_.done);
    }

    bool writeFailed() const { return writeFailed_; }
    qint64 received() const { return received_.done; }
    QByteArray takeBody() { return std::move(body_); }

private:
    struct Reported {
        qint64 done = 0;
        qint64 total = -1;
    };
    static void report(const HttpProgress& callback, Reported& last, qint64 done, qint64 total) {
        if (done < last.done || (done == 0 && total == 0) ||
            (done == last.done && total == last.total))
            return;
        last = {done, total};
        if (callback) callback(done, total);
    }

    QNetworkReply* reply_;
    QSaveFile* target_;
    HttpProgress onUpload_;
    HttpProgress onDownload_;
    HttpPieces onPiece_;
    qint64 uploadSize_;
    Reported sent_;
    Reported received_;
    QByteArray body_;
    bool writeFailed_ = false;
    ScopedConnections connections_;
};

// Whether an answer stopped short of its announced length. Qt at times finishes an answer whose
// connection closed early without an error. Answers without a body, and compressed ones (whose
// announced length is not what Qt hands on), are not checked.
bool endedEarly(const HttpRequest& request, const QNetworkReply& reply, qint64 received) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (request.method == "HEAD" || status == 204 || status == 304 || !length.isValid() ||
        reply.hasRawHeader("Content-Encoding"))
        return false;
    return received != length.toLongLong();
}

// Errors of the network layer: with them the answer, if it began, is incomplete.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
}

QString addressWithoutQuery(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Qt's error text names the whole address; its query may carry a code or a hint. (Outside the
// coroutine: GCC 12 mishandles braced lists of temporaries inside one.)
QString withoutQuery(QString message, const QUrl& url) {
    const QString shown = addressWithoutQuery(url);
    for (const QString& full :
         {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())})
        if (!full.isEmpty()) message.replace(full, shown);
    return message;
}

[[noreturn]] void failWriting(const HttpRequest& request, const QString& reason) {
    logger().d(errorLogLine(request, QStringLiteral("WriteError"), reason));
    throw HttpFileError(
        QStringLiteral("Cannot write %1: %2").arg(request.saveTo, reason).toStdString());
}

// Throws unless the finished reply brought a whole answer: when it was cancelled, got no answer
// or part of one, or could not be written to its file.
void requireWholeAnswer(const HttpRequest& request, QNetworkReply& reply, ReplyReader& reader,
                        const QSaveFile* target, bool clientClosed) {
    if (reader.writeFailed()) failWriting(request, target->errorString());
    const auto error = reply.error();
    const auto& token = request.cancelToken;
    if (token && token->isCancelled() && error == QNetworkReply::OperationCanceledError) {
        logger().d(errorLogLine(request, QStringLiteral("Cancelled"), QStringLiteral("aborted")));
        throw ActionException::canceled();
    }
    // Neither the caller nor the client aborted it: a time-out did (Qt's stall time-out aborts
    // the reply as well).
    if (error == QNetworkReply::OperationCanceledError && !clientClosed) {
        const QString message = QStringLiteral("The request timed out");
        logger().d(errorLogLine(request, QStringLiteral("TimeoutError"), message));
        throw HttpTransportError(QStringLiteral("TimeoutError: %1").arg(message).toStdString(),
                                 QNetworkReply::TimeoutError, 0);
    }
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
        isTransportError(error)) {
        const QString errorType = QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
        const QString message = withoutQuery(reply.errorString(), request.url);
        logger().d(errorLogLine(request, errorType, message));
        throw HttpTransportError(QStringLiteral("%1: %2").arg(errorType, message).toStdString(),
                                 error, error == QNetworkReply::HostNotFoundError ? 8 : 0);
    }
    reader.finish();
    if (reader.writeFailed()) failWriting(request, target->errorString());
    if (endedEarly(request, reply, reader.received())) {
        const QString message =
            QStringLiteral("The answer ended after %1 of %2 bytes")
                .arg(reader.received())
                .arg(reply.header(QNetworkRequest::ContentLengthHeader).toLongLong());
        logger().d(errorLogLine(request, QStringLiteral("RemoteHostClosedError"), message));
        throw HttpTransportError(message.toStdString(), QNetworkReply::RemoteHostClosedError, 0);
    }
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request that follows a redirect answer, or none when it is not to be followed.
std::optional<HttpRequest> redirected(const HttpRequest& request, const HttpResponse& answer) {
    QByteArray location;
    for (const auto& [name, value] : answer.headers)
        if (name.compare("Location", Qt::CaseInsensitive) == 0) location = value;
    if (location.isEmpty()) return std::nullopt;
    const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    // Never from an encrypted connection to a plain one.
    if (scheme == QLatin1String("http") &&
        request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    HttpRequest next = request;
    next.url = target;
    if (!sameOrigin(request.url, target))
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"})
            next.headers.removeIf(
                [name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    const bool keepsMethod =
        answer.status == 307 || answer.status == 308 ||
        (answer.status != 303 && (request.method == "GET" || request.method == "HEAD"));
    if (!keepsMethod) {
        next.method = "GET";
        next.body.clear();
        next.bodyStream.reset();
        for (const char* name : {"Content-Length", "Content-Type", "Content-Range"})
            next.headers.removeIf(
                [name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
    return next;
}

}  // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto port = [](const QUrl& url) {
        return url.port(
            url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    };
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

QString requestLogLine(const HttpRequest& request) {
    return QStringLiteral("--> %1 %2")
        .arg(QString::fromLatin1(request.method), addressWithoutQuery(request.url));
}

QString responseLogLine(const HttpRequest& request, int status) {
    return QStringLiteral("<-- %1 %2 %3")
        .arg(QString::number(status), QString::fromLatin1(request.method),
             addressWithoutQuery(request.url));
}

QString errorLogLine(const HttpRequest& request, const QString& errorType, const QString& message) {
    return QStringLiteral("<-- %1 %2 %3: %4")
        .arg(errorType, QString::fromLatin1(request.method), addressWithoutQuery(request.url),
             message);
}

HttpClient::HttpClient(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), timeout_(timeout) {}

QNetworkAccessManager* HttpClient::network() {
    // Made with the first request: the process's first access manager looks for Qt's network
    // plug-ins, which the start-up, where every client is made, need not wait for.
    if (!network_) network_ = MyHttpOverrides::createHttpClient(this);
    return network_;
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

void HttpClient::close() {
    closed_ = true;
    if (!network_) return;
    for (auto* reply : network_->findChildren<QNetworkReply*>()) reply->abort();
}

QByteArray HttpClient::formBody(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += name.toUtf8().toPercentEncoding("-._~").replace("%20", "+");
        body += '=';
        body += value.toUtf8().toPercentEncoding("-._~").replace("%20", "+");
    }
    return body;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    co_return co_await sendThrough(0, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::postForm(QUrl url, QList<QPair<QString, QString>> fields,
                                               HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = formBody(fields);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    co_return co_await send(std::move(request));
}

HttpInterceptor::Next HttpClient::nextStep(size_t index) {
    QPointer<HttpClient> self(this);
    return [self, index](HttpRequest next) -> QCoro::Task<HttpResponse> {
        if (!self)
            throw HttpTransportError("The client is gone", QNetworkReply::OperationCanceledError,
                                     0);
        return self->sendThrough(index + 1, std::move(next));
    };
}

QCoro::Task<HttpResponse> HttpClient::sendThrough(size_t index, HttpRequest request) {
    if (index >= interceptors_.size()) co_return co_await sendDirect(std::move(request));
    auto interceptor = interceptors_[index];
    // The interceptor's task is made in a statement of its own: GCC 12 destroys a temporary
    // closure or std::function inside a co_await expression twice.
    QCoro::Task<HttpResponse> pending = interceptor->intercept(std::move(request), nextStep(index));
    co_return co_await std::move(pending);
}

QCoro::Task<HttpResponse> HttpClient::sendDirect(HttpRequest request) {
    for (int hop = 0;; ++hop) {
        HttpResponse response = co_await sendOnce(request);
        if (hop >= request.maxRedirects || !isRedirect(response.status)) co_return response;
        std::optional<HttpRequest> next = redirected(request, response);
        if (!next) co_return response;
        request = std::move(*next);
    }
}

QCoro::Task<HttpResponse> HttpClient::sendOnce(const HttpRequest& request) {
    logger().d(requestLogLine(request));
    if (closed_) {
        logger().d(errorLogLine(request, QStringLiteral("ClosedClient"), QStringLiteral("closed")));
        throw HttpTransportError("The client is closed", QNetworkReply::OperationCanceledError, 0);
    }
    const std::shared_ptr<CorvantaCancelToken> token = request.cancelToken;
    if (token && token->isCancelled()) {
        logger().d(errorLogLine(request, QStringLiteral("Cancelled"), QStringLiteral("not sent")));
        throw ActionException::canceled();
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(int(request.stallTimeout.value_or(timeout_).count()));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    std::shared_ptr<QIODevice> upload;
    if (request.bodyStream) {
        upload = request.bodyStream->openForSend();
        const qint64 size = request.bodyStream->size();
        if (size >= 0 && request.header("Content-Length").isEmpty())
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, size);
        // Read as it is sent; a sequential device of unknown length is buffered by Qt first.
        if (size >= 0 || !request.header("Content-Length").isEmpty())
            networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    // Written under a temporary name; discarded unless committed.
    std::unique_ptr<QSaveFile> target;
    if (!request.saveTo.isEmpty()) {
        target = std::make_unique<QSaveFile>(request.saveTo);
        if (!target->open(QIODevice::WriteOnly)) failWriting(request, target->errorString());
    }
    // A GET or HEAD without a body goes out at once; with a body, even an empty one, Qt starts
    // the request only on the next turn of the event loop, and work done meanwhile (a listing
    // parsing the page before) delays it.
    const bool bodiless =
        !upload && request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD");
    QNetworkAccessManager* network = this->network();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        upload     ? network->sendCustomRequest(networkRequest, request.method, upload.get())
        : bodiless ? network->sendCustomRequest(networkRequest, request.method)
                   : network->sendCustomRequest(networkRequest, request.method, request.body),
        [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    // Qt may read the body until the reply is deleted, after this send has ended.
    if (upload) QObject::connect(raw, &QObject::destroyed, [upload] {});
    ScopedConnections connections;
    if (token)
        // Queued: the canceller's call returns before the reply finishes and this send goes on.
        connections.add(token->onCancel(raw, [raw] {
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
        }));
    const qint64 uploadSize = request.bodyStream ? request.bodyStream->size() : request.body.size();
    ReplyReader reader(raw, target.get(), request, uploadSize);
    std::unique_ptr<QTimer> deadline;
    if (request.timeout) {
        deadline = std::make_unique<QTimer>();
        deadline->setSingleShot(true);
        QObject::connect(deadline.get(), &QTimer::timeout, raw, &QNetworkReply::abort);
        deadline->start(*request.timeout);
    }
    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    requireWholeAnswer(request, *raw, reader, target.get(), closed_);
    HttpResponse response{
        raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reader.takeBody(), {}};
    for (const auto& pair : raw->rawHeaderPairs()) response.headers.append(pair);
    if (target && isSuccess(response.status) && !target->commit())
        failWriting(request, target->errorString());
    logger().d(responseLogLine(request, response.status));
    co_return response;
}

}  // namespace corvanta
