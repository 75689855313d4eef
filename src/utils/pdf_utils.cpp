/*
 * Decides whether a local file counts as a document with text, and words PDF loading errors. The
 * check itself runs synchronously in findText, which yields either an answer or the text of a
 * failure; hasText turns a failure into false once its report has been awaited. Tests on the
 * file's metadata come first, so the content is read only when they leave the question open.
 */
#include "utils/pdf_utils.h"

#include <QBuffer>
#include <QFileInfo>
#include <variant>

#include "utils/log_utils.h"
#include "utils/logger.h"

namespace corvanta {

namespace {
constexpr qint64 kLargeFileBytes = 5 * 1024 * 1024;

// Where the failure happened: C++ errors carry no stack trace of their own.
constexpr const char* kFailureTrace = "PdfUtils::hasText";

// The failure goes to the support team's log when a reporter is given, else to the local one.
QCoro::Task<void> report(LogUtils* reports, QString error) {
    if (reports)
        co_await reports->logErrorInfo(std::move(error), QString::fromLatin1(kFailureTrace));
    else
        logger().e(QString::fromLatin1(LogUtils::kEventName), error);
}

// The text check itself; the failure's text when the file cannot be read as a PDF.
std::variant<bool, QString> findText(const QString& path) {
    const QFileInfo info(path);
    // A missing file or a folder is a plain no, not a failure to report.
    if (!info.exists() || !info.isFile()) return false;
    // Tested before the suffix: a 6 MiB file answers true whatever its type, while one of exactly
    // 5 MiB goes on to the suffix test.
    if (info.size() > kLargeFileBytes) return true;
    if (info.suffix().toLower() != QLatin1String("pdf")) return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // Declared before the document, and so destroyed after it, because the document reads from
    // this buffer for as long as it is used.
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<pdf::Document> document = pdf::makeDocument();
    if (!document) return pdf::moduleError();
    if (const pdf::LoadError error = document->load(&buffer); error != pdf::LoadError::none)
        return PdfUtils::errorText(error);
    bool found = false;
    for (int page = 0; page < document->pageCount() && !found; ++page) {
        const QString text = document->pageText(page);
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // Lines of nothing but whitespace do not count; the first other line ends both loops.
            if (!line.trimmed().isEmpty()) {
                found = true;
                break;
            }
        }
    }
    document->close();
    return found;
}

}  // namespace

QString PdfUtils::errorText(pdf::LoadError error) {
    switch (error) {
        case pdf::LoadError::fileNotFound:
            return QStringLiteral("file not found");
        case pdf::LoadError::invalidFileFormat:
            return QStringLiteral("invalid file format");
        case pdf::LoadError::incorrectPassword:
            return QStringLiteral("incorrect password");
        case pdf::LoadError::unsupportedSecurityScheme:
            return QStringLiteral("unsupported security scheme");
        case pdf::LoadError::dataNotYetAvailable:
            return QStringLiteral("data not available");
        default:
            return QStringLiteral("unknown error");
    }
}

QCoro::Task<bool> PdfUtils::hasText(QString path, LogUtils* reports) {
    const auto outcome = findText(path);
    if (const bool* answer = std::get_if<bool>(&outcome)) co_return *answer;
    co_await report(reports, std::get<QString>(outcome));
    co_return false;
}

}  // namespace corvanta
