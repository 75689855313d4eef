// The home page's builder: what the page takes from the service registry.
#include <QDebug>

#include "app/app_root.h"
#include "app/app_root_smart_upload.h"
#include "app/app_router.h"
#include "app/document_properties.h"
#include "app/router_view.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/user_menu.h"
#include "features/app_settings/widgets/settings_controls.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/cubit/quick_setup_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/document_types_management/widgets/document_types_settings_dialog.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/workspace/workspace_settings_menu.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/favorites/cubit/favorite_opening.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/home/favorites/widget/favorites_bottom_sheet.h"
#include "features/home/favorites/widget/favorites_section.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/utils/home_start.h"
#include "features/home/widget/home_page.h"
#include "features/notifications/cubit/backend_notifications.h"
#include "features/notifications/widget/notifications_dialog.h"
#include "features/permissions/permission_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/tags_management/widgets/all_tags_dialog.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/utils/destination_path.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
#include "models/task_board.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"
#include "utils/widgets/flushbar_toasts.h"

namespace corvanta {

namespace {

// The routes from a home tab route down to its leaf.
std::vector<RouteMatch> tabMatches(const QString& routeName) {
    // The name is turned into a path and resolved, which yields the whole chain from the outermost
    // route. The part before the named route is then dropped: for Home, Tab, Leaf and the name
    // Tab, the result is Tab, Leaf.
    const auto entry = AppRouter::resolve(AppRouter::pathOf(routeName));
    // A path that does not resolve gives an empty list, which tabHasPage reads as "no page".
    if (!entry) return {};
    std::vector<RouteMatch> out;
    bool inside = false;
    for (const RouteMatch& match : entry->matches) {
        // Once set, the flag stays set, so the routes below the named one are kept although their
        // names differ.
        inside = inside || match.route->name == routeName;
        if (inside) out.push_back(match);
    }
    return out;
}

// One route with a registered builder is enough. buildTabPage fills the other levels of the chain
// with placeholders.
bool tabHasPage(const AppRouter& router, const QString& routeName) {
    for (const RouteMatch& match : tabMatches(routeName))
        if (router.pageBuilder(match.route->name)) return true;
    return false;
}

// `own` builds the pages the home page makes with its own holders; null: the router's builder.
QWidget* buildTabPage(const AppRouter& router, const QString& routeName,
                      const std::function<QWidget*(const QString& routeName)>& own) {
    // Only the router's builders count in this test. `own` can replace a page of such a tab, but
    // it cannot supply a tab for which the router has no builder at all.
    if (!tabHasPage(router, routeName)) return nullptr;
    const auto matches = tabMatches(routeName);
    const auto entry = AppRouter::resolve(AppRouter::pathOf(routeName));
    QWidget* child = nullptr;
    // Runs from the leaf up to the tab, because a parent's builder takes the finished child as an
    // argument. For Tab, Leaf the leaf's page is made first and then handed to Tab's builder.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        // `own` takes no child, so it is asked only while none exists yet. Asking it later would
        // lose the page built so far.
        if (QWidget* page = child ? nullptr : own(it->route->name)) {
            child = page;
            continue;
        }
        const PageBuilder* builder = router.pageBuilder(it->route->name);
        // A level without a builder still gets a widget around the child, so a gap in the middle
        // of the chain does not cut off the pages below it.
        child = builder ? (*builder)(*it, *entry, child) : new PlaceholderPage(*it->route, child);
    }
    return child;
}

// Counts the credentials that want a sign-in and also belong to a listed connection. With A and C
// flagged and only A and B connected, the result is 1, while credentialsNeedingSignIn gives 2.
int secondaryNeedingSignIn(const AuthCubit& auth, const DocumentLibrariesCubit& libraries) {
    int count = 0;
    for (const auto& [tenantId, credential] : auth.state().credentials) {
        if (!credential.signInRequired) continue;
        for (const TenantInfo& connection : libraries.state().connectionList())
            if (connection.tenantId == tenantId) {
                ++count;
                // Stops at the first match, so a tenant that has several entries in the connection
                // list is counted once.
                break;
            }
    }
    return count;
}

// Unlike the count above, this one also includes credentials whose tenant has no connection in the
// list.
int credentialsNeedingSignIn(const AuthCubit& auth) {
    int count = 0;
    for (const auto& [tenantId, credential] : auth.state().credentials)
        if (credential.signInRequired) ++count;
    return count;
}

}  // namespace

// Fills the app bar's part of the services while the home page is being built.
// DocumentLibrariesCubit has to be registered, which registerHomePage checks beforehand; the other
// services are optional, and their hooks stay null or unset without them.
void App::addAppBarServices(HomePageServices& services) {
    auto& libraries = registry_.get<DocumentLibrariesCubit>();
    const auto signOut = [this]() -> QCoro::Task<void> {
        // The lookup happens when the user signs out, not when the menu is set up. Without an
        // AuthCubit the task simply completes, and the sign-in page is shown all the same.
        if (auto* auth = registry_.find<AuthCubit>()) co_await auth->signOut();
    };
    const auto showSignIn = [this] {
        router_->replaceAll(AppRouter::pathOf(QStringLiteral("SignInRoute")));
    };
    // The builder runs long after this function has returned, so the two local lambdas are
    // captured by copy. `libraries` may be captured by reference because it names the registry's
    // object, not a local one.
    services.workspaceMenu = [this, &libraries, signOut, showSignIn](const TenantInfo&,
                                                                     QWidget* parent) {
        WorkspaceMenuServices menu;
        menu.libraries = &libraries;
        menu.permissions = registry_.find<PermissionCubit>();
        menu.signOut = [signOut, showSignIn]() -> QCoro::Task<void> {
            // The sign-out has to end before the sign-in page replaces the routes; in the other
            // order that page would appear while the credentials are still in use.
            co_await signOut();
            showSignIn();
        };
        menu.addGuestTenant = [this](QWidget* context, const TenantInfo& connection) {
            // The task is started and left to itself. The empty continuation is there because
            // nothing has to happen after the dialog.
            QCoro::connect(showGuestOrAdminConsent(context, connection), context, [] {});
        };
        menu.manageLibraries = [this](QWidget* context) {
            QCoro::connect(showManageLibraries(context), context, [] {});
        };
        // Document types and tags of the connection.
        QPointer<QWidget> over(parent);
        // `over` is a QPointer copy, so a parent that has been destroyed by then arrives as null
        // and not as a dangling address.
        menu.manageDocTypes = [this, over](const TenantInfo& connection) {
            showDocumentTypesSettingsDialog(over, documentTypesServices(), connection);
        };
        // Without task board services the callback stays unset. The user menu below makes the same
        // test, so both menus agree.
        if (taskBoardServices())
            menu.manageTaskBoard = [this, over](const TenantInfo&) {
                if (over) showTaskBoardList(over, TaskBoardListDialogType::manage);
            };
        // Opens the tag dialog narrowed to this connection and the given libraries. The user menu
        // opens the same dialog with empty options.
        menu.manageTags = [this, over](const TenantInfo& connection, const QStringList& ids) {
            AllTagsOptions options;
            options.selectedTenantId = connection.tenantId;
            options.selectedDriveIds = ids;
            showAllTagsDialog(over, documentTypesServices(), std::move(options));
        };
        return static_cast<QWidget*>(new WorkspaceSettingsMenu(std::move(menu), parent));
    };
    services.userMenu = userMenuBuilder();
    if (auto* views = registry_.find<ActionsViewCubit>())
        services.toggleTransfersView = [views] { views->changeActionsViewVisibility(); };
    auto* queue = registry_.find<ActionsQueueCubit>();
    auto* uploads = registry_.find<UploadFileCubit>();
    auto* downloads = registry_.find<DownloadFileCubit>();
    // TransferListActions is built from dereferenced pointers, so the drawer is offered only when
    // the queue, the uploads and the downloads are all registered.
    if (queue && uploads && downloads)
        services.transfersDrawer = [this, queue, uploads, downloads](QWidget* parent) {
            // Put together on each call, so a newly opened drawer gets its own actions and its own
            // destination opener.
            TransferListActions actions{*queue, *uploads, *downloads, nullptr,
                                        transferDestinationOpener()};
            return static_cast<QWidget*>(new FileUploadDrawer(std::move(actions), parent,
                                                              &registry_.get<DrawerResizeCubit>()));
        };
    services.news = registry_.find<BackendNotifications>();
    // This is an empty function when BackendNotifications is not registered, in which case `news`
    // above is null as well.
    services.showNotifications = notificationsOpener();
    services.inAppDownloads = registry_.find<InAppDownloadCubit>();
    // Lends the pointer only; the App member keeps the ownership.
    services.itemActions = itemActions_.get();
}

// Returns a builder and not a menu: each call makes a new UserMenu and looks up the optional
// services at that moment. The builder captures `this`, so it must not be called after the App is
// gone.
std::function<QWidget*(QWidget* parent)> App::userMenuBuilder() {
    auto& libraries = registry_.get<DocumentLibrariesCubit>();
    const auto signOut = [this]() -> QCoro::Task<void> {
        if (auto* auth = registry_.find<AuthCubit>()) co_await auth->signOut();
    };
    const auto showSignIn = [this] {
        router_->replaceAll(AppRouter::pathOf(QStringLiteral("SignInRoute")));
    };
    return [this, &libraries, signOut, showSignIn](QWidget* parent) {
        UserMenuServices menu;
        menu.theme = theme_.get();
        menu.photos = registry_.find<AvatarPhotoCache>();
        // Passed as a function so that the menu reads the current primary connection when it asks,
        // and not the one from the time of the set-up.
        menu.primaryTenant = [&libraries] { return libraries.state().getPrimaryTenant(); };
        menu.changeLocale = [this](const QString& locale) {
            // The preferences store may be null here, since it is looked up with find and not with
            // get.
            Localization::instance().changeLocale(locale, registry_.find<PreferencesStore>());
        };
        menu.currentLocale = [] { return Localization::instance().locale(); };
        menu.signOut = signOut;
        menu.showSignIn = showSignIn;
        menu.adminConsent = [this](QWidget* context) {
            // No connection is named here, whereas the workspace menu passes the one it was opened
            // for.
            QCoro::connect(showGuestOrAdminConsent(context, std::nullopt), context, [] {});
        };
        // Document types and tags of every connection.
        menu.documentTypes = [this](QWidget* context) {
            showDocumentTypesSettingsDialog(context, documentTypesServices(), std::nullopt);
        };
        menu.tags = [this](QWidget* context) {
            showAllTagsDialog(context, documentTypesServices(), {});
        };
        if (auto* settings = registry_.find<AppSettingsCubit>())
            menu.moreSettings = [settings](QWidget* context) {
                showMoreSettingsDialog(*settings, context);
            };
        if (taskBoardServices())
            menu.taskBoards = [this](QWidget* context) {
                showTaskBoardList(context, TaskBoardListDialogType::manage);
            };
        return static_cast<QWidget*>(new UserMenu(std::move(menu), 0, parent));
    };
}

// Prepares the function that opens the notifications dialog. What it needs is looked up now and
// captured as raw pointers, so the registered services have to outlive the returned function.
std::function<void(QWidget* context, NotificationsCubit* news)> App::notificationsOpener() {
    auto* notifications = registry_.find<BackendNotifications>();
    // The empty function doubles as the sign that there are no notifications; addNotificationHooks
    // tests for it before it sets its hook.
    if (!notifications) return {};
    auto& libraries = registry_.get<DocumentLibrariesCubit>();
    auto* listings = registry_.find<FileManagerSingleton>();
    auto* photos = registry_.find<AvatarPhotoCache>();
    ServiceRegistry* registry = &registry_;
    return [notifications, &libraries, listings, photos, registry](QWidget* context,
                                                                   NotificationsCubit* news) {
        NotificationsDialogServices dialog;
        dialog.photos = photos;
        // Read again at each opening, so a changed primary connection is picked up. Without one
        // the own login keeps its default.
        if (const auto primary = libraries.state().getPrimaryTenant())
            dialog.ownLogin = primary->login;
        // openDocument may run or resume after the widget has gone. The QPointer makes that
        // visible, and it is tested before each use below.
        QPointer<QWidget> shownOver(context);
        dialog.openDocument = [listings, shownOver, registry](
                                  BackEndUserNotification notification) -> QCoro::Task<bool> {
            // Precondition: the notification carries a document, as it is dereferenced without a
            // test. The notification is a by-value parameter and so lives in the coroutine's
            // frame, which keeps this reference usable across the await further down.
            const NotificationDocument& document = *notification.document;
            // Without library details the tenant stays empty, and the lookup has only the
            // library's id to go by.
            const std::optional<QString> tenant =
                document.library ? std::optional(document.library->tenantId) : std::nullopt;
            // Stays null when there are no listings, when nothing is found or when the lookup
            // throws. All three end in the account notice below.
            std::shared_ptr<IFileManagerRepository> repository;
            try {
                // A connection without a global library answers by throwing: not connected here.
                if (listings)
                    repository = listings->getRepositoryForExternalFile(
                        document.documentLibraryGuid, tenant);
            } catch (const std::exception&) {
            }
            if (repository) {
                // The document's properties, on its chat.
                PropertiesArgs args;
                args.docLibId = document.documentLibraryGuid;
                args.tenantId = tenant;
                args.fileId = document.documentGuid;
                args.openChat = true;
                // The dialog's task is not awaited, so the caller gets its answer while the
                // properties are still open. True means that a repository was found, even if the
                // widget had gone and nothing was shown.
                if (shownOver) openDocumentProperties(*registry, shownOver, std::move(args));
                co_return true;
            }
            // Its library is not connected here.
            if (shownOver)
                co_await showCheckAccountDialog(
                    shownOver, document.library ? document.library->siteName : QString());
            // Reached after the notice has been closed, or at once when there was no widget left
            // to show it over.
            co_return false;
        };
        showNotificationsDialog(context, *notifications, news, std::move(dialog),
                                [&libraries] { libraries.updateLastNewsCheck(); });
    };
}

// Gives a toolbar the same notifications dialog as the app bar. The click hook needs a registered
// BackendNotifications, while the counter is passed on in either case.
void App::addNotificationHooks(ToolbarServices& bar, QWidget* parent, NotificationsCubit* news) {
    if (auto open = notificationsOpener()) {
        // The hook is stored in the toolbar and can outlive both objects. A missing parent stops
        // the opening; a missing counter is merely passed on as null.
        QPointer<QWidget> over(parent);
        QPointer<NotificationsCubit> counter(news);
        bar.showNotifications = [open, over, counter] {
            if (over) open(over, counter);
        };
    }
    bar.news = news;
}

// Built anew for each use, so it reflects what is registered at that time. The clock has to be
// registered; the libraries, tabs and listings may be null.
DestinationServices App::destinationServices() {
    DestinationServices d;
    d.libraries = registry_.find<DocumentLibrariesCubit>();
    d.tabs = registry_.find<TabsManagerSingleton>();
    d.listings = registry_.find<FileManagerSingleton>();
    d.clock = &registry_.get<Clock>();
    d.showFileManager = [this] {
        router_->navigateToHomeChild(QStringLiteral("FileManagerRouter"));
    };
    // openDocumentProperties does nothing but log when there is no backend, so without one the
    // hook is left out.
    if (registry_.isRegistered<BackendClient>())
        d.showProperties = [this](const QString& libraryId, const FileManagerFile& file) {
            PropertiesArgs args;
            args.docLibId = libraryId;
            args.file = file;
            openDocumentProperties(registry_, window(), std::move(args));
        };
    return d;
}

// The returned function is kept by transfer lists, so it holds the App through a QPointer and
// collects the destination services only when an entry is opened.
std::function<void(const QueuedActionPtr&)> App::transferDestinationOpener() {
    QPointer<App> self(this);
    return [self](const QueuedActionPtr& entry) {
        if (!self || !entry) return;
        // The App is the context of the continuation, so the result is not delivered once the App
        // has been destroyed.
        QCoro::connect(openTransferDestination(self->destinationServices(), entry), self.data(),
                       [](bool opened) {
                           if (!opened) qInfo("The transfer's folder no longer exists");
                       });
    };
}

// Must run after start.readInitialLinks has got its first value, because that hook is wrapped
// here; a later assignment would drop the quick setup's link. `page` is still empty at this point
// and is filled once the page exists.
void App::addQuickSetupHooks(HomeStartHooks& start, std::shared_ptr<QPointer<QWidget>> page) {
    auto* quick = registry_.find<QuickSetupCubit>();
    if (!quick) return;
    start.quickSetup = quick;
    start.quickSetupHost = [quick] { return quick->state().host; };
    start.checkConnectionAlreadyExists = [quick, page](QString host) -> QCoro::Task<bool> {
        // False means the host is new and the setup may go on. True stands for a known host, and
        // the alert is awaited first so that the caller continues only after it is closed.
        if (!quick->connectionAlreadyExists(host)) co_return false;
        if (*page)
            co_await showAlertDialog(*page, corvanta::tr("alerts.connection_exists_description"),
                                     corvanta::tr("alerts.connection_exists_title"));
        co_return true;
    };
    start.openAddConnection = [this, page](QString host) {
        if (*page) showAddConnection(*page, host);
    };
    // The start link of the quick setup is read with the page's other start links.
    start.readInitialLinks = [quick, links = start.readInitialLinks]() -> QCoro::Task<void> {
        // The earlier reader comes first and may be unset when there is no smart upload watcher;
        // the quick setup's link is read either way.
        if (links) co_await links();
        co_await quick->readInitalDeepLink();
    };
}

// Registers the builder only if the libraries and the drawer cubit exist, because the builder
// fetches both with get. Otherwise the home route keeps whatever the router does without a
// builder.
void App::registerHomePage() {
    if (!registry_.isRegistered<DocumentLibrariesCubit>() ||
        !registry_.isRegistered<DrawerResizeCubit>())
        return;
    router_->setPageBuilder(
        QStringLiteral("HomeRoute"),
        [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            // From here on the code runs when the router builds the page, so services registered
            // after registerHomePage was called are found too.
            auto& libraries = registry_.get<DocumentLibrariesCubit>();
            // The repository registry is rebuilt from the stored libraries first.
            libraries.initRepositories();
            AppRouter& router = *router_;
            // The launchers and the clock are not covered by the check above, yet they are fetched
            // with get, so they have to be registered before the page is built.
            HomePageServices services(router, libraries, registry_.get<DrawerResizeCubit>(),
                                      registry_.get<HomeLaunchers>(), registry_.get<Clock>());
            services.tabPage = [this, &router](const QString& route, HomePageHolders& holders) {
                // The App remembers the page's own toolbar and notification holders as raw
                // pointers. They are renewed with each tab that is built and belong to the page,
                // not to the App.
                homeToolbar_ = holders.toolbar.get();
                homeNews_ = holders.notifications.get();
                // The file manager tab shares the page's toolbar holder with the app bar.
                return buildTabPage(
                    router, route, [this, &holders](const QString& name) -> QWidget* {
                        // Without a smart chat holder the function goes on and returns null, which
                        // makes buildTabPage fall back to the router's builder.
                        if (name == QLatin1String("SmartChatRoute") && holders.smartChat)
                            return smartChatPage(*holders.smartChat, holders.toolbar.get());
                        const bool files = name == QLatin1String("FileManagerTabRoute");
                        return files && fileManagerTabPage_
                                   ? fileManagerTabPage_(holders.toolbar.get(),
                                                         holders.notifications.get())
                                   : nullptr;
                    });
            };
            // Uses the same test buildTabPage starts with, so a tab reported as present is one
            // that can be built.
            services.hasTabPage = [&router](const QString& route) {
                return tabHasPage(router, route);
            };
            if (auto* uploads = registry_.find<UploadFileCubit>()) {
                services.uploads = uploads;
                // The count and the flag are functions so that the page reads the live upload
                // state each time it asks.
                services.uploadCount = [uploads] {
                    return static_cast<int>(uploads->state().uploads.size());
                };
                services.uploading = [uploads] { return uploads->state().uploading; };
            }
            if (auto* toasts = registry_.find<FlushbarToasts>())
                services.setToastContext = [toasts](QWidget* context) {
                    toasts->setContext(context);
                };
            // This is a reference into `services`, so the hooks have to be set before `services`
            // is moved into the page; later changes would not reach it.
            HomeStartHooks& start = services.start;
            start.clock = &registry_.get<Clock>();
            start.run = registry_.find<HomeRunState>();
            start.libraries = &libraries;
            start.connectionCount = [&libraries] {
                return static_cast<int>(libraries.state().connectionList().size());
            };
            start.sharingMode = [&libraries] { return libraries.appMode() == AppMode::sharing; };
            // Without an AuthCubit the sign-in checks stay unset, and so does loadWorkspaces,
            // although that one only uses the libraries.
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
                // Has to be set before addQuickSetupHooks is called further down, which keeps this
                // reader and calls it first.
                start.readInitialLinks = [watcher]() -> QCoro::Task<void> {
                    co_await watcher->readInitalDeepLink();
                };
            }
            // The hooks need the page, but they are made before it exists. They share this holder,
            // which is filled after the construction; until then, and again after the page is
            // destroyed, it reads as null and the hooks that test it do nothing.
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
                const auto destination = [this] { return destinationServices(); };
                FavoritesViewServices view{*favorites, &libraries, registry_.find<ToastSink>(), {}};
                // Must come before the lambdas below, since they copy `view` and would miss a
                // later change. The destination is passed as a function, so its services can be
                // collected when a folder is opened.
                if (factory && tabs) view.openFolder = favoriteFolderOpener(destination, *factory);
                services.favoritesSection = [view](QWidget* parent) -> QWidget* {
                    return new FavoritesSection(view, parent);
                };
                services.hasFavorites = [favorites] {
                    return !favorites->state().favoritesOrder.isEmpty();
                };
                services.favorites = favorites;
                services.openFavoritesSheet = [view, page] {
                    if (*page) FavoritesBottomSheet::open(view, *page);
                };
            }
            addAppBarServices(services);
            // Placed after the watcher's hook and before `services` is moved, for the reasons
            // given at those two places.
            addQuickSetupHooks(start, page);
            addSmartSearchHooks(services);
            addSmartChatHooks(services);
            HomeLinkHooks links = homeLinkLookups(
                [listings](const QString& driveId, const QString& tenantId) {
                    return listings ? listings->getRepository(driveId, tenantId) : nullptr;
                },
                backend);
            // A page that exists but is hidden, for instance behind another route, does not count
            // as shown.
            links.pageShown = [page] { return *page && (*page)->isVisible(); };
            links.showMissingLibrary = [page](QString siteName) {
                if (*page) showCheckAccountDialog(*page, siteName);
            };
            if (backend)
                links.openProperties = [this, page](const DeepLinkStart& link, bool backend) {
                    // `backend` is the lambda's own bool parameter here and hides the client
                    // pointer of the same name outside.
                    if (*page)
                        openDocumentProperties(registry_, *page, linkPropertiesArgs(link, backend));
                };
            links.openSmartUpload = [this, page](QStringList paths) {
                if (*page) openSmartUploadFromLink(registry_, *page, std::move(paths));
            };
            // Copies `links`, so its members have to be complete by now; one assigned afterwards
            // would be missing from the copy.
            start.runDeepLinkAction = [links](const SmartUploadWatcherState& state) {
                runHomeDeepLinkAction(links, state);
            };
            auto* home = new HomePage(std::move(services));
            if (auto* managers = registry_.find<SmartUploadFileManagers>()) {
                // Files continued as plain uploads go to the folder of the page's tab.
                QPointer<HomePage> shown(home);
                // The managers stay in the registry and can be asked after the page has gone. The
                // QPointer and the toolbar test turn that into null.
                const auto tabOf = [shown](bool last) -> FileManagerCubit* {
                    if (!shown || !shown->holders().toolbar) return nullptr;
                    const auto& state = shown->holders().toolbar->state();
                    // The flag picks between the manager that was selected in the background and
                    // the one selected now. A QPointer's data() is null once its object has been
                    // destroyed, so callers must accept null.
                    return last ? state.backgroundSelectedFileManager.data()
                                : state.selectedFileManager.data();
                };
                managers->selected = [tabOf] { return tabOf(false); };
                managers->lastSelected = [tabOf] { return tabOf(true); };
            }
            installSmartUploadDropRegion(registry_, home);
            *page = home;
            return home;
        },
        true);
}

}  // namespace corvanta
