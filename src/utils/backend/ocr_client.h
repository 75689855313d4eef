#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>

#include "utils/backend/rest/rest_services.h"

namespace corvanta {

// The OCR service gave no usable document: a status other than 200, or a body that is not a
// PDF. The message is meant for the log; the user sees a general text.
class OcrError : public RestServiceError {
public:
    using RestServiceError::RestServiceError;
};

// The OCR service: a PDF or an image goes out as the multipart field "file", a searchable PDF
// comes back. The service address is the setting "ocr.host" (host and port, spoken over HTTPS).
class OcrClient {
public:
    static constexpr const char* kHostSetting = restSettings::kOcrHost;

    // `host` empty: the setting's value.
    explicit OcrClient(QString host = {},
                       std::chrono::milliseconds timeout = std::chrono::minutes(10));

    // The recognised PDF, saved to a new private temporary file named after the source with
    // ".pdf" (five random letters or digits when the source's name leaves nothing); its path.
    // The file is streamed from disk. Throws OcrError for a
    // refused or broken answer, HttpTransportError when no answer came, std::runtime_error when
    // the file cannot be read or written. Nothing is left behind on failure.
    QCoro::Task<QString> readPdf(QString path);
    // The same for an image (sent with the PDF content type as well, as the service expects).
    QCoro::Task<QString> readImage(QString path);

    // Whether `bytes` open as a PDF document.
    static bool isPdf(const QByteArray& bytes);
    // Five characters drawn from letters and digits.
    static QString generateRandomString();

private:
    QCoro::Task<QString> read(QString path, QString route);
    QString host_;
    std::chrono::milliseconds timeout_;
};

}  // namespace corvanta
