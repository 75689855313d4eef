#include "utils/backend/ocr_client.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>

#include "features/file_manager/utils/temporary_downloads.h"
#include "utils/auth/client/http_client.h"
#include "utils/backend/multipart_form.h"
#include "utils/logger.h"
#include "utils/service_settings.h"

namespace corvanta {

OcrClient::OcrClient(QString host, std::chrono::milliseconds timeout)
    : host_(host.isEmpty() ? ServiceSettings::instance().value(QLatin1String(kHostSetting))
                           : std::move(host)),
      timeout_(timeout) {}

QCoro::Task<QString> OcrClient::readPdf(QString path) {
    auto pending = read(std::move(path), QStringLiteral("/ocr/read"));
    co_return co_await std::move(pending);
}

QCoro::Task<QString> OcrClient::readImage(QString path) {
    auto pending = read(std::move(path), QStringLiteral("/ocr/readimage"));
    co_return co_await std::move(pending);
}

bool OcrClient::isPdf(const QByteArray& bytes) {
    if (!bytes.startsWith("%PDF-")) return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const bool ok = document.error() == QPdfDocument::Error::None && document.pageCount() > 0;
    document.close();
    return ok;
}

QCoro::Task<std::optional<QByteArray>> OcrClient::convertToPdf(
    QString path, std::shared_ptr<CorvantaCancelToken> cancel) {
    auto pending = post(std::move(path), QStringLiteral("/FileUtils/ConvertToPdf"),
                        "application/octet-stream", kConversionTimeout, std::move(cancel));
    const HttpResponse response = co_await std::move(pending);
    if (response.status == 413) throw OcrError("The file is too large");
    if (response.status != 200) {
        logger().d(QStringLiteral("PDF conversion answered with status %1").arg(response.status));
        co_return std::nullopt;
    }
    co_return response.body;
}

QCoro::Task<HttpResponse> OcrClient::post(QString path, QString route, QByteArray contentType,
                                          std::chrono::milliseconds timeout,
                                          std::shared_ptr<CorvantaCancelToken> cancel) const {
    if (host_.isEmpty()) throw OcrError("No OCR service address is set");
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + QFileInfo(path).fileName().toStdString());
    const QByteArray content = file.readAll();
    file.close();

    const MultipartForm form =
        multipartFileForm(QStringLiteral("file"), QFileInfo(path).fileName(), contentType, content);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://%1%2").arg(host_, route));
    request.setHeader("Content-Type", form.contentType);
    request.body = form.body;
    request.cancelToken = std::move(cancel);
    HttpClient client(timeout);
    co_return co_await client.send(std::move(request));
}

QCoro::Task<QString> OcrClient::read(QString path, QString route) {
    auto pending = post(path, std::move(route), "application/pdf", timeout_, nullptr);
    const HttpResponse response = co_await std::move(pending);
    if (response.status != 200)
        throw OcrError("The OCR service answered with status " + std::to_string(response.status));
    if (!isPdf(response.body)) throw OcrError("The OCR service answered with no PDF document");

    const QString target =
        createTemporaryDownloadFile(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
    QFile out(target);
    // The recognised document is the user's: readable by its owner only.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(response.body) != response.body.size() || !out.flush()) {
        out.close();
        discardTemporaryDownloadFile(target);
        throw std::runtime_error("Cannot write the recognised document");
    }
    out.close();
    co_return target;
}

}  // namespace corvanta
