#pragma once

#include <optional>

#include "features/splash_screen/splash_controller.h"

namespace corvanta {

// The splash page's sign-in side over AuthCubit: the primary connection's check, then the
// workspace, the other connections and the permissions.
class AuthSplashServices : public SplashServices {
    Q_OBJECT
public:
    void checkAuthOnlyPrimary() override;
    QCoro::Task<void> loadWorkspace() override;
    QCoro::Task<void> checkAuthOthers() override;
    void checkPermissions() override;

private:
    void onAuthState();
    bool listening_ = false;
    std::optional<bool> lastSignedIn_;
};

}  // namespace corvanta
