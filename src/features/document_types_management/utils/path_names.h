#pragma once

#include <QString>

namespace corvanta {

// A folder name that may become a level of a path: not empty, not "." or "..", and without
// "/" or "\", which would add or climb levels of the path it is joined into.
bool isOfferedFolderName(const QString& name);

}  // namespace corvanta
