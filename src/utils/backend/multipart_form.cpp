/*
 * Builds an upload body from three consecutive pieces: a head and a tail held in memory, and a
 * file read on demand between them. The constructor fixes all three lengths, and size, seek and
 * readData then treat them as one continuous range of bytes. The content type must travel with the
 * body it came from, since both carry the same boundary.
 */
#include "utils/backend/multipart_form.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace corvanta {

namespace {
// Quotes and line breaks would end the header value; they are percent-encoded as browsers do.
QByteArray headerParameter(const QString& value) {
    QByteArray out = value.toUtf8();
    // The percent sign goes first; otherwise the "%22" made from a quote would itself be encoded
    // to "%2522".
    out.replace('%', "%25").replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}
}  // namespace

MultipartFileDevice::MultipartFileDevice(const QString& path, const QString& fieldName,
                                         const QString& fileName, const QByteArray& fileContentType)
    : file_(path) {
    // A folder opens on some systems but has no bytes to send.
    if (!QFileInfo(path).isFile() || !file_.open(QIODevice::ReadOnly))
        throw HttpFileError(
            QStringLiteral("Cannot read %1: %2").arg(path, file_.errorString()).toStdString());
    // Taken once, so that size() stays constant while the body is sent; bytes appended to the file
    // later are not read.
    fileSize_ = file_.size();
    boundary_ = "----CorvantaFormBoundary";
    for (int i = 0; i < 4; ++i)
        boundary_ += QByteArray::number(QRandomGenerator::global()->generate(), 16);
    head_ = "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" +
            headerParameter(fieldName) + "\"; filename=\"" + headerParameter(fileName) +
            "\"\r\nContent-Type: " + fileContentType + "\r\n\r\n";
    // The leading line break belongs to the boundary, not to the file's content.
    tail_ = "\r\n--" + boundary_ + "--\r\n";
    // Opens this device itself, apart from file_; reads from it fail until then.
    open(QIODevice::ReadOnly);
}

QByteArray MultipartFileDevice::contentTypeHeader() const {
    return "multipart/form-data; boundary=" + boundary_;
}

qint64 MultipartFileDevice::size() const {
    return head_.size() + fileSize_ + tail_.size();
}

bool MultipartFileDevice::seek(qint64 pos) {
    // A position equal to the size is allowed and means the end.
    if (pos < 0 || pos > size()) return false;
    return QIODevice::seek(pos);
}

qint64 MultipartFileDevice::readData(char* data, qint64 maxSize) {
    // The device's position does not move inside this loop, so a local one is kept. With a head of
    // 100 bytes, a read of 120 from the start takes 100 from the head and 20 from the file.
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
            // A file that has shrunk since construction gives no bytes here. Bytes already
            // gathered are handed over first; with none, the read fails instead of ending the body
            // short.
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

MultipartForm multipartFileForm(const QString& path, const QString& fieldName,
                                const QString& fileName, const QByteArray& fileContentType) {
    auto device = std::make_shared<MultipartFileDevice>(path, fieldName, fileName, fileContentType);
    // Fetched before the device is moved into the body below.
    QByteArray contentType = device->contentTypeHeader();
    return {std::move(contentType), std::make_shared<StreamedBody>(std::move(device))};
}

}  // namespace corvanta
