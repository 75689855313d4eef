#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace corvanta {

class AppRouter;
class Clock;
class Timer;

// What the splash page needs from sign-in, the workspace store and the permission check. The
// sign-in feature supplies its own; without one a signed-out stand-in serves.
class SplashServices : public QObject {
    Q_OBJECT
public:
    // Starts the sign-in check of the primary connection; its result arrives as a state.
    virtual void checkAuthOnlyPrimary() = 0;
    // Loads the workspace from the backend; raises on failure.
    virtual QCoro::Task<void> loadWorkspace() = 0;
    // Checks the sign-in of the other connections.
    virtual QCoro::Task<void> checkAuthOthers() = 0;
    virtual void checkPermissions() = 0;

Q_SIGNALS:
    void signInStateChanged(bool signedIn);
};

// Without a sign-in feature there is no primary connection: a second after the check starts,
// the state is signed out.
class SignedOutSplashServices : public SplashServices {
public:
    explicit SignedOutSplashServices(Clock& clock);
    ~SignedOutSplashServices() override;
    void checkAuthOnlyPrimary() override;
    QCoro::Task<void> loadWorkspace() override { co_return; }
    QCoro::Task<void> checkAuthOthers() override { co_return; }
    void checkPermissions() override {}

private:
    std::unique_ptr<Timer> timer_;
};

// The decisions of the splash page: where the user goes for each sign-in state. It lives as long
// as its page; work that completes after the page is gone navigates nowhere.
class SplashController : public QObject {
    Q_OBJECT
public:
    SplashController(SplashServices& services, AppRouter& router, Clock& clock,
                     std::function<void()> enlargeWindow, QObject* parent = nullptr);
    ~SplashController() override;

    // Starts the primary sign-in check and the 2-second loading timer.
    void start();
    bool showLoading() const { return showLoading_; }
    bool workspaceLoaded() const { return workspaceLoaded_; }

Q_SIGNALS:
    void showLoadingChanged(bool showLoading);

private:
    QCoro::Task<void> onSignInState(bool signedIn);
    static QCoro::Task<void> checkOthersThenPermissions(QPointer<SplashServices> services);

    QPointer<SplashServices> services_;
    QPointer<AppRouter> router_;
    std::function<void()> enlargeWindow_;
    std::unique_ptr<Timer> loadingTimer_;
    bool showLoading_ = false;
    bool workspaceLoaded_ = false;
};

}  // namespace corvanta
