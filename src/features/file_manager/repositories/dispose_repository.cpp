/*
 * Constructs a file manager repository around a value-initialised library record.
 */
#include "features/file_manager/repositories/dispose_repository.h"

namespace corvanta {

DisposeRepository::DisposeRepository() : IFileManagerRepository(DocumentLibraryInfo{}) {}

}  // namespace corvanta
