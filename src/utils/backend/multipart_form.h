#pragma once

#include <QByteArray>
#include <QString>

namespace corvanta {

// A "multipart/form-data" body with one file field.
struct MultipartForm {
    QByteArray contentType;  // the header value, with the boundary
    QByteArray body;
};

// The file's bytes under `fieldName` with the given file name and content type. The boundary
// is random and the file name is escaped, so neither can end the part early.
MultipartForm multipartFileForm(const QString& fieldName, const QString& fileName,
                                const QByteArray& fileContentType, const QByteArray& content);

}  // namespace corvanta
