#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "models/document_library_info.h"

namespace corvanta {

class BackendClient;
class Clock;
class GeneralConnecorApi;
class HttpClientUtils;
class PermissionCubit;
class ServiceRegistry;

struct ConnectorWiring {
    GeneralConnecorApi& connectors;
    PermissionCubit& permissions;
};

// Registers the connector APIs of the connection kinds, the user-photo loader of the avatars,
// the general connector API and the permission holder that reads the user's rights through it.
// The connection registry and sign-in are looked up at every call, so this runs before they
// are built.
ConnectorWiring registerConnectorApis(ServiceRegistry& registry, HttpClientUtils& clients,
                                      BackendClient& backend, Clock& clock);

// The library a deep link names by a Graph drive and site id, read through the primary connection
// by the registered Microsoft connector API; throws when there is none or the ids are refused.
QCoro::Task<DocumentLibraryInfo> lookUpDeepLinkLibrary(ServiceRegistry& registry, QString driveId,
                                                       QString siteId);

}  // namespace corvanta
