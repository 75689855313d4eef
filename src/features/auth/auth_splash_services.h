#pragma once

#include <optional>

#include "features/splash_screen/splash_controller.h"

namespace corvanta {

class AuthCubit;
class IPermissionCheck;
class IWorkspaceLoader;

// The splash page's sign-in side over AuthCubit: the primary connection's check, then the
// workspace, the other connections and the permissions. Null services are skipped.
class AuthSplashServices : public SplashServices {
    Q_OBJECT
public:
    AuthSplashServices(AuthCubit& auth, IWorkspaceLoader* workspace, IPermissionCheck* permissions);
    void checkAuthOnlyPrimary() override;
    QCoro::Task<void> loadWorkspace() override;
    QCoro::Task<void> checkAuthOthers() override;
    void checkPermissions() override;

private:
    void onAuthState();
    AuthCubit& auth_;
    IWorkspaceLoader* workspace_;
    IPermissionCheck* permissions_;
    bool listening_ = false;
    std::optional<bool> lastSignedIn_;
};

}  // namespace corvanta
