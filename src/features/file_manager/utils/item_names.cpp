/*
 * Splits item names at their last dot, joins numbered candidates from the parts and checks typed
 * names.
 */
#include "features/file_manager/utils/item_names.h"

#include "utils/name_cleaners.h"

namespace corvanta {

QString nameExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Index -1 (no dot) and 0 (leading dot) both mean no extension; "a.tar.gz" gives ".gz".
    return dot <= 0 ? QString() : name.mid(dot);
}

QString nameStem(const QString& name) {
    return name.left(name.size() - nameExtension(name).size());
}

QString numberedName(const QString& name, int n) {
    return numberedName(nameStem(name), n, nameExtension(name));
}

QString numberedName(const QString& stem, int n, const QString& extension) {
    return stem + QLatin1Char('_') + QString::number(n) + extension;
}

std::optional<QString> itemNameProblem(const QString& typed, const QString& fullName,
                                       int maxLength) {
    if (typed.trimmed().isEmpty()) return QStringLiteral("common.required");
    // Outer spaces count towards the length, though not against blankness.
    if (typed.size() > maxLength) return QStringLiteral("file_manager.rename.name_too_long");
    // The cleaner serves as a test here: any change it would make refuses the name.
    if (!isPlainName(fullName) || replaceSpecialCharactersFs(fullName) != fullName)
        return QStringLiteral("file_manager.rename.invalid_name");
    return std::nullopt;
}

}  // namespace corvanta
