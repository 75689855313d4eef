/*
 * Sorts what is handed in from outside into files to upload and names to skip. Each path goes
 * through one check whose answer is the reason for a refusal, and the drop planner also reads that
 * answer to tell folders from unusable paths. Items that come as bare content get a name and are
 * written to a temporary folder, after which they are ordinary paths. Refusals are reported
 * through empty optionals or lists of skipped names.
 */
#include "features/smart_upload/utils/smart_upload_intake.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "features/smart_upload/utils/smart_upload_naming.h"

namespace corvanta {

std::optional<QString> smartUploadPathProblem(const QString& path) {
    // Looked at before the disk is touched: "a.pdf\n" is refused whether or not such a file
    // exists.
    for (QChar c : path)
        if (c.category() == QChar::Other_Control) return QStringLiteral("control characters");
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("not an absolute path");
    // QFileInfo follows symbolic links, so a link to a folder is "a folder" and a broken link is
    // "missing".
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("missing");
    if (info.isDir()) return QStringLiteral("a folder");
    if (!info.isFile()) return QStringLiteral("not a regular file");
    if (!info.isReadable()) return QStringLiteral("unreadable");
    return std::nullopt;
}

QStringList smartUploadFiles(const QStringList& paths, QStringList* skipped) {
    QStringList files;
    for (const QString& p : paths) {
        if (const auto problem = smartUploadPathProblem(p)) {
            qDebug().noquote() << "Smart upload skips" << p << ":" << *problem;
            if (skipped) skipped->append(lastSegment(p));
            continue;
        }
        files << p;
    }
    return files;
}

DropPlan planDroppedPaths(const QStringList& paths, bool fileManagerSelected) {
    DropPlan plan;
    QStringList usable;
    bool folder = false;
    for (const QString& p : paths) {
        const auto problem = smartUploadPathProblem(p);
        // Compares with the wording returned by `smartUploadPathProblem`; changing it there alone
        // would turn folders into skipped paths here.
        const bool isFolder = problem == QStringLiteral("a folder");
        if (!problem || isFolder) {
            usable << p;
            folder = folder || isFolder;
            continue;
        }
        qDebug().noquote() << "Smart upload skips" << p << ":" << *problem;
        plan.skipped << lastSegment(p);
    }
    if (folder && fileManagerSelected) {
        plan.plainUpload = usable;
        return plan;
    }
    for (const QString& p : usable) {
        // Folders still in `usable` drop out here, so they follow the unusable paths in `skipped`.
        // The check runs anew, which also catches a file that vanished since the first loop.
        if (smartUploadPathProblem(p))
            plan.skipped << lastSegment(p);
        else
            plan.smartUpload << p;
    }
    plan.offerPlainUpload = fileManagerSelected && !plan.smartUpload.isEmpty();
    return plan;
}

std::optional<QString> virtualFileOf(const QMimeData& data) {
    if (data.hasUrls()) return std::nullopt;
    // The content of the first format that is not text: text alone is no file.
    QString format;
    for (const QString& f : data.formats())
        if (!f.startsWith(QLatin1String("text/")) &&
            !f.startsWith(QLatin1String("application/x-qt"))) {
            format = f;
            break;
        }
    if (format.isEmpty()) return std::nullopt;
    // A one-line text beside the content is taken as the file's name; text with a line break is
    // not.
    QString name =
        data.hasText() && !data.text().contains(u'\n') ? data.text().trimmed() : QString();
    if (name.isEmpty()) {
        const QString suffix = QMimeDatabase().mimeTypeForName(format).preferredSuffix();
        name = QStringLiteral("dropped file") +
               (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    }
    return privateCopyOf(name, data.data(format));
}

std::optional<QString> privateCopyOf(const QString& name, const QByteArray& content) {
    // The name comes from the drag source, so its folders are cut off: "..\\..\\invoice.pdf"
    // becomes "invoice.pdf".
    QString base = lastSegment(name).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("dropped file");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvanta-drop-XXXXXX"));
    if (!dir.isValid()) return std::nullopt;
    // The caller gets a path inside the folder, so the folder must outlive `dir`.
    dir.setAutoRemove(false);
    QFile file(dir.filePath(base));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(content) != content.size())
        return std::nullopt;
    return file.fileName();
}

}  // namespace corvanta
