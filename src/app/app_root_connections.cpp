// The add-connection dialog's wiring: its sign-in through the sign-in route, the host checks
// against the backend, and the places that open it (sign-in pages, home page, set-up wizard).
#include <QApplication>
#include <QDebug>
#include <QPointer>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/setup_services.h"
#include "app/task_board_wiring.h"
#include "corvanta_ui/auto_form_builder.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/pages/auth_request_page.h"
#include "features/auth/pages/share_point_guest_auth_dialog.h"
#include "features/auth/pages/sign_in_routes.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/add_connection_flow.h"
#include "features/document_library/utils/dorvik_api.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_library/utils/host_checks.h"
#include "features/document_library/utils/share_point_api.h"
#include "features/document_library/widget/add_connection_dialog.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/document_library/widget/library_management_dialogs.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/permissions/permission_cubit.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta {

// Joins the connection dialogs to the registered services and to the router. Registering the
// dialogs creates the add-connection flow, and the entry points for new connections test that
// flow: while it is null they return nothing, so registration has to come first. Signing in pushes
// a route and waits for its yes or no, and the flow also listens for saved connections. The
// dialogs for managing libraries, renewing sign-ins and guest access look up their services on
// each call and end at once when a required one is absent.
std::unique_ptr<AutoFormLibraryFieldHook> autoFormLibraryField(ServiceRegistry& registry) {
    Clock* clock = registry.find<Clock>();
    return std::make_unique<AutoFormLibraryFieldHook>(
        [&registry, clock](const AutoFormLibraryFieldArgs& args, QWidget* parent) -> QWidget* {
            LibraryPickerServices pickers;
            // Looked up each time a field is built, while the clock was resolved once when the
            // hook was made. The registry is captured by reference and must outlive the hook.
            pickers.registry = registry.find<DocumentLibrariesCubit>();
            pickers.clock = clock;
            pickers.selectionItems = libraryChoicesOf(registry);
            LibrarySelectionDropdown::Options options;
            options.name = args.name;
            options.tenantId = args.tenantId;
            options.additionalTenantIds = args.additionalTenantIds;
            options.items = args.items;
            options.initialValue = args.initialValue;
            options.enabled = args.enabled;
            options.decoration.label = args.label;
            options.onChanged = args.onChanged;
            return new LibrarySelectionDropdown(std::move(pickers), std::move(options), parent);
        });
}

namespace {

// Hides the modal dialogs over the program's window, the topmost first; they are shown again in
// the opposite order.
QList<QPointer<QWidget>> hideModalDialogs() {
    // Hiding the active modal dialog makes the next one below it active, so the loop works its way
    // down until none is left. Guarded pointers are kept because a dialog may be destroyed while
    // it is hidden.
    QList<QPointer<QWidget>> hidden;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // Ends the loop if a dialog that was already hidden is still reported as active, which
        // would otherwise repeat forever. The size test runs before the insertion, so at most 17
        // dialogs are hidden.
        if (hidden.contains(modal) || hidden.size() > 16) break;
        // Prepending leaves the lowest dialog first. With B open over A, the list grows from [B]
        // to [A, B]; showing it from the front brings back A, then B on top.
        hidden.prepend(modal);
        modal->hide();
    }
    return hidden;
}

}  // namespace

void App::registerConnectionDialogs() {
    // Returning here leaves `addConnectionFlow_` null, which the other methods read as "no
    // connections can be added".
    if (!registry_.isRegistered<AuthCubit>() || !registry_.isRegistered<DocumentLibrariesCubit>())
        return;
    AddConnectionHooks hooks;
    hooks.signIn = [this](BaseAuthConfig config) -> QCoro::Task<bool> {
        AuthRequestRouteArgs args;
        // Both keys are copied before `config` is moved from two lines below; read after the move,
        // they could be empty.
        args.key = config.key;
        args.connectorKey = config.key;
        args.authConfig = std::move(config);
        // The sign-in page opens in the program's window: the dialogs that would block it (the
        // add-connection dialog that started it) step aside until it ends.
        const QList<QPointer<QWidget>> blocking = hideModalDialogs();
        const bool signedIn = co_await pushAuthRequestRoute(*router_, std::move(args));
        // A dialog destroyed during the sign-in has a null pointer here and is skipped. The others
        // return whether or not the sign-in succeeded.
        for (const QPointer<QWidget>& dialog : blocking)
            if (dialog) dialog->show();
        co_return signedIn;
    };
    hooks.clearStore = [this] {
        if (auto* store = registry_.find<CorvantaHydratedStorage>()) store->clear();
    };
    addConnectionFlow_ =
        std::make_unique<AddConnectionFlow>(registry_.get<DocumentLibrariesCubit>(), hooks);
    // The flow is the receiver, so Qt drops this connection when the flow is destroyed.
    connect(&registry_.get<AuthCubit>(), &AuthCubit::connectionSaved, addConnectionFlow_.get(),
            &AddConnectionFlow::connectionSaved);
    // Without host lookups `hostChecks_` stays null, and the dialog's services are handed that
    // null.
    if (auto* lookups = registry_.find<IHostLookups>())
        hostChecks_ = std::make_unique<HostChecks>(*lookups);
}

std::optional<AddConnectionServices> App::addConnectionServices() {
    if (!addConnectionFlow_) return std::nullopt;
    // The flow and the host checks stay owned by this root; the services only borrow them, so a
    // dialog using them must not outlive it.
    AddConnectionServices services{registry_.get<DocumentLibrariesCubit>(), *addConnectionFlow_};
    services.checks = hostChecks_.get();
    services.storageConfig = [](QString host,
                                bool password) -> QCoro::Task<std::optional<BaseAuthConfig>> {
        co_return co_await DorvikApi::getConfig(std::move(host), password);
    };
    // A first sign-in leads home: the first run has every library of the connection.
    services.onFirstRunSignedIn = [this](bool) {
        if (!router_->replaceAll(QStringLiteral("/home")))
            qDebug("The home page could not be shown");
    };
    services.clock = &registry_.get<Clock>();
    return services;
}

QCoro::Task<bool> App::showAddConnection(QWidget* context, std::optional<QString> code) {
    auto services = addConnectionServices();
    if (!services) co_return false;
    const auto added = co_await showAddConnectionDialog(context, std::move(*services), code);
    // A dialog that ends without a result counts as nothing added.
    co_return added.value_or(false);
}

QWidget* App::firstRunConnections() {
    auto services = addConnectionServices();
    if (!services) return nullptr;
    AddConnectionDialog::Options options;
    options.firstRun = true;
    return new AddConnectionDialog(std::move(*services), options);
}

SignInPageHooks App::signInPageHooks() {
    SignInPageHooks hooks;
    // Empty hooks tell the sign-in pages that there is no add-connection dialog to offer.
    if (!addConnectionFlow_) return hooks;
    hooks.showAddConnectionDialog = [this](QWidget* context, QString code) -> QCoro::Task<bool> {
        // The code is wrapped in an optional that always has a value, so even an empty string
        // arrives as a given code and not as a missing one.
        co_return co_await showAddConnection(context, std::move(code));
    };
    hooks.firstSetupConnections = [this] { return firstRunConnections(); };
    return hooks;
}

LibraryViewServices App::libraryViewServices() {
    LibraryViewServices services;
    // Both lookups may give null, which is passed on as it is; `showManageLibraries` checks for
    // the libraries before it calls this.
    services.registry = registry_.find<DocumentLibrariesCubit>();
    services.connectors = registry_.find<GeneralConnecorApi>();
    services.clock = &registry_.get<Clock>();
    if (auto* single = registry_.find<ISingleLibrarySource>()) {
        services.singleLibrary =
            [single](const TenantInfo& connection) -> std::optional<DocumentLibraryInfo> {
            // A standard exception from the source is logged and becomes "no single library", so
            // it does not reach the view that asked.
            try {
                return single->getSingleTenantLibrary(connection);
            } catch (const std::exception& error) {
                qDebug() << "No single library:" << error.what();
                return std::nullopt;
            }
        };
    }
    if (auto* tabs = registry_.find<TabsManagerSingleton>()) {
        services.closeLibTabs = [tabs](const QString& connectionId,
                                       const DocumentLibraryInfo& library) {
            tabs->closeLibTabs(connectionId, library);
        };
    }
    if (auto* toasts = registry_.find<ToastSink>())
        services.toast = [toasts](const Toast& toast) { toasts->showToast(toast); };
    return services;
}

QCoro::Task<void> App::showManageLibraries(QWidget* context) {
    auto* store = registry_.find<CorvantaHydratedStorage>();
    // The store is needed as well as the libraries; without either one no dialog opens and the
    // task completes at once.
    if (!store || !registry_.isRegistered<DocumentLibrariesCubit>()) co_return;
    ManageLibrariesServices services;
    services.view = libraryViewServices();
    services.store = store;
    services.setup = setupServicesOf(registry_);
    co_await showManageDocumentLibrariesDialog(context, std::move(services));
}

QCoro::Task<void> App::showSetupConnections(QWidget* context) {
    auto* auth = registry_.find<AuthCubit>();
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    if (!auth || !libraries) co_return;
    SetupConnectionsServices services;
    services.registry = libraries;
    services.auth = auth;
    // Asks the cubit on every call, so the dialog sees the current state and not the one from when
    // it opened.
    services.authState = [auth] { return auth->state(); };
    Clock& clock = registry_.get<Clock>();
    // `clock` refers to the registry's object, so capturing it by reference does not tie the
    // callback to a local of this coroutine. The inner `context` hides the outer one: the sign-in
    // opens over the widget that asked for it.
    services.signIn = [auth, &clock](QWidget* context, TenantInfo connection) -> QCoro::Task<void> {
        co_await showAuthRequestDialog(context, std::move(connection),
                                       SignInActions::fromAuthCubit(*auth, clock));
    };
    services.signOut = [auth]() -> QCoro::Task<void> { co_await auth->signOut(); };
    // Guarded because the router may be destroyed while the dialog is open; the callback then does
    // nothing.
    QPointer<AppRouter> router = router_;
    services.showSetupPage = [router] {
        if (router && !router->replaceAll(AppRouter::pathOf(QStringLiteral("SetupRoute"))))
            qDebug("The setup page could not be shown");
    };
    co_await showSetupConnectionsDialog(context, std::move(services));
}

QCoro::Task<void> App::showGuestOrAdminConsent(QWidget* context,
                                               std::optional<TenantInfo> connection) {
    auto* auth = registry_.find<AuthCubit>();
    if (!auth) co_return;
    // The cubit supplies the basic actions first; the assignments below add those that need the
    // router or other services, so they must come after it.
    GuestSignInActions actions = GuestSignInActions::fromAuthCubit(*auth);
    if (auto* sharePoint = registry_.find<SharePointApi>())
        actions.guestAccounts = [sharePoint](TenantInfo c, QString token) {
            return sharePoint->getGuestAccounts(std::move(c), std::move(token));
        };
    actions.signInGuest = [this](TenantInfo c, SharePointTenant tenant) -> QCoro::Task<bool> {
        const BaseAuthConfig config = AuthConfigs::sharePoint();
        AuthRequestRouteArgs args;
        args.key = config.key;
        // A guest sign-in belongs to an existing connection, so the connector key is that
        // connection's own, while `key` names the SharePoint configuration. For a new connection
        // in `registerConnectionDialogs` both are the configuration's key.
        args.connectorKey = c.keyText();
        args.authConfig = config;
        args.guestTenant = std::move(tenant);
        co_return co_await pushAuthRequestRoute(*router_, std::move(args));
    };
    if (auto* permissions = registry_.find<PermissionCubit>())
        actions.checkPermissions = [permissions] { permissions->check(); };
    actions.clock = &registry_.get<Clock>();
    co_await showSharePointGuestOrAdminConsentAuthDialog(context, std::move(connection),
                                                         std::move(actions));
}

}  // namespace corvanta
