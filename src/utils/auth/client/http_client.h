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
#include <stdexcept>

class QNetworkAccessManager;

namespace corvanta {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
};

// A request that got no answer: no connection, a time-out, a closed client. `osErrorCode` is
// 8 when the host name could not be resolved (the code the sign-in check waits out).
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
// Every status is an answer; only requests without one fail (HttpTransportError).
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

    // The request without interceptors, for replays.
    QCoro::Task<HttpResponse> sendDirect(HttpRequest request);

    // "application/x-www-form-urlencoded" body: names and values escaped, blanks as "+".
    static QByteArray formBody(const QList<QPair<QString, QString>>& fields);

private:
    QCoro::Task<HttpResponse> sendThrough(size_t index, HttpRequest request);
    // What the interceptor at `index` calls to go on.
    HttpInterceptor::Next nextStep(size_t index);

    QNetworkAccessManager* network_;
    std::chrono::milliseconds timeout_;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
    bool closed_ = false;
};

// The request logger's lines: method and address without query or fragment, status, error.
QString requestLogLine(const HttpRequest& request);
QString responseLogLine(const HttpRequest& request, int status);
QString errorLogLine(const HttpRequest& request, const QString& errorType, const QString& message);

}  // namespace corvanta
