#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvanta {

class CorvantaCancelToken;
struct HttpResponse;

// The OCR service gave no usable document: a status other than 200, or a body that is not a
// PDF. The message is meant for the log; the user sees a general text.
class OcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The OCR service: a PDF or an image goes out as the multipart field "file", a searchable PDF
// comes back. The service address is the setting "ocr.host" (host and port, spoken over HTTPS).
class OcrClient {
public:
    static constexpr const char* kHostSetting = "ocr.host";

    // `host` empty: the setting's value.
    explicit OcrClient(QString host = {},
                       std::chrono::milliseconds timeout = std::chrono::minutes(10));

    // The recognised PDF, saved to a new private temporary file; its path. Throws OcrError for a
    // refused or broken answer, HttpTransportError when no answer came, std::runtime_error when
    // the file cannot be read or written. Nothing is left behind on failure.
    QCoro::Task<QString> readPdf(QString path);
    // The same for an image (sent with the PDF content type as well, as the service expects).
    QCoro::Task<QString> readImage(QString path);

    // The conversion service: the file goes out as the multipart field "file" to
    // "/FileUtils/ConvertToPdf" and its PDF comes back. Status 200 answers the bytes, 413 throws
    // OcrError "The file is too large", another status is logged and answers none; a request
    // cancelled through `cancel` throws ActionException::canceled(), a failed one the
    // transport's error. Large files may take long: see kConversionTimeout.
    QCoro::Task<std::optional<QByteArray>> convertToPdf(
        QString path, std::shared_ptr<CorvantaCancelToken> cancel);
    static constexpr std::chrono::seconds kConversionTimeout{43200};

    // Whether `bytes` open as a PDF document.
    static bool isPdf(const QByteArray& bytes);

private:
    QCoro::Task<QString> read(QString path, QString route);
    // Posts the file as the multipart field "file" to the route of the service.
    QCoro::Task<HttpResponse> post(QString path, QString route, QByteArray contentType,
                                   std::chrono::milliseconds timeout,
                                   std::shared_ptr<CorvantaCancelToken> cancel) const;
    QString host_;
    std::chrono::milliseconds timeout_;
};

}  // namespace corvanta
