#include "utils/auth/client/http_client.h"

#include <qcoro/qcoronetworkreply.h>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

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

namespace {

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

}  // namespace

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
    : QObject(parent), network_(MyHttpOverrides::createHttpClient(this)), timeout_(timeout) {}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

void HttpClient::close() {
    closed_ = true;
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
    co_return co_await send(HttpRequest{"GET", std::move(url), std::move(headers), {}});
}

QCoro::Task<HttpResponse> HttpClient::postForm(QUrl url, QList<QPair<QString, QString>> fields,
                                               HttpHeaders headers) {
    HttpRequest request{"POST", std::move(url), std::move(headers), formBody(fields)};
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
    logger().d(requestLogLine(request));
    if (closed_) {
        logger().d(errorLogLine(request, QStringLiteral("ClosedClient"), QStringLiteral("closed")));
        throw HttpTransportError("The client is closed", QNetworkReply::OperationCanceledError, 0);
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(int(timeout_.count()));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network_->sendCustomRequest(networkRequest, request.method, request.body),
        [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto error = reply->error();
        const QString errorType = QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
        const QString message = withoutQuery(reply->errorString(), request.url);
        logger().d(errorLogLine(request, errorType, message));
        throw HttpTransportError(QStringLiteral("%1: %2").arg(errorType, message).toStdString(),
                                 error, error == QNetworkReply::HostNotFoundError ? 8 : 0);
    }
    HttpResponse response{status.toInt(), reply->readAll(), {}};
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
    logger().d(responseLogLine(request, response.status));
    co_return response;
}

}  // namespace corvanta
