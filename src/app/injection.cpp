#include "app/injection.h"

#include "app/app_router.h"
#include "app/connection_services.h"
#include "app/connector_wiring.h"
#include "app/listing_services.h"
#include "app/repository_wiring.h"
#include "app/smart_chat_wiring.h"
#include "app/task_board_wiring.h"
#include "app/transfer_wiring.h"
#include "app/workspace_services.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/auth_services.h"
#include "features/auth/auth_splash_services.h"
#include "features/auth/config/connection_tokens.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/quick_setup_services.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/dorvik_api.h"
#include "features/document_library/utils/dracoon_api.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_library/utils/host_checks.h"
#include "features/extensions/extensions_controller.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/favorites/cubit/file_manager_favorites_adapter.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/utils/home_start.h"
#include "features/notifications/cubit/backend_notifications.h"
#include "features/permissions/permission_cubit.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/cubit/smart_search/smart_search_favorites_adapter.h"
#include "features/smart_search/repositories/smart_search_backend.h"
#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/conversion_services.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/workspace_sync/workspace_sync.h"
#include "models/not_found_error.h"
#include "platform_implementation/ipc_controller.h"
#include "platform_implementation/protocol_handler.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "platform_implementation/window_effects.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/in_app_notification_utils.h"
#include "utils/log_utils.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"
#include "utils/toast_sink.h"

namespace corvanta {

ServiceRegistry getIt;

namespace {

// The connection registry, once it is built; the services it calls are built before it and
// reach it through this when they are called.
DocumentLibrariesCubit* connectionRegistry(ServiceRegistry& registry) {
    return registry.find<DocumentLibrariesCubit>();
}

TenantInfo registeredConnection(ServiceRegistry& registry, const QString& tenantId) {
    auto* libraries = connectionRegistry(registry);
    if (!libraries) throw NotFoundError("no connection registry");
    return libraries->getTenantById(tenantId);
}

// What the per-connection HTTP clients ask of sign-in, which is built after them because it
// uses them to store fresh tokens.
class SignInOfRegistry : public ConnectionSignIn {
public:
    SignInOfRegistry(ServiceRegistry& registry, TokenStorage& tokens)
        : registry_(registry), tokens_(tokens) {}
    TenantInfo connection(const QString& tenantId) override {
        return registeredConnection(registry_, tenantId);
    }
    bool tokenExpired(const QString& tenantId) override {
        return auth() && auth()->tokenExpiredSync(tenantId);
    }
    QCoro::Task<bool> refreshToken(QString tenantId) override {
        AuthCubit* signIn = auth();
        if (!signIn) co_return false;
        co_return co_await signIn->refreshToken(std::move(tenantId));
    }
    QCoro::Task<std::optional<QString>> getToken(QString tenantId) override {
        AuthCubit* signIn = auth();
        if (!signIn) co_return std::nullopt;
        co_return co_await signIn->getToken(std::move(tenantId));
    }
    QCoro::Task<void> checkAgain(QString tenantId) override {
        if (AuthCubit* signIn = auth()) co_await signIn->checkAuthByTenantId(std::move(tenantId));
    }
    bool signInRequired(const QString& tenantId) override {
        AuthCubit* signIn = auth();
        return !signIn || !signIn->isTenantsAuthenticated(tenantId);
    }
    TokenRefreshHooks tokenRules(const TenantInfo& connection) override {
        return ConnectionTokens::rules(tokens_, connection);
    }

private:
    AuthCubit* auth() const { return registry_.find<AuthCubit>(); }
    ServiceRegistry& registry_;
    TokenStorage& tokens_;
};

// The long-lived services and holders, each built once: the app settings, the listing and tab
// registries, the per-connection HTTP clients and the backend client with sign-in's token link.
// Sign-in itself is built by `registerServices` after the connection registry it uses.
void configureDependencies(ServiceRegistry& registry, Clock& clock, CorvantaHydratedStorage& store,
                           engine::BinaryMessenger& messenger, TokenStorage& tokens,
                           const ProcessServices& process) {
    auto& settings = registry.registerSingleton(std::make_unique<AppSettingsCubit>(store));
    auto& notifications = registry.registerSingleton(std::make_unique<InAppNotificationUtils>());
    notifications.setSink(process.toasts);
    // The screens that show their own toasts find the same sink.
    if (process.toasts) registry.registerExternal<ToastSink>(*process.toasts);

    // The window's backdrop, asked for by every page frame on the program's channel.
    registry.registerSingleton<WindowEffectSink>(std::make_unique<WindowEffectsDefault>(messenger));
    // The URL scheme's and the single-instance channel's hand-overs.
    auto& protocol =
        registry.registerSingleton(std::make_unique<ProtocolHandlerDefault>(messenger));
    auto& handOvers =
        registry.registerSingleton(std::make_unique<SmartUploadWatcherCubit>(protocol));
    if (!process.applicationDataFolder.isEmpty()) {
        registry.registerSingleton(std::make_unique<IpcControllerDefault>(
            process.applicationDataFolder,
            [&handOvers]() -> HandOverReceiver* { return &handOvers; }, clock));
    }

    // The HTTP clients and the backend client.
    auto& signIn = registry.registerSingleton<ConnectionSignIn>(
        std::make_unique<SignInOfRegistry>(registry, tokens));
    auto& httpClients =
        registry.registerSingleton(std::make_unique<HttpClientUtils>(signIn, clock));
    auto& backendTokens = registry.registerSingleton<BackendTokenProvider>(
        std::make_unique<AuthBackendTokens>(httpClients, [&registry](const QString& id) {
            return registeredConnection(registry, id);
        }));
    const ConnectionRegistryRef connectionRegistryRef = [&registry] {
        return connectionRegistry(registry);
    };
    auto& connections = registry.registerSingleton(registryConnections(connectionRegistryRef));
    auto& backend = registry.registerSingleton(
        std::make_unique<BackendClient>(connections, backendTokens, clock));
    // Error reports reach the backend's log through the backend client.
    registry.registerSingleton(std::make_unique<LogUtils>([&backend] { return &backend; }));
    // The search-view actions sign with the client of their connection, when there is one.
    registry.registerSingleton(std::make_unique<ExtensionsController>(
        [&httpClients](const QString& tenantId) -> HttpClient* {
            try {
                return httpClients.getDioClient(tenantId);
            } catch (const std::exception&) {
                return nullptr;
            }
        }));

    // The actions queue and the name-conflict questions, which the repositories ask.
    auto& queue = registry.registerSingleton(std::make_unique<ActionsQueueCubit>(clock));
    auto& fileExists =
        registry.registerSingleton(std::make_unique<FileExistsCubit>(process.fileExistsPrompt));

    // Repositories and the listing and tab holders.
    RepositoryServices repositories =
        repositoryServices(settings, notifications, httpClients, backend, clock);
    repositories.messenger = &messenger;
    repositories.asker = process.asker;
    repositories.askFileExists = fileExists.asker();
    repositories.sharingMode = [&registry] {
        auto* libraries = connectionRegistry(registry);
        return libraries && libraries->appMode() == AppMode::sharing;
    };
    repositories.webAppBaseUrl =
        ServiceSettings::instance().value(QStringLiteral("webApp.baseUrl"));
    // Plain uploads register their tags, smart ones their document type.
    repositories.uploadMetadata =
        &registry.registerSingleton<IUploadMetadataBackend>(backendUploadMetadata(backend));
    auto& factory = registry.registerSingleton(repositoryFactory(std::move(repositories)));
    auto& listingServicesOfApp = registry.registerSingleton(listingServices(
        connectionRegistryRef, backend, settings, factory,
        [&registry](LibrarySelectionItem choice) {
            // Registered after the listings.
            return configOfChoice(registry.find<GeneralConnecorApi>(), std::move(choice));
        }));
    auto& listings = registry.registerSingleton(std::make_unique<FileManagerSingleton>(
        ListingEnvironment{listingServicesOfApp, clock, &store}));
    registry.registerSingleton(std::make_unique<TabsManagerSingleton>(store, &listings));
    const ConversionServices& conversion =
        registerTransfers(registry, clock, store, queue, listings, notifications, backend);

    // The clipboard with its paste engine; a connection's kind comes from the registry.
    CopyActionServices clipboardServices{
        queue, fileExists, clock, &notifications, [&registry](const QString& tenantId) {
            auto* libraries = connectionRegistry(registry);
            if (!libraries) return QString();
            for (const auto& c : libraries->state().connectionList())
                if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) return c.keyText();
            return QString();
        }};
    // Metadata carried over by copies, and the repositories of search hits.
    clipboardServices.backend = &backend;
    clipboardServices.repositoryForExternalFile =
        [&listings](const QString& libraryId, const std::optional<QString>& tenantId) {
            return listings.getRepositoryForExternalFile(libraryId, tenantId);
        };
    clipboardServices.conversion = &conversion;
    registry.registerSingleton(std::make_unique<CopyActionCubit>(std::move(clipboardServices)));
}

// The one smart search: its backend, its holder on the process's clock, and the favourites'
// side of it (view favourites are shown and opened through it).
void registerSmartSearch(ServiceRegistry& registry, Clock& clock, FavoritesCubit& favorites,
                         ToastSink* toasts) {
    auto& backend =
        registry.registerSingleton<SmartSearchBackend>(std::make_unique<BackendSmartSearch>(
            registry.get<BackendClient>(), registry.find<ExtensionsController>()));
    auto& settings = registry.get<AppSettingsCubit>();
    SmartSearchServices services{backend, clock, [&registry] {
                                     auto* libraries = connectionRegistry(registry);
                                     return libraries ? libraries->state()
                                                      : DocumentLibrariesState{};
                                 }};
    services.defaultSort = [&settings] { return settings.state().smartSearchDefaultSortColumn; };
    services.updateFavorites = [&favorites](const std::vector<SearchView>& views, bool complete) {
        favorites.updateSearchViewFavorites(views, complete);
    };
    auto& search =
        registry.registerSingleton(std::make_unique<SmartSearchCubit>(std::move(services)));
    auto& adapter =
        registry.registerSingleton(std::make_unique<SmartSearchFavoritesAdapter>(search, toasts));
    favorites.setSmartSearch(&adapter);
}

}  // namespace

void registerServices(ServiceRegistry& registry, ProcessServices process) {
    Clock& clock = registry.registerExternal(process.clock);
    CorvantaHydratedStorage& store = registry.registerShared(process.store);
    registry.registerSingleton(process.preferences ? std::move(process.preferences)
                                                   : std::make_unique<PreferencesStore>());
    // Tokens of sharing mode are kept apart: the mode is read from the connection registry at
    // every call.
    auto& tokens = registry.registerSingleton(std::make_unique<TokenStorage>(
        [&registry] {
            auto* libraries = connectionRegistry(registry);
            return libraries && libraries->appMode() == AppMode::sharing;
        },
        std::move(process.secureStorage)));
    configureDependencies(registry, clock, store, process.messenger, tokens, process);

    // The connection registry and what it calls.
    auto& httpClients = registry.get<HttpClientUtils>();
    auto& backendTokens = registry.get<BackendTokenProvider>();
    auto& tabs = registry.get<TabsManagerSingleton>();
    auto& storage =
        registry.registerSingleton(backendStorageRegistration(registry.get<BackendClient>()));
    auto& tokenStore = registry.registerSingleton<IConnectionTokenStore>(
        std::make_unique<ConnectionTokenStore>(tokens, httpClients, backendTokens));
    auto& singleLibrary = registry.registerSingleton<ISingleLibrarySource>(
        std::make_unique<SingleLibrarySource>([&registry, &clock] {
            return SignInContext{clock,
                                 [&registry] {
                                     auto* libraries = connectionRegistry(registry);
                                     return !libraries ||
                                            libraries->state().cloudConnections().empty();
                                 },
                                 {}};
        }));
    // The connector APIs, the avatars' photos and the permission holder.
    const ConnectorWiring connectors =
        registerConnectorApis(registry, httpClients, registry.get<BackendClient>(), clock);
    DocumentLibraryServices services;
    services.connectorApi = &connectors.connectors;
    services.permissions = &connectors.permissions;
    services.repositoryFactory = &registry.get<IRepositoryFactory>();
    services.repositoryRegistry = &registry.get<FileManagerSingleton>();
    services.singleLibrary = &singleLibrary;
    services.storageRegistration = &storage;
    services.tabs = &tabs;
    services.tokens = &tokenStore;
    auto& libraries = registry.registerSingleton(
        std::make_unique<DocumentLibrariesCubit>(store, clock, services));

    // The individual-storage connector API; the registry is read at every call, since a
    // workspace load replaces it.
    registry.registerSingleton(std::make_unique<DorvikApi>(DorvikApiServices{
        [&httpClients](const QString& id) { return httpClients.getDioClient(id); },
        [&registry](const QString& id) {
            return registry.get<DocumentLibrariesCubit>().getTenantById(id);
        },
        [&registry] { return registry.get<DocumentLibrariesCubit>().state().myLibraries; }}));

    // The workspace synchronisation, which lives as long as the store (the store keeps it);
    // sign-in loads the workspace through it.
    IWorkspaceLoader* workspace = nullptr;
    if (process.workspaceAdoption) {
        auto program =
            installWorkspaceSync(registry, store, clock, std::move(process.workspaceAdoption));
        workspace = &program->loader();
        // The window's close marks what it has not sent yet.
        registry.registerShared(std::shared_ptr<WorkspaceSync>(program, &program->sync()));
    }

    // Sign-in and the splash page's side of it.
    // The user's rights are read again after credentials change and after the other
    // connections' check at start.
    SignInServices signInServices{libraries,   tokens,
                                  httpClients, store,
                                  clock,       &backendTokens,
                                  &tabs,       &connectors.permissions,
                                  workspace,   std::move(process.openBrowser)};
    // A DRACOON server's client secret missing from the secure store is asked again by host.
    auto& hostLookups = registry.registerSingleton<IHostLookups>(
        std::make_unique<BackendHostLookups>(registry.get<BackendClient>()));
    signInServices.askRegistrationSecret = [&hostLookups](QString host) {
        return registrationSecretOf(hostLookups, std::move(host));
    };
    auto& auth = registry.registerSingleton(std::make_unique<AuthCubit>(std::move(signInServices)));
    registry.registerSingleton<SplashServices>(
        std::make_unique<AuthSplashServices>(auth, workspace, &connectors.permissions));
    // The receiver of first-connection links of the URL scheme.
    registerQuickSetup(registry);

    // The connector APIs of DRACOON and of the personal drives; the registry's connections and
    // libraries are read at every call, as a workspace load replaces them.
    ConnectorApiServices connectorApis;
    connectorApis.connectionClient = [&httpClients](const QString& tenantId) {
        return httpClients.getDioClient(tenantId);
    };
    connectorApis.libraries = [&registry] {
        auto* registered = connectionRegistry(registry);
        return registered ? registered->state().myLibraries : std::vector<DocumentLibraryInfo>{};
    };
    connectorApis.connection = [&registry](const QString& tenantId) -> std::optional<TenantInfo> {
        if (auto* registered = connectionRegistry(registry))
            for (const TenantInfo& c : registered->state().connectionList())
                if (c.tenantId == tenantId) return c;
        return std::nullopt;
    };
    auto& backendClient = registry.get<BackendClient>();
    connectorApis.checkTenantAdmin = [&backendClient](QString tenantId) {
        return backendClient.checkUserTenantAdmin(std::move(tenantId));
    };
    connectorApis.checkDrivesOwner = [&backendClient](QStringList ids, QString tenantId) {
        return backendClient.checkDrivesOwner(std::move(ids), std::move(tenantId));
    };
    registry.registerSingleton(std::make_unique<DracoonApi>(connectorApis));
    registry.registerSingleton(std::make_unique<PersonalApi>(connectorApis));

    // The favourites: one holder for the program's life, which a workspace load reloads in place
    // and a whole-store clear empties; the tab strip's star reads it through its interface.
    auto& favorites = registry.registerSingleton(std::make_unique<FavoritesCubit>(store));
    registry.registerSingleton<IFileManagerFavorites>(
        std::make_unique<FileManagerFavoritesAdapter>(favorites));
    registerSmartSearch(registry, clock, favorites, process.toasts);
    registerTaskBoards(registry);
    registerSmartChat(registry, clock);

    registry.registerSingleton(std::make_unique<AppRouter>(
        std::make_unique<AuthGuard>(), std::make_unique<SmartUploadOnlyGuard>()));

    // The home page's app-wide parts: drawer widths, launchers of later features, run state.
    registry.registerSingleton(std::make_unique<DrawerResizeCubit>());
    registry.registerSingleton(std::make_unique<HomeLaunchers>());
    registry.registerSingleton(std::make_unique<HomeRunState>());

    // The backend's notifications, news counter and document notices.
    auto& notices = registry.registerSingleton(
        std::make_unique<BackendNotifications>(BackendNotifications::Services{
            &registry.get<BackendClient>(), &registry.get<BackendConnections>(),
            [&libraries] { return libraries.state().lastCheck; },
            [&auth](const QString& tenantId) { return auth.isTenantsAuthenticated(tenantId); }}));

    // The item actions of the file manager's toolbar, menus and keys.
    registry.registerSingleton(std::make_unique<ItemActions>(ItemActionsServices{
        registry.get<FileManagerSingleton>(), clock, registry.get<CopyActionCubit>(),
        registry.get<UploadFileCubit>(), registry.get<FileExistsCubit>(),
        registry.get<DownloadFileCubit>(), &registry.get<InAppNotificationUtils>(), &notices,
        registry.find<ConversionServices>()}));
}

ItemActionServices itemActionServices(ServiceRegistry& registry) {
    return ItemActionServices{registry.find<FileManagerSingleton>(),
                              registry.find<BackendNotifications>(),
                              registry.find<CopyActionCubit>()};
}

void resetWorkspace(ServiceRegistry& registry) {
    registry.get<AppSettingsCubit>().restore();
    registry.get<TabsManagerSingleton>().reload();
    registry.get<DocumentLibrariesCubit>().restart();
    registry.get<AuthCubit>().reset();
    if (auto* favorites = registry.find<FavoritesCubit>()) favorites->reload();
}

}  // namespace corvanta
