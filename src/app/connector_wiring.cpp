/*
 * Builds the connector APIs as registry singletons and returns references to the two that the
 * caller passes on. Services that already exist (HTTP clients, backend, clock) are captured by
 * reference and must outlive the APIs. Sign-in, the connection registry and the APIs behind the
 * general connector are reached through functions that query the registry when called, so they may
 * be registered later. Within the wiring, an object is registered before whatever takes a
 * reference or pointer to it.
 */
#include "app/connector_wiring.h"

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/dorvik_api.h"
#include "features/document_library/utils/dracoon_api.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_library/utils/local_api.h"
#include "features/document_library/utils/share_point_api.h"
#include "features/document_library/utils/web_source_apis.h"
#include "features/file_manager/api/file_manager_api.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/permissions/permission_cubit.h"
#include "platform_implementation/volumes.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/connector_settings.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"

namespace corvanta {

namespace {

// The registered instance of T, or null while none is.
template <class T>
std::function<IConnectorApi*()> registeredConnectorApi(ServiceRegistry& registry) {
    // The search runs when the returned function is called, not here. DracoonApi, for example, is
    // registered after this wiring has finished, and is found from then on.
    return [&registry]() -> IConnectorApi* { return registry.find<T>(); };
}

GeneralConnecorApi::RegistryState connectionRegistryState(ServiceRegistry& registry) {
    return [&registry]() -> const DocumentLibrariesState& {
        // Static because the function returns a reference: a local empty state would be gone
        // before the caller could read it.
        static const DocumentLibrariesState none;
        return registry.isRegistered<DocumentLibrariesCubit>()
                   ? registry.get<DocumentLibrariesCubit>().state()
                   : none;
    };
}

// The tenant id is taken by value so that it lives in the coroutine while the password is awaited;
// the registry is only referenced and must outlast the task.
QCoro::Task<std::optional<QString>> storedPasswordOf(ServiceRegistry& registry, QString tenantId) {
    if (!registry.isRegistered<AuthCubit>()) co_return std::nullopt;
    co_return co_await registry.get<AuthCubit>().getPassword(std::move(tenantId));
}

// The clients of calls that carry their own credential: a time-out and waits for a busy service.
struct OwnCredentialClient {
    HttpClient client{std::chrono::seconds(10)};
};

}  // namespace

ConnectorWiring registerConnectorApis(ServiceRegistry& registry, HttpClientUtils& clients,
                                      BackendClient& backend, Clock& clock) {
    // An exception from getDioClient is not caught here, so it reaches the API that asked for the
    // client.
    auto connectionClient = [&clients](const QString& tenantId) -> HttpClient* {
        return clients.getDioClient(tenantId);
    };
    // The registry owns this client. The SharePoint and web source APIs share it by reference, so
    // it has to stay registered as long as they are in use.
    auto& plain = registry.registerSingleton(std::make_unique<OwnCredentialClient>());
    plain.client.addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
    // Read once, during wiring: a later change of the setting does not reach the APIs built with
    // this address.
    const QUrl graphRoot(authSetting(AuthSetting::microsoftGraph));

    SharePointApiServices sharePoint;
    sharePoint.connectionClient = connectionClient;
    sharePoint.plainClient = [&plain] { return &plain.client; };
    sharePoint.graphRoot = graphRoot;
    sharePoint.resourceManagerRoot = QUrl(
        ServiceSettings::instance().value(QString::fromLatin1(ConnectorSetting::resourceManager)));
    sharePoint.registry = connectionRegistryState(registry);
    sharePoint.drivesOwner = [&backend](QStringList ids, QString tenantId) {
        return backend.checkDrivesOwner(std::move(ids), std::move(tenantId));
    };
    registry.registerSingleton(std::make_unique<SharePointApi>(std::move(sharePoint)));

    // The avatars' photos.
    FileManagerApi::Services photos;
    photos.connectionClient = connectionClient;
    photos.graphRoot = graphRoot;
    photos.registry = connectionRegistryState(registry);
    photos.clock = &clock;
    auto& photoApi = registry.registerSingleton(std::make_unique<FileManagerApi>(photos));
    // The cache gets a pointer to the photo API, which is why that API is registered first.
    registry.registerSingleton(std::make_unique<AvatarPhotoCache>(&photoApi));

    // The local disk and the data sources.
    registry.registerSingleton(std::make_unique<LocalApi>(Volumes::instance()));
    WebSourceServices sources;
    sources.connectionClient = connectionClient;
    sources.plainClient = [&plain] { return &plain.client; };
    // A plain lambda that starts a named coroutine. The registry reference is passed as an
    // argument, so a suspended task does not depend on the lambda's captures.
    sources.password = [&registry](QString tenantId) -> QCoro::Task<std::optional<QString>> {
        return storedPasswordOf(registry, std::move(tenantId));
    };
    auto setting = [](const char* key) {
        return QUrl(ServiceSettings::instance().value(QString::fromLatin1(key)));
    };
    // The services are copied into each of the three web source APIs, so they must not be moved
    // from before the last one is built.
    registry.registerSingleton(
        std::make_unique<ConfluenceApi>(sources, setting(ConnectorSetting::atlassianApi)));
    registry.registerSingleton(
        std::make_unique<ZohoApi>(sources, setting(ConnectorSetting::zohoCrm)));
    registry.registerSingleton(std::make_unique<BudibaseApi>(sources));

    // The connector APIs of the other kinds are registered beside their storage; a kind whose
    // API is not registered answers empty lists.
    ConnectorApiLookup apis;
    apis.sharePoint = registeredConnectorApi<SharePointApi>(registry);
    apis.dorvik = registeredConnectorApi<DorvikApi>(registry);
    apis.dracoon = registeredConnectorApi<DracoonApi>(registry);
    apis.personal = registeredConnectorApi<PersonalApi>(registry);
    apis.local = registeredConnectorApi<LocalApi>(registry);
    apis.confluence = registeredConnectorApi<ConfluenceApi>(registry);
    apis.zoho = registeredConnectorApi<ZohoApi>(registry);
    apis.budibase = registeredConnectorApi<BudibaseApi>(registry);
    auto& connectors = registry.registerSingleton(
        std::make_unique<GeneralConnecorApi>(std::move(apis), connectionRegistryState(registry)));

    auto& rights = registry.registerSingleton(std::make_unique<ConnectorRights>(connectors));
    auto& permissions = registry.registerSingleton(std::make_unique<PermissionCubit>(
        rights,
        [&registry] {
            // Until sign-in is registered this answers false, and the short circuit keeps get from
            // being called without an instance.
            return registry.isRegistered<AuthCubit>() &&
                   registry.get<AuthCubit>().allTenantsAuthenticated();
        },
        clock));
    return {connectors, permissions};
}

QCoro::Task<DocumentLibraryInfo> lookUpDeepLinkLibrary(ServiceRegistry& registry, QString driveId,
                                                       QString siteId) {
    auto* api = registry.find<SharePointApi>();
    // Inside a coroutine the exception is kept in the task and reaches the caller when it awaits
    // the result.
    if (!api) throw std::runtime_error("No Microsoft connection can be asked for the library");
    co_return co_await api->loadDocumentLibraryInfo(std::move(driveId), std::move(siteId));
}

}  // namespace corvanta
