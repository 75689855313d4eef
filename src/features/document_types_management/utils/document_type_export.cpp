/*
 * Builds the file name and JSON text of an export and writes the bytes through a temporary file.
 */
#include "features/document_types_management/utils/document_type_export.h"

#include <QSaveFile>

namespace corvanta {

QString exportFileName(const QString& typeName) {
    QString name;
    name.reserve(typeName.size());
    for (const QChar c : typeName)
        name.append(c.category() == QChar::Other_Control || c == u'/' || c == u'\\' ? QChar(u'_')
                                                                                    : c);
    // Runs after the separators are gone, so "../../x" is ".._.._x" here and ends as "____x".
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    if (name.trimmed().isEmpty() || name.trimmed() == QLatin1String("."))
        name = QStringLiteral("document_type");
    return name + QStringLiteral(".json");
}

QByteArray exportText(const ordered_json& value) {
    return QByteArray::fromStdString(value.dump(5));
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed or short write must not be committed; cancelling drops the temporary file and
    // leaves the target as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace corvanta
