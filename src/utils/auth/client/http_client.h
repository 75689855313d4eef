#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;
class QNetworkAccessManager;

namespace corvanta {

class CorvantaCancelToken;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// Bytes transferred so far and the total, -1 while the total is unknown.
using HttpProgress = std::function<void(qint64 done, qint64 total)>;
// One piece of a 2xx answer's body as it arrives, with the announced total (-1 when unknown).
using HttpPieces = std::function<void(const QByteArray& piece, qint64 total)>;

// A streamed body was already sent once and its device cannot go back to the start.
class HttpBodyNotRepeatableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A local file of a request could not be read (a streamed body) or written (an answer).
class HttpFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request body that Qt reads as it sends, for bodies too large to hold in memory (a file).
// Copies of a request share it, and a request can go out once more (after a refused token): a
// file is opened afresh for every send, another device is sent again from where it stood when
// the body was made, which a sequential device cannot do.
class StreamedBody {
public:
    // `device` must be open for reading.
    explicit StreamedBody(std::shared_ptr<QIODevice> device);
    // The file, opened for reading now; throws HttpFileError naming it when it cannot be.
    static std::shared_ptr<StreamedBody> file(const QString& path);
    // `length` bytes of the file from `offset` (one chunk of an upload), opened now and afresh
    // for a repeated send; throws HttpFileError when the file cannot be read or is too short.
    static std::shared_ptr<StreamedBody> fileRange(const QString& path, qint64 offset,
                                                   qint64 length);

    // The bytes a send takes; -1 for a sequential device, which does not know.
    qint64 size() const { return size_; }
    // The device for the next send, at the body's start. Throws HttpBodyNotRepeatableError when
    // a device cannot go back there, HttpFileError when the file cannot be opened again.
    std::shared_ptr<QIODevice> openForSend();

private:
    std::shared_ptr<QIODevice> openFile() const;

    // A file body's path; empty for a given device.
    QString path_;
    // The part of the file; a length of -1 takes the whole file.
    qint64 offset_ = 0;
    qint64 length_ = -1;
    std::shared_ptr<QIODevice> device_;
    qint64 start_ = 0;
    qint64 size_ = -1;
    bool sent_ = false;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Sent instead of `body` when set.
    std::shared_ptr<StreamedBody> bodyStream;
    // When not empty, the body of a 2xx answer is written to this file as it arrives instead of
    // into the response: under a temporary name, renamed to this one once complete. A failed,
    // cancelled or otherwise answered request leaves the file as it was.
    QString saveTo;
    // Cancelling aborts the request; it then fails with ActionException::canceled().
    std::shared_ptr<CorvantaCancelToken> cancelToken;
    HttpProgress onUploadProgress;
    HttpProgress onDownloadProgress;
    // When set, the body of a 2xx answer is handed here piece by piece and not collected.
    HttpPieces onPiece;
    // The request fails when no byte moves for this long (default: the client's time-out)...
    std::optional<std::chrono::milliseconds> stallTimeout;
    // ...or when the whole exchange takes longer than this (default: no limit).
    std::optional<std::chrono::milliseconds> timeout;
    // How many redirects (301, 302, 303, 307, 308 with a Location) are followed; 0 hands them
    // back as answers. A redirect to another origin goes without the credentials headers, one
    // from https to http is not followed.
    int maxRedirects = 0;

    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
};

// A request that got no answer, or only part of one: no connection, a time-out (networkError
// QNetworkReply::TimeoutError), a connection lost in the middle of the answer, a closed client.
// `osErrorCode` is 8 when the host name could not be resolved (the code the sign-in check waits
// out).
class HttpTransportError : public std::runtime_error {
public:
    HttpTransportError(const std::string& message, int networkError, int osErrorCode)
        : std::runtime_error(message), networkError(networkError), osErrorCode(osErrorCode) {}
    int networkError;
    int osErrorCode;
};

// Sits between a client and the network: may change a request, and answers it through `next`.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    using Next = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;
    virtual QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) = 0;
};

// An HTTP client with time-outs, a request logger that writes no secrets, and interceptors.
// Every status is an answer; only requests without a whole one fail (HttpTransportError), and
// cancelled ones (ActionException::canceled()). Bodies can stream from a device and answers to a
// file, with progress.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                        QObject* parent = nullptr);
    ~HttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Shortcuts.
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> postForm(QUrl url, QList<QPair<QString, QString>> fields,
                                       HttpHeaders headers = {});

    // Interceptors run in the order added; the client keeps them alive with shared ownership.
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    // Aborts every open request; later requests fail at once.
    void close();
    bool closed() const { return closed_; }

    // The request without interceptors, for replays; follows redirects as the request allows.
    QCoro::Task<HttpResponse> sendDirect(HttpRequest request);

    // "application/x-www-form-urlencoded" body: names and values escaped, blanks as "+".
    static QByteArray formBody(const QList<QPair<QString, QString>>& fields);

private:
    // One exchange on the wire.
    QCoro::Task<HttpResponse> sendOnce(const HttpRequest& request);
    QCoro::Task<HttpResponse> sendThrough(size_t index, HttpRequest request);
    // What the interceptor at `index` calls to go on.
    HttpInterceptor::Next nextStep(size_t index);

    QNetworkAccessManager* network();

    QNetworkAccessManager* network_ = nullptr;
    std::chrono::milliseconds timeout_;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
    bool closed_ = false;
};

// Same scheme, host and port (the scheme's default when none is written).
bool sameOrigin(const QUrl& a, const QUrl& b);

// The request logger's lines: method and address without query or fragment, status, error.
QString requestLogLine(const HttpRequest& request);
QString responseLogLine(const HttpRequest& request, int status);
QString errorLogLine(const HttpRequest& request, const QString& errorType, const QString& message);

}  // namespace corvanta
