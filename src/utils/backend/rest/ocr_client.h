#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

namespace corvanta {

// Text recognition by the OCR service: a PDF or an image comes back as a PDF with text, kept
// as a new file in a folder of this user only. Holds nothing between calls.
class OcrClient {
public:
    // `folder` receives the results; by default a private folder in the user's cache.
    explicit OcrClient(QString folder = defaultFolder());

    // The path of the recognised PDF. Throws RestServiceError when the service did not answer
    // 200 with a PDF, HttpTransportError when it could not be reached, HttpFileError when the
    // file cannot be read or the result cannot be written.
    QCoro::Task<QString> readPdf(QString filePath);
    QCoro::Task<QString> readImage(QString filePath);

    // Five characters drawn from letters and digits.
    static QString generateRandomString();
    static QString defaultFolder();

private:
    QCoro::Task<QString> read(QString filePath, QString path);
    QString writeResult(const QByteArray& pdf) const;

    QString folder_;
};

}  // namespace corvanta
