#include "features/auth/auth_splash_services.h"

#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"

namespace corvanta {

void AuthSplashServices::checkAuthOnlyPrimary() {
    auto& auth = getIt.get<AuthCubit>();
    if (!listening_) {
        // Looked up here, not at construction: the registry may build services in any order.
        connect(&auth, &AuthCubit::changed, this, &AuthSplashServices::onAuthState);
        listening_ = true;
    }
    auth.checkAuthOnlyPrimary();
}

void AuthSplashServices::onAuthState() {
    const std::optional<bool> signedIn = getIt.get<AuthCubit>().state().signedIn;
    if (!signedIn || signedIn == lastSignedIn_) return;
    lastSignedIn_ = signedIn;
    Q_EMIT signInStateChanged(*signedIn);
}

QCoro::Task<void> AuthSplashServices::loadWorkspace() {
    if (auto* loader = findService<IWorkspaceLoader>()) co_await loader->loadWorkspace();
}

QCoro::Task<void> AuthSplashServices::checkAuthOthers() {
    co_await getIt.get<AuthCubit>().checkAuth(false);
}

void AuthSplashServices::checkPermissions() {
    if (auto* permissions = findService<IPermissionCheck>()) permissions->check();
}

}  // namespace corvanta
