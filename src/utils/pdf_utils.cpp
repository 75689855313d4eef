#include "utils/pdf_utils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfDocument>

#include "utils/logger.h"

namespace corvanta {

namespace {
constexpr qint64 kLargeFileBytes = 5 * 1024 * 1024;

QString pdfErrorText(QPdfDocument::Error error) {
    switch (error) {
        case QPdfDocument::Error::FileNotFound:
            return QStringLiteral("file not found");
        case QPdfDocument::Error::InvalidFileFormat:
            return QStringLiteral("invalid file format");
        case QPdfDocument::Error::IncorrectPassword:
            return QStringLiteral("incorrect password");
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return QStringLiteral("unsupported security scheme");
        case QPdfDocument::Error::DataNotYetAvailable:
            return QStringLiteral("data not available");
        default:
            return QStringLiteral("unknown error");
    }
}
}  // namespace

bool PdfUtils::hasText(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return false;
    if (info.size() > kLargeFileBytes) return true;
    if (info.suffix().toLower() != QLatin1String("pdf")) return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logger().e(QStringLiteral("PDF Extract"), file.errorString());
        return false;
    }
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.error() != QPdfDocument::Error::None) {
        logger().e(QStringLiteral("PDF Extract"), pdfErrorText(document.error()));
        return false;
    }
    bool found = false;
    for (int page = 0; page < document.pageCount() && !found; ++page) {
        const QString text = document.getAllText(page).text();
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                found = true;
                break;
            }
        }
    }
    document.close();
    return found;
}

}  // namespace corvanta
