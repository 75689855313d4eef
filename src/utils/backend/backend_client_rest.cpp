// The plain HTTP services besides the preview: PDF conversion, host codes, client registrations.
#include <QDebug>
#include <QFileInfo>
#include <chrono>

#include "utils/auth/client/http_client.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_documents.h"
#include "utils/backend/multipart_form.h"
#include "utils/backend/ocr_client.h"
#include "utils/backend/rest/rest_services.h"
#include "utils/cancel_token.h"
#include "utils/json.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

// Conversions of large documents may take hours.
constexpr auto kConversionTimeout = std::chrono::hours(12);

// Finds the host for a code in the JSON object kept in the settings. The parse is told not to
// throw, so malformed text becomes a value that is no object and ends as an empty string. The keys
// are walked because both sides are compared in lower case: code "ABC" finds the key "abc". An
// entry whose host is not a string is passed over.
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

// Returns the PDF, or nullopt when the service answers with another status or with something that
// is not a PDF. Status 413 alone is thrown, so a caller can tell the user about the size. The
// parameters are taken by value because the coroutine still needs them after its caller has moved
// on.
QCoro::Task<std::optional<QByteArray>> BackendClient::convertToPdf(
    QString filePath, std::shared_ptr<CorvantaCancelToken> cancelToken) {
    MultipartForm form =
        multipartFileForm(filePath, QStringLiteral("file"), QFileInfo(filePath).fileName(),
                          "application/octet-stream");
    HttpRequest request;
    request.method = "POST";
    request.url = ocrServiceUrl(QStringLiteral("/FileUtils/ConvertToPdf"));
    // The header must come from the form itself, since a multipart content type names the boundary
    // that separates the parts of this very body.
    request.setHeader("Content-Type", form.contentType);
    request.bodyStream = std::move(form.body);
    request.cancelToken = std::move(cancelToken);
    auto client = std::make_unique<HttpClient>(kConversionTimeout);
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.status == 200) {
        // A proxy's or server's page under status 200 is not the document.
        if (OcrClient::isPdf(response.body)) co_return response.body;
        qDebug() << "Conversion answered without a PDF";
        co_return std::nullopt;
    }
    qDebug() << response.status;
    if (response.status == 413) throw RestServiceError("The file is too large");
    co_return std::nullopt;
}

// Applies the same rules as getHostByCode but contacts no host, so the result may be a name that
// does not exist. The table wins; otherwise code "Acme" gives "acme.storage." followed by the
// configured suffix in lower case. A code that is no single label, or a missing suffix, gives an
// empty list.
QStringList BackendClient::hostsOfCodeWithoutProbe(const QString& code) {
    const QString known = hostOfCode(code);
    if (!known.isEmpty()) return {known};
    const QString suffix =
        ServiceSettings::instance().value(QLatin1String(restSettings::kStorageHostSuffix));
    if (!isHostLabel(code) || suffix.isEmpty()) return {};
    return {(code + QStringLiteral(".storage.") + suffix).toLower()};
}

// A host from the table is returned without a request. A host built from the code is returned only
// after it has answered once.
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
        // The response itself is not looked at: the host counts as found when get returns and as
        // unknown when it throws.
        co_await client->get(QUrl(QStringLiteral("https://") + host));
        co_return host;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Failures end as nullopt, whether the request throws, the backend reports an error or the field
// is absent or null, so a caller cannot tell them apart.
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
