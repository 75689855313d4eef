/*
 * Sends a file to the OCR service and stores the PDF it answers with as a temporary file, whose
 * path is the result. Both public readers differ only in the route they pass to the shared read
 * step. The answer is checked for status and content before anything is written, so a failed
 * request leaves no file behind.
 */
#include "utils/backend/ocr_client.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "utils/auth/client/http_client.h"
#include "utils/backend/multipart_form.h"
#include "utils/pdf_module.h"
#include "utils/service_settings.h"
#include "utils/temporary_downloads.h"

namespace corvanta {

QString OcrClient::generateRandomString() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // The size less one leaves out the terminating zero, and the bound itself is excluded, so the
    // index runs from 0 to 61.
    for (int i = 0; i < 5; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return out;
}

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
    // A cheap test that spares loading a document for an answer that is plainly something else;
    // the prefix alone is not enough to pass.
    if (!bytes.startsWith("%PDF-")) return false;
    // Declared before the document so that it outlives it, as the document reads from it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<pdf::Document> document = pdf::makeDocument();
    if (!document) return false;
    const bool ok = document->load(&buffer) == pdf::LoadError::none && document->pageCount() > 0;
    document->close();
    return ok;
}

// Both parameters are taken by value: the coroutine suspends while sending and needs the path
// again afterwards to name the result.
QCoro::Task<QString> OcrClient::read(QString path, QString route) {
    // Fails before the file is opened or a request is built.
    if (host_.isEmpty()) throw OcrError("No OCR service address is set");
    MultipartForm form = multipartFileForm(path, QStringLiteral("file"), QFileInfo(path).fileName(),
                                           "application/pdf");
    HttpRequest request;
    request.method = "POST";
    request.url = ocrServiceUrl(route, host_);
    // Carries the boundary that the streamed body below was built with.
    request.setHeader("Content-Type", form.contentType);
    request.bodyStream = std::move(form.body);
    HttpClient client(timeout_);
    const HttpResponse response = co_await client.send(std::move(request));
    if (response.status != 200)
        throw OcrError("The OCR service answered with status " + std::to_string(response.status));
    if (!isPdf(response.body)) throw OcrError("The OCR service answered with no PDF document");

    // Named after its source, in a folder of its own: the dialog that continues with the copy
    // shows that name and uploads under it.
    QString stem = QFileInfo(path).completeBaseName();
    // A source called ".pdf" has an empty base name and gets five random characters; "scan.v2.pdf"
    // keeps "scan.v2".
    if (stem.trimmed().isEmpty()) stem = generateRandomString();
    const QString target = createTemporaryDownloadFile(stem + QStringLiteral(".pdf"));
    // The permissions are narrowed before the first byte is written, which needs the file to exist
    // already. The flush brings out errors that buffered writing would hide.
    QFile out(target);
    // The recognised document is the user's: readable by its owner only.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(response.body) != response.body.size() || !out.flush()) {
        // Closed first, since some systems refuse to delete an open file; no partial document
        // remains for the caller to find.
        out.close();
        discardTemporaryDownloadFile(target);
        throw std::runtime_error("Cannot write the recognised document");
    }
    out.close();
    co_return target;
}

}  // namespace corvanta
