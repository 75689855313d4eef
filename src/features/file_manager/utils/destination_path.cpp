/*
 * Splits an item path into folder names for navigation, leaving the split itself to the
 * repository.
 */
#include "features/file_manager/utils/destination_path.h"

#include "features/file_manager/repositories/i_file_manager_repository.h"

namespace corvanta {

QStringList getPathComponents(const QString& path, const std::optional<QString>& fileName,
                              const IFileManagerRepository& repository) {
    QStringList names = repository.pathComponents(path, true);
    // Empty names go first, so that a trailing one cannot hide the file's name from the next
    // check.
    names.removeAll(QString());
    if (fileName && !names.isEmpty() && names.last() == *fileName) names.removeLast();
    return names;
}

}  // namespace corvanta
