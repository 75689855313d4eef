/*
 * Passes the splash page's steps on to the auth cubit and its helper services, and turns the
 * cubit's state changes into a signal sent only when the signed-in answer differs from the last
 * one sent.
 */
#include "features/auth/auth_splash_services.h"

#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"

namespace corvanta {

AuthSplashServices::AuthSplashServices(AuthCubit& auth, IWorkspaceLoader* workspace,
                                       IPermissionCheck* permissions)
    : auth_(auth), workspace_(workspace), permissions_(permissions) {}

void AuthSplashServices::checkAuthOnlyPrimary() {
    // Connects once and before the check, so an early result is heard and repeated checks don't
    // double the signals.
    if (!listening_) {
        connect(&auth_, &AuthCubit::changed, this, &AuthSplashServices::onAuthState);
        listening_ = true;
    }
    auth_.checkAuthOnlyPrimary();
}

void AuthSplashServices::onAuthState() {
    const std::optional<bool> signedIn = auth_.state().signedIn;
    // States of unset, false, false, true send two signals: false, then true.
    if (!signedIn || signedIn == lastSignedIn_) return;
    lastSignedIn_ = signedIn;
    Q_EMIT signInStateChanged(*signedIn);
}

QCoro::Task<void> AuthSplashServices::loadWorkspace() {
    if (workspace_) co_await workspace_->loadWorkspace();
}

QCoro::Task<void> AuthSplashServices::checkAuthOthers() {
    co_await auth_.checkAuth(false);
}

void AuthSplashServices::checkPermissions() {
    if (permissions_) permissions_->check();
}

}  // namespace corvanta
