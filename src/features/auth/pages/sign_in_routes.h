#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

class QWidget;

namespace corvanta {

class AppRouter;
class ServiceRegistry;
struct AuthRequestRouteArgs;

// What the sign-in pages open of the add-connection feature. Registered in the service
// registry by whoever provides it; without one the pages show no connection list and act on
// no first-connection link.
struct SignInPageHooks {
    // The add-connection dialog on the individual-storage step, prefilled with the host code;
    // true when a connection was added.
    std::function<QCoro::Task<bool>(QWidget* context, QString hostCode)> showAddConnectionDialog;
    // The add-connection list in its first-setup form, embedded in the sign-in page.
    std::function<QWidget*()> firstSetupConnections;
};

// The pages of the sign-in area ("/auth-page/…"), the sign-in route and the refresh route.
// `hooks` reach the add-connection dialog, which the program's root provides.
void registerSignInPages(AppRouter& router, ServiceRegistry& registry, SignInPageHooks hooks = {});

// Pushes the sign-in route and completes with its result: true after a sign-in.
QCoro::Task<bool> pushAuthRequestRoute(AppRouter& router, AuthRequestRouteArgs args);

// The application's main view under the network overlay; the view itself without sign-in.
QWidget* withAuthOverlay(QWidget* view, ServiceRegistry& registry);

}  // namespace corvanta
