/*
 * Hands the base class a default-constructed library description, so building it needs no
 * arguments.
 */
#include "features/storage/repositories/dispose_repository.h"

namespace corvanta {

DisposeRepository::DisposeRepository() : IFileManagerRepository(DocumentLibraryInfo{}) {}

}  // namespace corvanta
