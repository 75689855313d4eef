#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/home/utils/home_start_checks.h"
#include "features/properties/cubit/properties_view/properties_view_cubit.h"
#include "platform_implementation/smart_upload_watcher_cubit.h"

namespace corvanta {

class BackendClient;
class Clock;
class CubitBase;
class IFileManagerRepository;
class Timer;

// What happens once per run of the program, whichever home page is shown.
struct HomeRunState {
    bool startLinkRead = false;
};

// What the home page's start and its listeners call. Holders come as their change signal and
// small reads, so that tests can drive them with doubles; empty hooks are skipped.
struct HomeStartHooks {
    Clock* clock = nullptr;
    HomeRunState* run = nullptr;
    // Sign-in.
    CubitBase* auth = nullptr;
    std::function<bool()> allTenantsAuthenticated;
    // Connections in both the sign-in state and the registry that need a new sign-in.
    std::function<int()> secondaryConnectionsNeedingSignIn;
    // Credentials marked as needing a new sign-in.
    std::function<int()> credentialsNeedingSignIn;
    std::function<bool()> sharingMode;
    // Loads the libraries of every connection, then the chat and the search views.
    std::function<QCoro::Task<void>()> loadWorkspaces;
    // Connections.
    CubitBase* libraries = nullptr;
    std::function<int()> connectionCount;
    std::function<void()> onConnectionRemoved;
    // Opens the setup-connections dialog and completes when it closes.
    std::function<QCoro::Task<void>()> showSetupConnections;
    std::function<void()> checkPermissions;
    // Links.
    SmartUploadWatcherCubit* watcher = nullptr;
    std::function<void(const SmartUploadWatcherState&)> runDeepLinkAction;
    std::function<QCoro::Task<void>()> readInitialLinks;
    // Quick setup: the host it carries, whether the connection exists, and the dialog.
    CubitBase* quickSetup = nullptr;
    std::function<std::optional<QString>()> quickSetupHost;
    std::function<QCoro::Task<bool>(QString host)> checkConnectionAlreadyExists;
    std::function<void(QString host)> openAddConnection;
    // Whether the page is still shown.
    std::function<bool()> pageShown;
};

// The home page's start steps and its listeners on the app-wide holders.
class HomeStart : public QObject {
public:
    static constexpr int kStartDelayMs = 500;
    static constexpr int kLinkDelayMs = 1000;

    explicit HomeStart(HomeStartHooks hooks, QObject* parent = nullptr);
    ~HomeStart() override;

    // After the first frame: waits, then loads the workspaces, checks the secondary
    // connections and, once per run, reads the start links.
    void start();
    void loadWorkspaces() { workspaces_.request(); }
    bool setupConnectionsOpen() const { return setupOpen_; }

private:
    void checkSecondaryConnections();
    QCoro::Task<void> openSetupConnections();
    void onWatcherChanged();
    QCoro::Task<void> onQuickSetupChanged();
    void after(int ms, std::function<void()> run);
    HomeStartHooks hooks_;
    SerialRun workspaces_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
    bool setupOpen_ = false;
    int lastConnectionCount_ = 0;
    int lastNeedingSignIn_ = 0;
};

// The page's side of a link: opens the smart upload or the document the link names. Values from
// the link are checked before they reach a file or a service.
struct HomeLinkHooks {
    std::function<bool()> pageShown;
    std::function<void(QStringList paths)> openSmartUpload;  // empty: not available
    // The library's repository for the link's connection; false when none is registered.
    std::function<bool(const QString& driveId, const QString& tenantId)> hasRepository;
    // Whether the repository has the file; the backend's record for a backend id.
    std::function<QCoro::Task<bool>(QString driveId, QString tenantId, QString documentId)>
        findFile;
    std::function<QCoro::Task<bool>(QString driveId, QString tenantId, QString documentId)>
        findBackendDocument;
    std::function<void(QString siteName)> showMissingLibrary;
    // Opens the properties of the found document; empty: not available.
    std::function<void(const DeepLinkStart& link, bool backendDocument)> openProperties;
};

QCoro::Task<void> runHomeDeepLinkAction(HomeLinkHooks hooks, SmartUploadWatcherState state);

// What the properties dialog of a found link's document opens with: a file of the library on
// its chat, a backend document (its id holds "Corvanta_") without.
PropertiesArgs linkPropertiesArgs(const DeepLinkStart& link, bool backendDocument);

// A library's repository; null when none is registered for it.
using LinkRepositoryLookup = std::function<std::shared_ptr<IFileManagerRepository>(
    const QString& driveId, const QString& tenantId)>;
// The look-ups of a link over the program's repositories and backend (null: no backend
// documents are found). The page adds what it shows.
HomeLinkHooks homeLinkLookups(LinkRepositoryLookup repository, BackendClient* backend);

}  // namespace corvanta
