/*
 * Turns sign-in states into navigation for the splash page. The constructor connects the services'
 * signal before start() asks for the check, so no answer is missed. A signed-out state leads to
 * the welcome route; the first signed-in state loads the workspace, starts the remaining checks
 * and leads home. Both then enlarge the window if the controller still exists.
 */
#include "features/splash_screen/splash_controller.h"

#include "app/app_router.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

using namespace std::chrono_literals;

SignedOutSplashServices::SignedOutSplashServices(Clock& clock) : timer_(clock.createTimer()) {}
SignedOutSplashServices::~SignedOutSplashServices() = default;

void SignedOutSplashServices::checkAuthOnlyPrimary() {
    timer_->start(1s, false, [this] { Q_EMIT signInStateChanged(false); });
}

SplashController::SplashController(SplashServices& services, AppRouter& router, Clock& clock,
                                   std::function<void()> enlargeWindow, QObject* parent)
    : QObject(parent),
      services_(&services),
      router_(&router),
      enlargeWindow_(std::move(enlargeWindow)),
      loadingTimer_(clock.createTimer()) {
    connect(&services, &SplashServices::signInStateChanged, this,
            [this](bool signedIn) { onSignInState(signedIn); });
}

SplashController::~SplashController() = default;

void SplashController::start() {
    showLoading_ = false;
    if (services_) services_->checkAuthOnlyPrimary();
    loadingTimer_->start(2s, false, [this] {
        showLoading_ = true;
        Q_EMIT showLoadingChanged(true);
    });
}

QCoro::Task<void> SplashController::onSignInState(bool signedIn) {
    // The coroutine can outlive the controller, so after the co_await no member may be touched
    // until this pointer has been tested.
    QPointer<SplashController> self(this);
    if (!signedIn) {
        if (router_) router_->replaceAll(AppRouter::pathOf(QStringLiteral("WelcomeRoute")));
    } else if (!workspaceLoaded_) {
        // Set before the wait: a second signed-in state arriving during the load skips both load
        // and navigation. It stays set when loading fails, and the user still goes home.
        workspaceLoaded_ = true;
        // A local copy, because services_ can't be read once the controller is gone.
        QPointer<SplashServices> services = services_;
        if (services) {
            try {
                co_await services->loadWorkspace();
            } catch (...) {
                logger().d(QStringLiteral("error while loading workspaces"));
            }
        }
        // Not awaited, so going home doesn't wait for these checks; being static, the task needs
        // no live controller.
        if (services) checkOthersThenPermissions(services);
        if (!self) co_return;  // the page has gone: no navigation
        if (router_) router_->replaceAll(AppRouter::pathOf(QStringLiteral("HomeRoute")));
    }
    if (self && enlargeWindow_) enlargeWindow_();
}

QCoro::Task<void> SplashController::checkOthersThenPermissions(QPointer<SplashServices> services) {
    try {
        co_await services->checkAuthOthers();
    } catch (...) {
        logger().d(QStringLiteral("sign-in check of the other connections failed"));
    }
    // Runs even when the check above failed, but the services may have been destroyed during the
    // wait.
    if (services) services->checkPermissions();
}

}  // namespace corvanta
