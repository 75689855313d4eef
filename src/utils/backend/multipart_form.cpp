#include "utils/backend/multipart_form.h"

#include <QRandomGenerator>

namespace corvanta {

namespace {
// Quotes and line breaks would end the header value; they are percent-encoded as browsers do.
QByteArray headerParameter(const QString& value) {
    QByteArray out = value.toUtf8();
    out.replace('%', "%25").replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}
}  // namespace

MultipartForm multipartFileForm(const QString& fieldName, const QString& fileName,
                                const QByteArray& fileContentType, const QByteArray& content) {
    QByteArray boundary = "----CorvantaFormBoundary";
    for (int i = 0; i < 4; ++i)
        boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16);
    MultipartForm form;
    form.contentType = "multipart/form-data; boundary=" + boundary;
    form.body.reserve(content.size() + 512);
    form.body += "--" + boundary + "\r\n";
    form.body += "Content-Disposition: form-data; name=\"" + headerParameter(fieldName) +
                 "\"; filename=\"" + headerParameter(fileName) + "\"\r\n";
    form.body += "Content-Type: " + fileContentType + "\r\n\r\n";
    form.body += content;
    form.body += "\r\n--" + boundary + "--\r\n";
    return form;
}

}  // namespace corvanta
