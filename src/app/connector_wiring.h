#pragma once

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

}  // namespace corvanta
