#include "features/smart_upload/utils/smart_upload_intake.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/smart_upload/utils/smart_upload_naming.h"

namespace corvanta {

std::optional<QString> smartUploadPathProblem(const QString& path) {
    for (QChar c : path)
        if (c.category() == QChar::Other_Control) return QStringLiteral("control characters");
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("not an absolute path");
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

std::optional<QString> privateCopyOf(const QString& name, const QByteArray& content) {
    QString base = lastSegment(name).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("file");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvanta-drop-XXXXXX"));
    if (!dir.isValid()) return std::nullopt;
    dir.setAutoRemove(false);
    QFile file(dir.filePath(base));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return std::nullopt;
    return file.fileName();
}

}  // namespace corvanta
