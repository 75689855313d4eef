#pragma once

#include <QString>

#include "models/document_library_info.h"

namespace corvanta {

// How a library is named to the user: its site's name, " | " and its own name. A library of the
// local disk is a folder that is its own site (both named by its path): it is named once.
QString libraryDescription(const DocumentLibraryInfo& library, bool localConnection);

}  // namespace corvanta
