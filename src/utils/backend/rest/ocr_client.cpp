/*
 * Sends a file to the OCR service and keeps the answer as a new file under a random name. The two
 * public reads differ only in the route they pass to read(), which streams the upload, checks
 * status and content and only then lets writeResult() touch the disk. A refused answer therefore
 * leaves no file.
 */
#include "utils/backend/rest/ocr_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <memory>

#include "utils/auth/client/http_client.h"
#include "utils/backend/rest/multipart_file_body.h"
#include "utils/backend/rest/rest_services.h"

namespace corvanta {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser;
// Names are short: a clash with an earlier result is tried again with another name.
constexpr int kNameAttempts = 100;

}  // namespace

OcrClient::OcrClient(QString folder) : folder_(std::move(folder)) {}

QString OcrClient::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ocr");
}

QString OcrClient::generateRandomString() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // sizeof counts the closing null, so bounded(62) gives an index from 0 to 61 and never the
    // null.
    for (int i = 0; i < 5; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return out;
}

QCoro::Task<QString> OcrClient::readPdf(QString filePath) {
    return read(std::move(filePath), QStringLiteral("/ocr/read"));
}

QCoro::Task<QString> OcrClient::readImage(QString filePath) {
    return read(std::move(filePath), QStringLiteral("/ocr/readimage"));
}

// Both strings are taken by value: a reference could dangle once the coroutine is suspended.
QCoro::Task<QString> OcrClient::read(QString filePath, QString path) {
    auto [body, contentType] = multipartFileBody(filePath, QStringLiteral("file"),
                                                 QFileInfo(filePath).fileName(), "application/pdf");
    HttpRequest request;
    request.method = "POST";
    request.url = ocrServiceUrl(path);
    request.setHeader("Content-Type", contentType);
    request.bodyStream = std::move(body);
    // Has to live until the answer is there; as a local it stays in the coroutine's frame across
    // co_await.
    auto client = std::make_unique<HttpClient>(std::chrono::minutes(10));
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.status != 200)
        throw RestServiceError(QStringLiteral("The OCR service answered with status %1")
                                   .arg(response.status)
                                   .toStdString());
    if (!looksLikePdf(response.body))
        throw RestServiceError("The OCR service answered without a PDF");
    co_return writeResult(response.body);
}

QString OcrClient::writeResult(const QByteArray& pdf) const {
    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral(".")))
        throw HttpFileError(QStringLiteral("Cannot create %1").arg(folder_).toStdString());
    // A folder needs the execute bit to be entered, so it gets one that the files do not.
    QFile::setPermissions(folder_, kOwnerOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        QFile file(dir.filePath(generateRandomString() + QStringLiteral(".pdf")));
        // Never into an existing file: another result, or a link someone placed there.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a name already in use is worth another try; any other cause ends the search at
            // once.
            if (file.exists()) continue;
            throw HttpFileError(QStringLiteral("Cannot write %1: %2")
                                    .arg(file.fileName(), file.errorString())
                                    .toStdString());
        }
        file.setPermissions(kOwnerOnly);
        // write() may only fill QFile's buffer, so flush() is needed to notice a full disk here.
        if (file.write(pdf) != pdf.size() || !file.flush()) {
            // Kept first, as remove() can change the error text.
            const QString error = file.errorString();
            file.remove();
            throw HttpFileError(
                QStringLiteral("Cannot write %1: %2").arg(file.fileName(), error).toStdString());
        }
        // QFile closes the file as it goes out of scope; the caller gets only the path and owns
        // the file from here.
        return file.fileName();
    }
    throw HttpFileError(QStringLiteral("No free name in %1").arg(folder_).toStdString());
}

}  // namespace corvanta
