#include "features/document_types_management/utils/path_names.h"

namespace corvanta {

bool isOfferedFolderName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // A placeholder's brackets would make the level a field of the template.
    if (name.contains(QLatin1String("[[")) || name.contains(QLatin1String("]]"))) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace corvanta
