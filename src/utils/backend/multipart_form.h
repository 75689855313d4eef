#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>

#include "utils/auth/client/http_client.h"

namespace corvanta {

// A "multipart/form-data" body of one file field, read from the file as it is sent so that a
// large file never sits in memory: the part's head, the file's bytes, the closing boundary.
class MultipartFileDevice : public QIODevice {
    Q_OBJECT
public:
    // Throws HttpFileError when the file cannot be opened.
    MultipartFileDevice(const QString& path, const QString& fieldName, const QString& fileName,
                        const QByteArray& fileContentType);

    // The value of the request's "Content-Type" header, with the boundary.
    QByteArray contentTypeHeader() const;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray boundary_;
    QByteArray head_;
    QByteArray tail_;
    QFile file_;
    qint64 fileSize_ = 0;
};

struct MultipartForm {
    QByteArray contentType;  // the header value, with the boundary
    std::shared_ptr<StreamedBody> body;
};

// The file at `path` under `fieldName` with the given file name and content type. The boundary
// is random and the file name is escaped, so neither can end the part early. Throws
// HttpFileError when the file cannot be read.
MultipartForm multipartFileForm(const QString& path, const QString& fieldName,
                                const QString& fileName, const QByteArray& fileContentType);

}  // namespace corvanta
