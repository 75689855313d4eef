#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "app/connection_services.h"

namespace corvanta {

class AppSettingsCubit;
class BackendClient;
class FileManagerServices;
class GeneralConnecorApi;
struct DocumentLibraryInfo;
struct LibrarySelectionItem;
class IRepositoryFactory;

// The listing holders' view of the connection registry (built after them, so it is asked for
// at every call), the backend client's tag chips, the app settings' defaults,
// the repository factory and the library of a chosen library (temporary repositories). Part of
// start-up's registration.
using ConfigBySelection = std::function<QCoro::Task<DocumentLibraryInfo>(LibrarySelectionItem)>;
std::unique_ptr<FileManagerServices> listingServices(ConnectionRegistryRef registry,
                                                     BackendClient& backend,
                                                     AppSettingsCubit& settings,
                                                     IRepositoryFactory& repositories,
                                                     ConfigBySelection configBySelection);
// The library of a chosen library through the connector facade; none: "Unsupported connection
// type".
QCoro::Task<DocumentLibraryInfo> configOfChoice(GeneralConnecorApi* connectors,
                                                LibrarySelectionItem choice);

}  // namespace corvanta
