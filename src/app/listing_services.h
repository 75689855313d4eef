#pragma once

#include <memory>

#include "app/connection_services.h"

namespace corvanta {

class AppSettingsCubit;
class BackendClient;
class FileManagerServices;
class IRepositoryFactory;

// The listing holders' view of the connection registry (built after them, so it is asked for
// at every call), the backend client's tag chips, the app settings' defaults and
// the repository factory. Part of start-up's registration.
std::unique_ptr<FileManagerServices> listingServices(ConnectionRegistryRef registry,
                                                     BackendClient& backend,
                                                     AppSettingsCubit& settings,
                                                     IRepositoryFactory& repositories);

}  // namespace corvanta
