/*
 * Connects the sign-in pages to the router by registering, per route name, a function that builds
 * the page from services and route arguments. These functions keep pointers to the router and the
 * registry, so both must live as long as pages can be built. A sign-in request is a round trip:
 * pushAuthRequestRoute places a callback in the route's arguments, the page's end calls it and
 * pops the route, and the waiting coroutine then returns the stored result. The main view is
 * wrapped separately, in an overlay fed by the same AuthCubit.
 */
#include "features/auth/pages/sign_in_routes.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QTimer>

#include "app/app_router.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/cubit/quick_setup_cubit.h"
#include "features/auth/pages/auth_request_page.h"
#include "features/auth/pages/start_pages.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/service_registry.h"

namespace corvanta {
namespace {

// std::any_cast matches the exact type only, so a value stored as T and one stored as
// std::optional<T> need separate attempts. An empty any, or one holding another type, gives
// nullopt.
template <class T>
std::optional<T> optionalOf(const std::any& value) {
    if (const auto* direct = std::any_cast<T>(&value)) return *direct;
    if (const auto* wrapped = std::any_cast<std::optional<T>>(&value)) return *wrapped;
    return std::nullopt;
}

AuthRequestPageArgs pageArgsOf(const AuthRequestRouteArgs& route) {
    AuthRequestPageArgs args;
    args.tenantInfo = optionalOf<TenantInfo>(route.tenantInfo);
    args.isPopUp = route.isPopUp;
    args.connectorKey = route.connectorKey;
    args.authConfig = optionalOf<BaseAuthConfig>(route.authConfig);
    args.guestTenant = optionalOf<SharePointTenant>(route.guestTenant);
    return args;
}

}  // namespace

void registerSignInPages(AppRouter& router, ServiceRegistry& registry, SignInPageHooks hooks) {
    // The builders below fetch AuthCubit with get and rely on this check. Without it no sign-in
    // page is registered.
    if (!registry.isRegistered<AuthCubit>()) return;
    AppRouter* r = &router;
    ServiceRegistry* services = &registry;
    router.setPageBuilder(
        QStringLiteral("AuthRoute"),
        [r, services, hooks](const RouteMatch&, const StackEntry&, QWidget* child) -> QWidget* {
            // Services are looked up when the page is built, and the store only when it is
            // cleared, so they may be registered after this function has run. The results of find
            // are tested for null before use.
            AuthAreaServices area;
            area.clearStore = [services] {
                if (auto* store = services->find<CorvantaHydratedStorage>()) store->clear();
            };
            area.quickSetup = services->find<QuickSetupCubit>();
            area.showAddConnectionDialog = hooks.showAddConnectionDialog;
            area.goHome = [r] { r->replaceAll(QStringLiteral("/home")); };
            return new AuthPage(child, std::move(area), &services->get<Clock>());
        });
    router.setPageBuilder(QStringLiteral("WelcomeRoute"),
                          [r](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                              return new WelcomePage([r] {
                                  r->push(AppRouter::pathOf(QStringLiteral("SetupRoute")));
                              });
                          });
    router.setPageBuilder(
        QStringLiteral("SignInRoute"),
        [r, hooks](const RouteMatch& match, const StackEntry&, QWidget*) -> QWidget* {
            const auto args = optionalOf<SignInRouteArgs>(match.arguments);
            QWidget* connections =
                hooks.firstSetupConnections ? hooks.firstSetupConnections() : nullptr;
            return new SignInPage(args && args->showBackButton, connections, [r] { r->pop(); });
        });
    router.setPageBuilder(
        QStringLiteral("AuthRequestRoute"),
        [r, services](const RouteMatch& match, const StackEntry& entry, QWidget*) -> QWidget* {
            // A route opened without arguments still gets a page, built from default arguments.
            const auto route =
                optionalOf<AuthRequestRouteArgs>(match.arguments).value_or(AuthRequestRouteArgs{});
            auto* page = new AuthRequestPage(
                pageArgsOf(route),
                SignInActions::fromAuthCubit(services->get<AuthCubit>(), services->get<Clock>()));
            // The id and the callback are copied because the handler runs long after this builder
            // has returned, when the references to the entry and the match may no longer be valid.
            const int id = entry.id;
            auto onResult = route.onResult;
            QObject::connect(page, &AuthRequestPage::finished, page, [r, id, onResult](bool ok) {
                // Closed after the page's own signal has returned: popping deletes the page.
                QTimer::singleShot(0, r, [r, id, ok, onResult] {
                    // The result is delivered before the pop, so the coroutine woken by the stack
                    // change finds it set.
                    if (onResult) onResult(ok);
                    // Pops only while this entry is still on top; otherwise the pop would remove
                    // some other page.
                    if (r->current() && r->current()->id == id) r->pop();
                });
            });
            return page;
        });
    router.setPageBuilder(
        QStringLiteral("RefreshRoute"),
        [services](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
            auto& auth = services->get<AuthCubit>();
            // The desktop program has no hosting page: its base address carries no connection.
            return new RefreshPage(
                QUrl(),
                [&auth](QString tenantId) { return auth.refreshToken(std::move(tenantId)); }, {});
        });
}

QCoro::Task<bool> pushAuthRequestRoute(AppRouter& router, AuthRequestRouteArgs args) {
    // An empty optional means no result yet, which differs from a result of false. It is shared
    // because the callback in the route's arguments can outlive this coroutine.
    auto result = std::make_shared<std::optional<bool>>();
    args.onResult = [result](bool ok) { *result = ok; };
    if (!router.push(AppRouter::pathOf(QStringLiteral("AuthRequestRoute")), std::move(args)))
        co_return false;
    // The route ends with a result, or by being taken off the stack another way.
    const int id = router.current() ? router.current()->id : 0;
    // The callback wakes nothing by itself; the loop looks again at each stack change. If the user
    // goes back from the page, the entry's id is missing from the stack while the result is still
    // empty, so the loop breaks and the function returns false.
    while (!result->has_value()) {
        bool onStack = false;
        for (const StackEntry& e : router.stack()) onStack = onStack || e.id == id;
        if (!onStack) break;
        co_await qCoro(&router, &AppRouter::stackChanged);
    }
    co_return result->value_or(false);
}

QWidget* withAuthOverlay(QWidget* view, ServiceRegistry& registry) {
    auto* auth = registry.find<AuthCubit>();
    if (!auth) return view;
    AuthOverlayServices services;
    services.auth = auth;
    // The flag is read from the cubit at each call, so the overlay sees the current state and not
    // that of its construction.
    services.networkError = [auth] { return auth->state().netWorkError; };
    services.checkAuth = [auth] { return auth->checkAuth(); };
    services.clock = &registry.get<Clock>();
    return new AuthOverlay(view, std::move(services));
}

}  // namespace corvanta
