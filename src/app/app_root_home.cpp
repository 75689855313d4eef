// The home page's builder: what the page takes from the service registry.
#include <QDebug>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/router_view.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/cubit/upload/upload_file_cubit.h"
#include "features/file_manager/repositories/i_file_manager_repository.h"
#include "features/file_manager/utils/destination_path.h"
#include "features/file_manager/widget/workspace/workspace_settings_menu.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/favorites/cubit/favorite_opening.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/home/favorites/widget/favorites_bottom_sheet.h"
#include "features/home/favorites/widget/favorites_section.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/utils/home_start.h"
#include "features/home/widget/home_page.h"
#include "features/permissions/permission_cubit.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"
#include "utils/widgets/flushbar_toasts.h"

namespace corvanta {

namespace {

// The routes from a home tab route down to its leaf.
std::vector<RouteMatch> tabMatches(const QString& routeName) {
    const auto entry = AppRouter::resolve(AppRouter::pathOf(routeName));
    if (!entry) return {};
    std::vector<RouteMatch> out;
    bool inside = false;
    for (const RouteMatch& match : entry->matches) {
        inside = inside || match.route->name == routeName;
        if (inside) out.push_back(match);
    }
    return out;
}

bool tabHasPage(const AppRouter& router, const QString& routeName) {
    for (const RouteMatch& match : tabMatches(routeName))
        if (router.pageBuilder(match.route->name)) return true;
    return false;
}

QWidget* buildTabPage(const AppRouter& router, const QString& routeName) {
    if (!tabHasPage(router, routeName)) return nullptr;
    const auto matches = tabMatches(routeName);
    const auto entry = AppRouter::resolve(AppRouter::pathOf(routeName));
    QWidget* child = nullptr;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const PageBuilder* builder = router.pageBuilder(it->route->name);
        child = builder ? (*builder)(*it, *entry, child) : new PlaceholderPage(*it->route, child);
    }
    return child;
}

int secondaryNeedingSignIn(const AuthCubit& auth, const DocumentLibrariesCubit& libraries) {
    int count = 0;
    for (const auto& [tenantId, credential] : auth.state().credentials) {
        if (!credential.signInRequired) continue;
        for (const TenantInfo& connection : libraries.state().connectionList())
            if (connection.tenantId == tenantId) {
                ++count;
                break;
            }
    }
    return count;
}

int credentialsNeedingSignIn(const AuthCubit& auth) {
    int count = 0;
    for (const auto& [tenantId, credential] : auth.state().credentials)
        if (credential.signInRequired) ++count;
    return count;
}

}  // namespace

void App::registerHomePage() {
    if (!registry_.isRegistered<DocumentLibrariesCubit>() ||
        !registry_.isRegistered<DrawerResizeCubit>())
        return;
    router_->setPageBuilder(
        QStringLiteral("HomeRoute"),
        [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            auto& libraries = registry_.get<DocumentLibrariesCubit>();
            // The repository registry is rebuilt from the stored libraries first.
            libraries.initRepositories();
            AppRouter& router = *router_;
            HomePageServices services(router, libraries, registry_.get<DrawerResizeCubit>(),
                                      registry_.get<HomeLaunchers>(), registry_.get<Clock>());
            services.tabPage = [&router](const QString& route) {
                return buildTabPage(router, route);
            };
            services.hasTabPage = [&router](const QString& route) {
                return tabHasPage(router, route);
            };
            if (auto* uploads = registry_.find<UploadFileCubit>()) {
                services.uploads = uploads;
                services.uploadCount = [uploads] {
                    return static_cast<int>(uploads->state().uploads.size());
                };
            }
            if (auto* toasts = registry_.find<FlushbarToasts>())
                services.setToastContext = [toasts](QWidget* context) {
                    toasts->setContext(context);
                };
            HomeStartHooks& start = services.start;
            start.clock = &registry_.get<Clock>();
            start.run = registry_.find<HomeRunState>();
            start.libraries = &libraries;
            start.connectionCount = [&libraries] {
                return static_cast<int>(libraries.state().connectionList().size());
            };
            start.sharingMode = [&libraries] { return libraries.appMode() == AppMode::sharing; };
            if (auto* auth = registry_.find<AuthCubit>()) {
                start.auth = auth;
                start.allTenantsAuthenticated = [auth] { return auth->allTenantsAuthenticated(); };
                start.secondaryConnectionsNeedingSignIn = [auth, &libraries] {
                    return secondaryNeedingSignIn(*auth, libraries);
                };
                start.credentialsNeedingSignIn = [auth] { return credentialsNeedingSignIn(*auth); };
                start.loadWorkspaces = [&libraries]() -> QCoro::Task<void> {
                    co_await libraries.addAllLibraries();
                };
            }
            if (auto* permissions = registry_.find<PermissionCubit>())
                start.checkPermissions = [permissions] { permissions->check(); };
            auto* listings = registry_.find<FileManagerSingleton>();
            auto* backend = registry_.find<BackendClient>();
            if (auto* watcher = registry_.find<SmartUploadWatcherCubit>()) {
                start.watcher = watcher;
                start.readInitialLinks = [watcher]() -> QCoro::Task<void> {
                    co_await watcher->readInitalDeepLink();
                };
            }
            auto page = std::make_shared<QPointer<QWidget>>();
            services.addConnection = [this, page] {
                if (*page) showAddConnection(*page, std::nullopt);
            };
            start.showSetupConnections = [this, page]() -> QCoro::Task<void> {
                if (*page) co_await showSetupConnections(*page);
            };
            if (auto* favorites = registry_.find<FavoritesCubit>()) {
                auto* factory = registry_.find<IRepositoryFactory>();
                auto* tabs = registry_.find<TabsManagerSingleton>();
                const auto destination = [this, &libraries, tabs,
                                          listings = registry_.find<FileManagerSingleton>()] {
                    DestinationServices d;
                    d.libraries = &libraries;
                    d.tabs = tabs;
                    d.listings = listings;
                    d.clock = &registry_.get<Clock>();
                    d.showFileManager = [this] {
                        router_->navigateToHomeChild(QStringLiteral("FileManagerRouter"));
                    };
                    return d;
                };
                FavoritesViewServices view{*favorites, &libraries, registry_.find<ToastSink>(), {}};
                if (factory && tabs) view.openFolder = favoriteFolderOpener(destination, *factory);
                services.favoritesSection = [view](QWidget* parent) -> QWidget* {
                    return new FavoritesSection(view, parent);
                };
                services.hasFavorites = [favorites] {
                    return !favorites->state().favoritesOrder.isEmpty();
                };
                services.openFavoritesSheet = [view, page] {
                    if (*page) FavoritesBottomSheet::open(view, *page);
                };
            }
            HomeLinkHooks links;
            links.pageShown = [page] { return *page && (*page)->isVisible(); };
            links.hasRepository = [listings](const QString& driveId, const QString& tenantId) {
                return listings && listings->getRepository(driveId, tenantId) != nullptr;
            };
            links.findFile = [listings](QString driveId, QString tenantId,
                                        QString documentId) -> QCoro::Task<bool> {
                auto repository = listings ? listings->getRepository(driveId, tenantId) : nullptr;
                if (!repository) co_return false;
                const auto file = co_await repository->getFile(documentId);
                co_return file.has_value();
            };
            links.findBackendDocument = [backend](QString driveId, QString tenantId,
                                                  QString documentId) -> QCoro::Task<bool> {
                if (!backend) co_return false;
                QStringList ids;
                ids << documentId;
                const auto found =
                    co_await backend->getExternalDocumentsByIds(driveId, ids, tenantId);
                co_return !found.empty();
            };
            links.showMissingLibrary = [page](QString siteName) {
                if (*page) showCheckAccountDialog(*page, siteName);
            };
            start.runDeepLinkAction = [links](const SmartUploadWatcherState& state) {
                runHomeDeepLinkAction(links, state);
            };
            auto* home = new HomePage(std::move(services));
            *page = home;
            return home;
        },
        true);
}

}  // namespace corvanta
