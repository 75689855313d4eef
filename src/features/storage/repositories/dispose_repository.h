#pragma once

#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta {

// A repository without behaviour on an empty library description. It only lets a throw-away
// listing holder be built for a closed tab so that the tab's stored state can be deleted;
// every operation raises UnsupportedOperationError and every capability is false.
class DisposeRepository : public IFileManagerRepository {
public:
    DisposeRepository();
};

}  // namespace corvanta
