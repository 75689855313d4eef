#pragma once

#include <memory>

namespace corvanta {

class AppSettingsCubit;
class BackendClient;
class FileManagerServices;
class IRepositoryFactory;
class ServiceRegistry;

// The listing holders' view of the connection registry in `registry` (built after them, so it
// is found there at every call), the backend client's tag chips, the app settings' defaults and
// the repository factory. Part of start-up's registration.
std::unique_ptr<FileManagerServices> listingServices(ServiceRegistry& registry,
                                                     BackendClient& backend,
                                                     AppSettingsCubit& settings,
                                                     IRepositoryFactory& repositories);

}  // namespace corvanta
