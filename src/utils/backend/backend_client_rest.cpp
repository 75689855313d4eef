// The plain HTTP services: preview sessions, PDF conversion, host codes, client registrations.
#include <QDebug>
#include <QFileInfo>
#include <chrono>

#include "utils/auth/client/http_client.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_documents.h"
#include "utils/backend/rest/multipart_file_body.h"
#include "utils/backend/rest/rest_services.h"
#include "utils/cancel_token.h"
#include "utils/json.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

constexpr const char* kPreviewSessionPath = "/OnlyOfficePreview/api/DMS/OnlyOfficePreviewSession";
constexpr const char* kPreviewPagePath = "/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/";
const QString kUploadError = QStringLiteral("Error while uploading");
// Conversions of large documents may take hours.
constexpr auto kConversionTimeout = std::chrono::hours(12);
// A preview upload fails after this long without any progress.
constexpr auto kPreviewTimeout = std::chrono::minutes(5);

// The ticket of a preview answer as text; empty when there is none.
QString ticketOf(const QByteArray& body) {
    const json answer = json::parse(body.toStdString(), nullptr, false);
    if (!answer.is_object()) return {};
    const auto it = answer.find("ticket");
    if (it == answer.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number()) return QString::fromStdString(it->dump());
    return {};
}

QString hostOfCode(const QString& code) {
    const json table = json::parse(
        ServiceSettings::instance().value(QLatin1String(restSettings::kHostCodes)).toStdString(),
        nullptr, false);
    if (!table.is_object()) return {};
    const std::string wanted = code.toLower().toStdString();
    for (const auto& [key, host] : table.items()) {
        if (host.is_string() && QString::fromStdString(key).toLower().toStdString() == wanted)
            return QString::fromStdString(host.get<std::string>());
    }
    return {};
}

}  // namespace

QCoro::Task<std::optional<QString>> BackendClient::getPreviewUrl(QString filePath, QString fileName,
                                                                 PreviewProgress onProgress) {
    const QHash<QString, QString> headers = co_await primaryHttpHeaders();
    const QString base = restBaseUrl();
    auto [body, contentType] = multipartFileBody(filePath, QStringLiteral("fileData"), fileName,
                                                 "application/octet-stream");
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base + QLatin1String(kPreviewSessionPath));
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setHeader("Content-Type", contentType);
    request.bodyStream = std::move(body);
    request.onUploadProgress = [onProgress](qint64 done, qint64 total) {
        if (onProgress && total > 0) onProgress(double(done) / double(total) * 100.0, false, {});
    };
    auto client = std::make_unique<HttpClient>(kPreviewTimeout);
    const HttpResponse response = co_await client->send(std::move(request));
    const QString ticket = response.status == 200 ? ticketOf(response.body) : QString();
    if (ticket.isEmpty()) {
        if (onProgress) onProgress(100.0, true, kUploadError);
        co_return std::nullopt;
    }
    if (onProgress) onProgress(100.0, true, std::nullopt);
    // The ticket is one path segment, whatever it holds.
    co_return base + QLatin1String(kPreviewPagePath) +
        QString::fromLatin1(QUrl::toPercentEncoding(ticket));
}

QCoro::Task<std::optional<QByteArray>> BackendClient::convertToPdf(
    QString filePath, std::shared_ptr<CorvantaCancelToken> cancelToken) {
    auto [body, contentType] =
        multipartFileBody(filePath, QStringLiteral("file"), QFileInfo(filePath).fileName(),
                          "application/octet-stream");
    HttpRequest request;
    request.method = "POST";
    request.url = ocrServiceUrl(QStringLiteral("/FileUtils/ConvertToPdf"));
    request.setHeader("Content-Type", contentType);
    request.bodyStream = std::move(body);
    request.cancelToken = std::move(cancelToken);
    auto client = std::make_unique<HttpClient>(kConversionTimeout);
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.status == 200) {
        // A proxy's or server's page under status 200 is not the document.
        if (looksLikePdf(response.body)) co_return response.body;
        qDebug() << "Conversion answered without a PDF";
        co_return std::nullopt;
    }
    qDebug() << response.status;
    if (response.status == 413) throw RestServiceError("The file is too large");
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> BackendClient::getHostByCode(QString code) {
    const QString known = hostOfCode(code);
    if (!known.isEmpty()) co_return known;
    // The code becomes part of a host name: anything but one label could pick another host.
    if (!isHostLabel(code)) co_return std::nullopt;
    const QString suffix =
        ServiceSettings::instance().value(QLatin1String(restSettings::kStorageHostSuffix));
    if (suffix.isEmpty()) co_return std::nullopt;
    const QString host = (code + QStringLiteral(".storage.") + suffix).toLower();
    try {
        auto client = std::make_unique<HttpClient>();
        co_await client->get(QUrl(QStringLiteral("https://") + host));
        co_return host;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<BackEndClientAppRegistration>> BackendClient::getClientAppRegistration(
    QString host) {
    try {
        json variables = {{"code", host.toStdString()}};
        const auto result = co_await runDocument(
            anonymous_, documents::kClientAppRegistrationByHost, std::move(variables));
        if (result.hasException() || !result.data.is_object()) co_return std::nullopt;
        const auto it = result.data.find("clientAppRegistrationByHost");
        if (it == result.data.end() || !it->is_object()) co_return std::nullopt;
        co_return BackEndClientAppRegistration::fromBackEnd(*it);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace corvanta
