#pragma once

#include <functional>
#include <memory>

#include "features/storage/repositories/repository_services.h"

namespace corvanta {

class BackendClient;
class BackendConnections;
class IRepositoryFactory;
class DocumentLibrariesCubit;
class IStorageRegistration;
class IUploadMetadataBackend;

// The connection registry's and the backend client's sides of each other, part of start-up's
// registration.

// The connection registry once start-up has built it; null before. The services it calls are
// built before it and ask for it at each call.
using ConnectionRegistryRef = std::function<DocumentLibrariesCubit*()>;

// The backend client's view of the connection registry, read at every call (the registry is
// built after the backend client, and starts afresh at sign-out).
std::unique_ptr<BackendConnections> registryConnections(ConnectionRegistryRef registry);
// The connection registry announces and withdraws libraries through the backend client.
std::unique_ptr<IStorageRegistration> backendStorageRegistration(BackendClient& backend);
// `IFileManagerRepository.fromConfig` with the program's repository services. A kind whose
// repository is not in this build gets none: its libraries are still listed and kept, they only
// cannot be opened yet.
std::unique_ptr<IRepositoryFactory> repositoryFactory(RepositoryServices services);
// What uploads store on the backend: the tags of a plain upload, the document type of a smart
// upload.
std::unique_ptr<IUploadMetadataBackend> backendUploadMetadata(BackendClient& backend);

}  // namespace corvanta
