/*
 * Presents one file as a complete multipart body without loading it: the head and the closing
 * boundary are kept in memory, and the file's bytes are fetched when the sender reads. Head, file
 * and tail share one range of positions, so the size is known before sending and the body can be
 * rewound.
 */
#include "utils/backend/rest/multipart_file_body.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace corvanta {
namespace {

// A quoted-string parameter of the part's head: quotes and line breaks would end it early.
QByteArray quotedParameter(const QString& value) {
    // Backslashes go first; later they would double the ones just added before quotes.
    QByteArray out = value.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    out.replace('\r', ' ');
    out.replace('\n', ' ');
    return out;
}

}  // namespace

MultipartFileDevice::MultipartFileDevice(const QString& path, const QString& field,
                                         const QString& fileName, const QByteArray& contentType)
    : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        throw HttpFileError(
            QStringLiteral("Cannot read %1: %2").arg(path, file_.errorString()).toStdString());
    fileSize_ = file_.size();
    // 128 random bits make it practically impossible that the boundary occurs in the file, which
    // is not searched for it.
    boundary_ = "corvanta-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    head_ = "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" +
            quotedParameter(field) + "\"; filename=\"" + quotedParameter(fileName) +
            "\"\r\nContent-Type: " + contentType + "\r\n\r\n";
    tail_ = "\r\n--" + boundary_ + "--\r\n";
    // Opens this device itself, not the file; QIODevice refuses reads before that.
    open(QIODevice::ReadOnly);
}

QByteArray MultipartFileDevice::contentTypeHeader() const {
    return "multipart/form-data; boundary=" + boundary_;
}

qint64 MultipartFileDevice::size() const {
    return head_.size() + fileSize_ + tail_.size();
}

bool MultipartFileDevice::seek(qint64 pos) {
    if (pos < 0 || pos > size()) return false;
    return QIODevice::seek(pos);
}

qint64 MultipartFileDevice::readData(char* data, qint64 maxSize) {
    // With a head of 200 bytes, a file of 1000 and a tail of 50, a read of 100 at position 1190
    // takes 10 bytes of the file and the 50 of the tail, and returns 60.
    qint64 at = pos();
    qint64 written = 0;
    while (written < maxSize && at < size()) {
        qint64 n = 0;
        if (at < head_.size()) {
            n = std::min<qint64>(maxSize - written, head_.size() - at);
            std::memcpy(data + written, head_.constData() + at, size_t(n));
        } else if (at < head_.size() + fileSize_) {
            const qint64 inFile = at - head_.size();
            if (file_.pos() != inFile && !file_.seek(inFile)) return written ? written : -1;
            n = file_.read(data + written, std::min<qint64>(maxSize - written, fileSize_ - inFile));
            // A file that has shrunk since it was opened ends in -1 here, after any bytes already
            // gathered are handed over; size() still counts the old length.
            if (n <= 0) return written ? written : -1;
        } else {
            const qint64 inTail = at - head_.size() - fileSize_;
            n = std::min<qint64>(maxSize - written, tail_.size() - inTail);
            std::memcpy(data + written, tail_.constData() + inTail, size_t(n));
        }
        written += n;
        at += n;
    }
    return written;
}

MultipartFileBody multipartFileBody(const QString& path, const QString& field,
                                    const QString& fileName, const QByteArray& contentType) {
    auto device = std::make_shared<MultipartFileDevice>(path, field, fileName, contentType);
    // Fetched first, as the device is moved away in the next statement.
    const QByteArray header = device->contentTypeHeader();
    return {std::make_shared<StreamedBody>(std::move(device)), header};
}

}  // namespace corvanta
