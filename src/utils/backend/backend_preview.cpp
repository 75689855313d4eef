/*
 * Uploads a file as a multipart form and turns a successful answer into the address of its preview
 * page. Progress starts at 0, follows the bytes sent, and closes with one final report at 100,
 * with an error text if no address was obtained.
 */
#include "utils/auth/client/http_client.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/multipart_form.h"
#include "utils/backend/preview_ticket.h"

namespace corvanta {

namespace {
const QString kUploadError = QStringLiteral("Error while uploading");
}

QCoro::Task<std::optional<QString>> BackendClient::getPreviewUrl(QString path, QString fileName,
                                                                 PreviewProgress progress) {
    const auto report = [&progress](double percentage, bool done, std::optional<QString> error) {
        if (progress) progress(percentage, done, std::move(error));
    };
    const QHash<QString, QString> headers = co_await primaryHttpHeaders();
    // Streamed from disk: previews may be of files larger than memory.
    MultipartForm form =
        multipartFileForm(path, QStringLiteral("fileData"), fileName, "application/octet-stream");

    HttpRequest request;
    request.method = "POST";
    request.url =
        QUrl(restBaseUrl() + QStringLiteral("/OnlyOfficePreview/api/DMS/OnlyOfficePreviewSession"));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setHeader("Content-Type", form.contentType);
    request.bodyStream = std::move(form.body);
    // Captures its own copy of the callback, as the request is moved away. An unknown or zero
    // total is skipped to avoid dividing by zero; 50 of 200 bytes reports 25.
    request.onUploadProgress = [progress](qint64 sent, qint64 total) {
        if (progress && total > 0) progress(double(sent) / double(total) * 100.0, false, {});
    };
    report(0, false, std::nullopt);
    HttpClient client(std::chrono::hours(12));
    const HttpResponse response = co_await client.send(std::move(request));
    if (response.status == 200) {
        if (auto url = previewPageUrl(restBaseUrl(), response.body)) {
            report(100, true, std::nullopt);
            co_return url;
        }
    }
    // Reached both by a status other than 200 and by a 200 whose body yields no page address.
    report(100, true, kUploadError);
    co_return std::nullopt;
}

}  // namespace corvanta
