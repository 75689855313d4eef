#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvanta {

class IFileManagerRepository;

// The folder names of an item path for navigation, by the repository's own split, without
// empty names; when the path ends in the file's own name, that last name is left out (a folder
// named like the file stays).
QStringList getPathComponents(const QString& path, const std::optional<QString>& fileName,
                              const IFileManagerRepository& repository);

}  // namespace corvanta
