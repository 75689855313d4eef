#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace corvanta {

class CVButton;
class CVScaffold;
class Clock;
class CubitBase;
class QuickSetupCubit;

// Lays an optional back button over a page, in its top-left corner.
class CVBackButton : public QWidget {
public:
    CVBackButton(QWidget* child, bool showButton, std::function<void()> onPressed,
                 QWidget* parent = nullptr);
    CVButton* button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    CVButton* button_ = nullptr;
};

// Greets a new user and leads to the setup.
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(std::function<void()> onStart, QWidget* parent = nullptr);
    CVButton* startButton() const { return start_; }

private:
    CVButton* start_;
};

// The logo above the first-setup list of connections (`connections`, made by the
// add-connection feature; null: an empty area).
class SignInPage : public QWidget {
public:
    SignInPage(bool showBackButton, QWidget* connections, std::function<void()> onBack,
               QWidget* parent = nullptr);
};

// What the sign-in area's pages use of the rest of the program.
struct AuthAreaServices {
    // Empties the persisted-state store: entering the sign-in area drops the last user's state.
    std::function<void()> clearStore;
    QuickSetupCubit* quickSetup = nullptr;
    // Opens the add-connection dialog on the individual-storage step, prefilled with the code;
    // true when a connection was added. Unset: links are not acted upon.
    std::function<QCoro::Task<bool>(QWidget* context, QString hostCode)> showAddConnectionDialog;
    // The home page after a connection was added through a link.
    std::function<void()> goHome;
};

// The frame of the sign-in area: waves along the bottom, the nested page above them. It reads
// the start link and opens the add-connection dialog for each first-connection link, one
// dialog at a time.
class AuthPage : public QWidget {
    Q_OBJECT
public:
    AuthPage(QWidget* nested, AuthAreaServices services, Clock* clock = nullptr,
             QWidget* parent = nullptr);
    bool dialogOpen() const { return dialogOpen_; }
    // The program's title bar over the top edge: the window buttons.
    QWidget* titleBar() const { return titleBar_; }
    CVScaffold* scaffold() const { return scaffold_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> onHost(QString host);
    void placeWaves();
    void placeTitleBar();
    CVScaffold* scaffold_ = nullptr;
    QWidget* area_ = nullptr;
    std::vector<std::pair<QWidget*, int>> waves_;
    QWidget* titleBar_ = nullptr;

    AuthAreaServices services_;
    bool dialogOpen_ = false;
};

// Refreshes one connection's token for a hosting web page; the desktop program's address
// carries no connection, so it does nothing here.
class RefreshPage : public QWidget {
public:
    RefreshPage(QUrl baseAddress, std::function<QCoro::Task<bool>(QString tenantId)> refresh,
                std::function<void(QVariantMap)> postMessage, QWidget* parent = nullptr);

private:
    QCoro::Task<void> run(QUrl baseAddress);
    std::function<QCoro::Task<bool>(QString)> refresh_;
    std::function<void(QVariantMap)> postMessage_;
};

// The "tenantId" of a hosting page's address, "/#" removed first.
std::optional<QString> refreshTenantOf(const QUrl& baseAddress);

struct AuthOverlayServices {
    // Signals every change of the sign-in state.
    CubitBase* auth = nullptr;
    std::function<bool()> networkError;
    // The full sign-in check, every connection included.
    std::function<QCoro::Task<void>()> checkAuth;
    Clock* clock = nullptr;
    std::chrono::milliseconds retryInterval{5000};
};

// Covers the application with a notice while the sign-in state reports a network error, taking
// every click and key, and repeats the sign-in check every 5 seconds until the error is gone.
class AuthOverlay : public QWidget {
public:
    AuthOverlay(QWidget* child, AuthOverlayServices services, QWidget* parent = nullptr);
    bool covering() const;
    bool retrying() const { return running_; }
    // The notice; made with the first network error, none before.
    QWidget* layer() const { return layer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onChange();
    QCoro::Task<void> retryLoop();

    QPointer<QWidget> child_;
    AuthOverlayServices services_;
    QWidget* layer_ = nullptr;
    bool lastError_ = false;
    bool running_ = false;
};

}  // namespace corvanta
