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
    MultipartFileDevice(const QString& path, const QString& field, const QString& fileName,
                        const QByteArray& contentType);

    // The value of the request's "Content-Type" header.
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

struct MultipartFileBody {
    std::shared_ptr<StreamedBody> body;
    QByteArray contentType;
};

// The body and its content type for one file field; throws HttpFileError when the file
// cannot be read.
MultipartFileBody multipartFileBody(const QString& path, const QString& field,
                                    const QString& fileName, const QByteArray& contentType);

}  // namespace corvanta
