#pragma once

// The stored names of the listing layouts, for the field tables of the records that keep one.
#include "features/file_manager/models/directory_view_mode.h"
#include "utils/record_fields.h"

namespace corvanta {

inline constexpr fields::EnumTable<DirectoryViewMode, 3> kDirectoryViewModes{
    "DirectoryViewMode",
    {{{DirectoryViewMode::list, "list"},
      {DirectoryViewMode::tile, "tile"},
      {DirectoryViewMode::tileBig, "tileBig"}}}};

}  // namespace corvanta
