#pragma once

#include <QString>

namespace corvanta {

// A folder name that may become a level of a path: not empty, not "." or "..", without "/" or
// "\", which would add or climb levels of the path it is joined into, and without "[[" or "]]",
// which would make it a field placeholder of the path template.
bool isOfferedFolderName(const QString& name);

}  // namespace corvanta
