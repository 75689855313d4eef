/*
 * Builds the root widget of the application's window: it hands registered services to the page
 * builders of the router, paints the themed background and border, and makes the top strip of the
 * window a drag area. The constructor creates the theme, registers the pages, makes the router
 * view and only then sets the first location. Pages are built later, through lambdas that hold the
 * App or references to its services, so these have to outlive the router view. A small wrapper
 * widget can replace the App by a new one on the same service registry.
 */
#include "app/app_root.h"

#include "app/app_root_smart_upload.h"
#include "app/connector_wiring.h"
#include "app/document_properties.h"
#include "app/injection.h"
#include "features/smart_search/widgets/smart_search_services.h"
#include "features/task_board/widget/task_board_services.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "app/app_router.h"
#include "app/router_view.h"
#include "app/setup_services.h"
#include "corvanta_branding/app_theme.h"
#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/popup_corners.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/pages/sign_in_routes.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/add_connection_flow.h"
#include "features/document_library/utils/host_checks.h"
#include "features/document_library/widget/add_connection_dialog.h"
#include "features/document_library/widget/select_document_library_view.h"
#include "features/document_types_management/widgets/path_selection_dialog.h"
#include "features/file_manager/cubit/file_manager_favorites.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/item_actions.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/pages/file_manager_page.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/notifications/cubit/backend_notifications.h"
#include "features/setup/pages/setup_page.h"
#include "features/setup/widgets/tab_setup_card.h"
#include "features/splash_screen/pages/splash_screen_page.h"
#include "features/splash_screen/splash_controller.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/workspace_sync/workspace_sync.h"
#include "layout_utils/layout_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/my_http_overrides.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta {

namespace {
constexpr int kDragAreaHeight = 45;
const QColor kBorderColor(0xFF101A26);
}  // namespace

// Walks from the pressed widget up through its parents, so a press on a plain child inside a
// button or an editor still belongs to that control. A target with none of these controls above it
// counts as a drag point.
bool isWindowDragPoint(QWidget* target, const QPoint& windowPos) {
    // With a strip of 45 the rows 0 to 44 count; row 45 is already page content.
    if (windowPos.y() < 0 || windowPos.y() >= kDragAreaHeight) return false;
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QTextEdit*>(w))
            return false;
    }
    return true;
}

namespace {
const PreferencesStore* preferencesOf(ServiceRegistry& registry) {
    return registry.find<PreferencesStore>();
}
}  // namespace

App::App(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent),
      registry_(registry),
      theme_(std::make_unique<ThemeCubit>(registry.get<CorvantaHydratedStorage>(),
                                          preferencesOf(registry))),
      router_(&registry.get<AppRouter>()) {
    setObjectName(QStringLiteral("appRoot"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);  // the window border
    column->setSpacing(0);
    libraryField_ = autoFormLibraryField(registry_);
    // Has to come before the first location is set at the end of the constructor, so that the
    // splash page or the start page finds its builder in place.
    registerPages();
    routerView_ = new RouterView(*router_, this);
    column->addWidget(withAuthOverlay(routerView_, registry_));
    applyTheme();
    // A new theme blends in over a short linear fade.
    connect(theme_.get(), &CubitBase::changed, this, [this] {
        // Started before applyTheme, while the widget still has its old look.
        motion::crossFade(this, motion::kThemeChange, QEasingCurve::Linear);
        applyTheme();
    });
    // A new locale rebuilds the pages; the router stays where it is.
    connect(&Localization::instance(), &Localization::localeChanged, this,
            [this] { routerView_->rebuild(); });
    // Installed on the application, so presses on widgets at any depth are seen before the widgets
    // get them; eventFilter then narrows them down to this App. Qt drops the filter when the App
    // is destroyed.
    qApp->installEventFilter(this);
    qApp->installEventFilter(new PopupCorners(this));
    // A start link to a stand-alone page opens it; otherwise the splash page.
    auto* start = registry_.find<StartLocation>();
    // A location that the router turns down falls back to "/" just as a missing one does.
    if (!start || !router_->replaceAll(start->take())) router_->replaceAll(QStringLiteral("/"));
}

App::~App() {
    // The pages go before what they were lent.
    delete routerView_;
}

WindowEffectSink* App::windowEffects() const {
    return registry_.find<WindowEffectSink>();
}

ThemeCubit* App::themeOf(const QWidget* widget) {
    // Starts at the widget itself and ends with null when no App is above it, as for a null widget
    // or one not yet given a parent.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* app = dynamic_cast<const App*>(w)) return app->theme_.get();
    }
    return nullptr;
}

void App::registerPages() {
    // Without registered splash services the App makes and owns a signed-out set, because the
    // builder below keeps a reference that has to stay valid for as long as the splash page can be
    // opened.
    if (!registry_.isRegistered<SplashServices>())
        signedOut_ = std::make_unique<SignedOutSplashServices>(registry_.get<Clock>());
    SplashServices& splash = signedOut_ ? *signedOut_ : registry_.get<SplashServices>();
    router_->setPageBuilder(
        QStringLiteral("SplashScreenRoute"),
        [this, &splash](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            return new SplashScreenPage(splash, *router_, registry_.get<Clock>());
        });
    // Before the file manager's actions: its "Smart Upload" needs the smart-upload dialog.
    registerSmartUploadEntries(registry_, [this] { return window(); });
    registerFileManagerPages();
    registerConnectionDialogs();
    registerHomePage();
    registerSmartSearchPages();
    registerSmartUploadPage();
    registerTaskBoardPages();
    registerSmartChatPage();
    registerSignInPages(*router_, registry_, signInPageHooks());
    registerSetupPage();
}

namespace {
// The pointer is a parameter and so is copied into the coroutine's own frame. If the cubit is
// already gone when the body starts, the check ends without doing anything.
QCoro::Task<void> checkEverySignIn(QPointer<AuthCubit> auth) {
    if (auth) co_await auth->checkAuth();
}
}  // namespace

// Gives an empty function when no sign-in is registered, so the receiver has to test it before a
// call.
std::function<QCoro::Task<void>()> App::listingSignInCheck() {
    auto* auth = registry_.find<AuthCubit>();
    if (!auth) return {};
    QPointer<AuthCubit> signIn(auth);
    // Not a capturing coroutine: the check outlives the function object that started it.
    return [signIn] { return checkEverySignIn(signIn); };
}

// Gives an empty function without sign-in. Otherwise the result is a factory that looks up the
// services and the selected connection anew for each card it makes.
std::function<QWidget*(const FileManagerTab&, QWidget*)> App::tabSetupCard() {
    if (!registry_.isRegistered<AuthCubit>()) return {};
    return [this](const FileManagerTab& tab, QWidget* parent) -> QWidget* {
        auto& libraries = registry_.get<DocumentLibrariesCubit>();
        auto& tabs = registry_.get<TabsManagerSingleton>();
        // Fixed when the card is made: setTabConfig and tabExists below go on addressing the tabs
        // of this connection, even if another one is selected while the card is open.
        const QString connectionId = libraries.state().selectedWorkspaceId.value_or(QString());
        TabSetupServices services;
        services.setup = setupServicesOf(registry_);
        services.setup.setTabConfig = [&tabs, connectionId](const FileManagerTab& t,
                                                            const DocumentLibraryInfo& library) {
            tabs.getTabsManagerCubit(connectionId).setTabConfig(t, library);
        };
        services.view = setupViewServices();
        services.libraryPicker = [this, &libraries](
                                     QWidget* parent, const FileManagerTab& t,
                                     SelectDocumentLibraryView::Chosen chosen) -> QWidget* {
            const auto connection = libraries.state().selectedConnection();
            // The caller still gets a widget to lay out when no connection is selected, only an
            // empty one.
            if (!connection) return new QWidget(parent);
            LibraryViewServices view = libraryViewServices();
            // Only a picker whose direct parent is a setup card can tell whether the setup already
            // has a library. Under another parent setupHasLibrary stays as libraryViewServices
            // left it.
            if (auto* card = dynamic_cast<TabSetupCard*>(parent)) {
                SetupCubit* setup = &card->cubit();
                view.setupHasLibrary = [setup] {
                    return setup->state().documentLibrary.has_value();
                };
            }
            SelectDocumentLibraryView::Options options;
            options.tabId = t.id;
            return new SelectDocumentLibraryView(std::move(view), *connection, std::move(chosen),
                                                 options, parent);
        };
        // A library without a known connection and a connection whose isAiConnection is unset both
        // count as not AI.
        services.isAiConnection = [&libraries](const DocumentLibraryInfo& library) {
            const auto connection = libraries.state().tryTenantOf(library);
            return connection &&
                   AuthConfigs::ofConnection(*connection).isAiConnection.value_or(false);
        };
        services.isLocalConnection = [&libraries](const DocumentLibraryInfo& library) {
            const auto connection = libraries.state().tryTenantOf(library);
            return connection && connection->isLocalConnection();
        };
        // Looks through the panes of the connection for the id, so a tab that moved to another
        // pane is still found and a closed one is not.
        services.tabExists = [&tabs, connectionId](const FileManagerTab& t) {
            for (const auto& pane : tabs.getTabsManagerCubit(connectionId).state().tabViews)
                for (const auto& other : pane)
                    if (other.id == t.id) return true;
            return false;
        };
        return new TabSetupCard(registry_.get<CorvantaHydratedStorage>(), tab, std::move(services),
                                parent);
    };
}

// Used by both the setup page and the tab setup cards. Each call fills a new object, so a caller
// can add its own parts, as the setup page does with goHome.
SetupViewServices App::setupViewServices() {
    SetupViewServices view;
    view.clock = &registry_.get<Clock>();
    view.connectionStep = [this](QWidget* parent) -> QWidget* {
        QWidget* connections = firstRunConnections();
        // A null result is passed on as it is; only a real widget is moved under the given parent.
        if (connections) connections->setParent(parent);
        return connections;
    };
    view.editServices = documentTypeEditServices(registry_.get<BackendClient>(),
                                                 registry_.get<DocumentLibrariesCubit>());
    view.libraryStep = [this](QWidget* parent,
                              std::function<void(DocumentLibraryInfo)> chosen) -> QWidget* {
        // Looked up when the step is built, not when the services are put together, so a primary
        // connection added in an earlier step of the wizard is found. Without one the step is an
        // empty widget.
        const auto primary = registry_.get<DocumentLibrariesCubit>().getPrimaryTenant();
        if (!primary) return new QWidget(parent);
        AddDocumentLibrary::Options options;
        options.onLibraryAdded = std::move(chosen);
        return new AddDocumentLibrary(libraryViewServices(), *primary, std::move(options), parent);
    };
    view.selectedConnectionIsLocal = [this] {
        // Asked again on each call, since the selection can change while the wizard is open.
        const auto selected = registry_.get<DocumentLibrariesCubit>().state().selectedConnection();
        return selected && selected->isLocalConnection();
    };
    view.existingTypes = [this](DocumentLibraryInfo library) {
        return existingTypesOf(registry_, std::move(library));
    };
    view.selectDirectory = templateDirectoryPicker(registry_);
    // Without a toast sink view.toast is not set here. With one, the lambda keeps a plain pointer,
    // so the sink has to outlive the pages.
    if (auto* toasts = registry_.find<ToastSink>())
        view.toast = [toasts](const Toast& toast) { toasts->showToast(toast); };
    return view;
}

void App::registerSetupPage() {
    // Without sign-in or libraries setup_ stays null and SetupRoute gets no builder.
    if (!registry_.isRegistered<AuthCubit>() || !registry_.isRegistered<DocumentLibrariesCubit>())
        return;
    SetupServices services = setupServicesOf(registry_);
    services.confirmSignOut = [this]() -> QCoro::Task<bool> {
        // This coroutine reads its capture only before the wait, to start the dialog, and
        // afterwards needs just the answer. Code added after the wait must not rely on the capture
        // unless the function object is sure to be alive still.
        ConfirmOptions options;
        options.width = 400;
        const auto answer =
            co_await showConfirmDialog(this, corvanta::tr("alerts.sign_out_warning"),
                                       corvanta::tr("alerts.please_confirm"), std::move(options));
        co_return answer == true;
    };
    services.showWelcome = [this] {
        if (!router_->replaceAll(AppRouter::pathOf(QStringLiteral("WelcomeRoute"))))
            qDebug("The welcome page could not be shown");
    };
    // The builder below hands this one cubit to each SetupPage, so progress in the wizard outlasts
    // the page. The cards in the tabs work with a cubit of their own.
    setup_ =
        std::make_unique<SetupCubit>(registry_.get<CorvantaHydratedStorage>(), std::move(services));
    // Any sign-out starts the wizard afresh.
    auto& auth = registry_.get<AuthCubit>();
    connect(&auth, &CubitBase::changed, this, [this, &auth] {
        // Runs on each change while the user is signed out, not just at the moment of signing out,
        // so reset must bear being repeated.
        if (auth.state().signedIn == false) setup_->reset();
    });
    router_->setPageBuilder(QStringLiteral("SetupRoute"),
                            [this](const RouteMatch&, const StackEntry&, QWidget*) {
                                SetupViewServices view = setupViewServices();
                                view.goHome = [this] {
                                    if (!router_->replaceAll(QStringLiteral("/home")))
                                        qDebug("The home page could not be shown");
                                };
                                return new SetupPage(*setup_, std::move(view));
                            });
}

// The properties hook is set only with a backend client, while the sharing hooks are added in
// either case.
ItemDialogHooks App::itemDialogHooks() {
    ItemDialogHooks hooks;
    if (registry_.isRegistered<BackendClient>())
        hooks.properties = [this](const ItemActionCall& call) {
            // Needs a tab and at least one file; with several files the properties of the first
            // are opened, together with the request's sorted index.
            if (call.request.files.empty() || !call.tab) return;
            openListingProperties(registry_, call.screen, call.tab, call.request.files.front(),
                                  call.request.sortedIndex);
        };
    addSharingHooks(hooks);
    return hooks;
}

QCoro::Task<DocumentLibraryInfo> App::lookUpLibrary(QString driveId, QString siteId) {
    co_return co_await lookUpDeepLinkLibrary(registry_, std::move(driveId), std::move(siteId));
}

void App::registerFileManagerPages() {
    // Returning here leaves thumbnails_, itemActions_ and fileManagerTabPage_ as they were, so
    // code that runs later has to allow for them being empty.
    if (!registry_.isRegistered<TabsManagerSingleton>() ||
        !registry_.isRegistered<DocumentLibrariesCubit>())
        return;
    // Previews given by address are fetched with the program's HTTP settings; the manager, made
    // with the first of them, goes with the App, after the cache.
    thumbnails_ = std::make_unique<ThumbnailsCache>(ThumbnailsCache::NetworkSource([this] {
        if (!thumbnailNetwork_) thumbnailNetwork_ = MyHttpOverrides::createHttpClient(this);
        return thumbnailNetwork_;
    }));
    // The toolbar, context menus and keys of the file manager run the item actions built at
    // start; the properties and sharing dialogs are the screens' own.
    if (auto* actions = registry_.find<ItemActions>())
        itemActions_ = std::make_unique<ItemActionRunner>(*actions, itemDialogHooks());
    // The transfers' panel and queue of the toolbar, when the program has them.
    auto* actionsView = registry_.find<ActionsViewCubit>();
    auto* queue = registry_.find<ActionsQueueCubit>();
    // Collects what both file manager routes need. The lambda is copied into the builders and runs
    // long after this function has returned, so it captures the two pointers by value; either may
    // be null. Required services are fetched with get and optional ones with find, whose null is
    // passed on.
    const auto area = [this, actionsView, queue](NotificationsCubit* news) {
        FileManagerAreaServices services{registry_.get<DocumentLibrariesCubit>(),
                                         registry_.get<TabsManagerSingleton>(),
                                         registry_.get<FileManagerSingleton>(),
                                         registry_.get<AppSettingsCubit>(),
                                         registry_.get<Clock>(),
                                         thumbnails_.get(),
                                         listingSignInCheck(),
                                         tabSetupCard(),
                                         registry_.find<IFileManagerFavorites>()};
        // Null when no item actions were registered; the toolbar factory below is then left out
        // too, since it dereferences the runner.
        services.actions = itemActions_.get();
        services.drag = &drags();
        services.transfersPanel = transfersPanel();
        services.tagPressed = [this](const FileTag& tag, const QString& text) {
            searchByListingTag(tag, text);
        };
        services.photos = registry_.find<AvatarPhotoCache>();
        if (auto* notifications = registry_.find<InAppNotificationUtils>())
            services.linkExpired = [notifications] { notifications->showLinkExpired(); };
        services.auth = registry_.find<AuthCubit>();
        if (itemActions_)
            services.toolbar = [this, news, actionsView, queue](file_manager::ToolbarCubit& toolbar,
                                                                TabsManagerCubit& tabs,
                                                                QWidget* parent) -> QWidget* {
                ToolbarServices s{toolbar, registry_.get<Clock>(), itemActions_.get(),
                                  itemActions_->clipboard()};
                // The bell and the user menu of wide windows, where the app bar is not shown.
                addNotificationHooks(s, parent, news);
                s.userMenu = userMenuBuilder();
                s.actionsView = actionsView;
                s.queue = queue;
                s.tabs = &tabs;
                auto& libraries = registry_.get<DocumentLibrariesCubit>();
                // Passed as functions, because the mode can change while the toolbar stays.
                s.sharingMode = [&libraries] { return libraries.appMode() == AppMode::sharing; };
                s.isLocalConnection = [&libraries](const FileManagerCubit& tab) {
                    // Found through the library of the tab's repository, not the selected
                    // connection, so the answer fits the tab in question. A library without a
                    // known connection counts as not local.
                    const auto connection = libraries.state().tryTenantOf(tab.repository().info());
                    return connection && connection->isLocalConnection();
                };
                addSmartChatToolbarHooks(s);
                return new Toolbar(std::move(s), file_manager::ToolbarMode::fileManager, parent);
            };
        return services;
    };
    // Either argument may be null: the route below passes null for both. A given news cubit
    // travels through area to the notification hooks of the toolbar.
    fileManagerTabPage_ = [area](file_manager::ToolbarCubit* toolbar,
                                 NotificationsCubit* news) -> QWidget* {
        return new FileManagerTabPage(area(news), toolbar);
    };
    router_->setPageBuilder(QStringLiteral("FileManagerTabRoute"),
                            [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                                return fileManagerTabPage_(nullptr, nullptr);
                            });
    // The tab page above is registered without sign-in, but the full page runs its web sign-in on
    // the auth cubit and so needs one.
    if (!registry_.isRegistered<AuthCubit>()) return;
    // Reached only by a location handed to the router; no link of the URL scheme leads here.
    router_->setPageBuilder(
        QStringLiteral("FileManagerRoute"),
        [this, area](const RouteMatch&, const StackEntry& entry, QWidget*) -> QWidget* {
            auto& auth = registry_.get<AuthCubit>();
            // Filled by position, so the entries have to keep the order that
            // FileManagerPageServices expects.
            FileManagerPageServices services{
                area(nullptr),
                registry_.get<IRepositoryFactory>(),
                [&auth](std::optional<QString> hint) { return auth.runWebFlow(std::move(hint)); },
                [this](QString driveId, QString siteId) {
                    return lookUpDeepLinkLibrary(registry_, std::move(driveId), std::move(siteId));
                },
                [this](ThemeMode mode) { theme_->changeTheme(mode); },
                [this] { router_->replaceAll(QStringLiteral("/")); }};
            // The arguments are read from the query of the stack entry; the route match is not
            // used.
            return new FileManagerPage(FileManagerPageArgs::fromQuery(entry.query),
                                       std::move(services));
        });
}

// Runs at the start, on a theme change and when the background turns opaque or back. It works
// everything out from theme_ and opaqueBackground_, so both have to be up to date before the call.
void App::applyTheme() {
    const AppTheme& theme = themeFor(theme_->state().currentMode);
    // The kit's theme for every screen below: the style sheet keeps the palette from reaching
    // them, so a theme read from the palette would stay light (the page frames tint the window's
    // backdrop with it, on the style change that follows).
    setCvTheme(this, theme.dark ? &cvThemeDark() : &cvThemeLight());
    setPalette(theme.palette(opaqueBackground_));
    setStyleSheet(theme.styleSheet(opaqueBackground_));
    update();
}

// Closing stores the window size and tells the workspace sync, each only if registered, and leaves
// the background alone. The other events only decide whether the background is to be opaque.
void App::handleWindowEvent(WindowEvent event) {
    QWidget* top = window();
    if (event == WindowEvent::close) {
        if (auto* preferences = registry_.find<PreferencesStore>())
            storeWindowSize(*preferences, top->size());
        if (auto* sync = registry_.find<WorkspaceSync>()) sync->onClosing();
        return;
    }
    const bool next = opaqueBackgroundAfter(event, opaqueBackground_, top->isMaximized());
    // Stops here when nothing changes, since setting a style sheet makes Qt restyle the whole
    // widget tree.
    if (next == opaqueBackground_) return;
    opaqueBackground_ = next;
    applyTheme();
}

void App::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    // The window is looked up here because the App may be put into it only after construction.
    // Showing the App again in the same window adds no second source, and an App that is its own
    // window gets none.
    if (top == watchedWindow_ || top == this) return;
    watchedWindow_ = top;
    auto* source = new WindowEventSource(top, this);
    connect(source, &WindowEventSource::windowEvent, this,
            [this](WindowEvent e) { handleWindowEvent(e); });
}

void App::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(kBorderColor);
    // With a pen one pixel wide drawRect covers one pixel more than the rectangle's width and
    // height. A widget of 100 by 80 therefore draws 99 by 79, which keeps the right and bottom
    // edges inside; the layout's margin of 1 leaves the line uncovered.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Tested first, as the filter is called for the events of the whole application.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
    // The press also passes through here for the QWindow that receives it from the system; the
    // cast drops that one.
    auto* target = qobject_cast<QWidget*>(watched);
    // False for widgets of other windows, so presses in dialogs and popups pass untouched, and
    // false for the App itself.
    if (!target || !isAncestorOf(target)) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    QWidget* top = window();
    // The position goes through global coordinates, because the event's own is relative to the
    // pressed widget while the strip is measured from the top of the window.
    const QPoint at = top->mapFromGlobal(mouse->globalPosition().toPoint());
    if (!isWindowDragPoint(target, at)) return false;
    // The strip is the window's drag area; its controls keep their presses.
    if (type == QEvent::MouseButtonDblClick) {
        MoveWindowHelper::toggleMaximized(top);
        // Swallowed, so that the widget below does not act on the double click as well.
        return true;
    }
    MoveWindowHelper::startMove(top);
    return false;  // the press still reaches what lies below
}

AppRestart::AppRestart(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
    setObjectName(QStringLiteral("appRestart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes the first App by the same path as a later restart; the layout has to be in place by
    // now, as the new App is added to it.
    restartApp();
}

// Lets a widget deep inside a page reach the wrapper that can restart it; null when it is not
// below one.
AppRestart* AppRestart::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* restart = dynamic_cast<AppRestart*>(w)) return restart;
    }
    return nullptr;
}

void AppRestart::restartApp() {
    ++key_;
    if (app_) {
        layout()->removeWidget(app_);
        app_->hide();
        // Deleted later by the event loop, because the restart may be asked for by a widget inside
        // the old App whose code is still running. Until then the old and the new App exist side
        // by side and share the registry and its router, so the old one is hidden and out of the
        // layout first.
        app_->deleteLater();
    }
    app_ = new App(registry_, this);
    layout()->addWidget(app_);
}

}  // namespace corvanta
