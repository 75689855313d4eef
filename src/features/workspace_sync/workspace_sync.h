#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/auth/cubit/auth_cubit.h"
#include "features/workspace_sync/temp_workspace.h"
#include "features/workspace_sync/workspace_adoption.h"
#include "utils/clock.h"
#include "utils/corvanta_hydrated_storage.h"

namespace corvanta {

struct DocumentLibrariesState;

// The backend's copy of the user's workspace.
class IWorkspaceBackend {
public:
    virtual ~IWorkspaceBackend() = default;
    // The stored text; empty or none when there is none or it could not be read.
    virtual QCoro::Task<std::optional<QString>> getWorkspace() = 0;
    // True when the backend stored it.
    virtual QCoro::Task<bool> changeWorkspace(QString workspace) = 0;
};

// The holders whose state a load replaces, and what the synchronisation reads of sign-in and
// the connection registry.
class IWorkspaceHolders {
public:
    virtual ~IWorkspaceHolders() = default;
    // The connection registry's current state; null while none is registered (during a reset).
    virtual const DocumentLibrariesState* connectionRegistry() const = 0;
    virtual bool allTenantsAuthenticated() const = 0;
    // Before a load replaces their stored state: the connection registry and the favourites
    // stop storing.
    virtual void closeReplacedHolders() = 0;
    // After it: both take up the loaded state.
    virtual void restoreReplacedHolders() = 0;
    // `DocumentLibrariesCubit.reInit`.
    virtual void reInitRegistry() = 0;
};

// The backend fingerprints of the device check: the one last examined and the one the user
// chose to keep the local workspace against.
struct SkipConnectionManager {
    std::optional<TempWorkspace> pending;
    std::optional<TempWorkspace> ignored;
    void ignoreNewConfig() { ignored = pending; }
};

struct WorkspaceSyncServices {
    CorvantaHydratedStorage& store;
    Clock& clock;
    IWorkspaceBackend& backend;
    IWorkspaceHolders& holders;
    IWorkspaceAdoption& adoption;
    // This computer's name; none when the system names none.
    std::function<std::optional<QString>()> deviceId;
};

// Keeps the user's whole persisted setup in step with the backend's copy: uploads it after
// local changes, loads the backend's copy at sign-in and every 20 seconds asks whether another
// device replaced it. Lives as long as the store (a workspace reset does not end it).
class WorkspaceSync : public QObject, public IWorkspaceSync, public IWorkspaceLoader {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDeviceCheckPeriod{20};

    explicit WorkspaceSync(WorkspaceSyncServices services, QObject* parent = nullptr);
    ~WorkspaceSync() override;

    // IWorkspaceSync: the store's change throttle.
    bool connectionRegistryReady() const override;
    bool allTenantsAuthenticated() const override;
    QCoro::Task<bool> checkForWorkspaceChanged() override {
        co_return checkForWorkspaceChangedNow();
    }
    QCoro::Task<void> saveWorkspace() override;
    // The window closes. A local change the backend has not taken yet (throttled, being sent or
    // refused) is marked in the store, so that the next start keeps it rather than loading the
    // backend's older copy over it.
    void onClosing();
    // The upload: only when the store changed, every cloud connection is signed in, there is a
    // cloud connection and no other upload runs. True when the backend stored it.
    QCoro::Task<bool> upload();

    // IWorkspaceLoader.
    QCoro::Task<void> loadWorkspace() override;

    bool checkForWorkspaceChangedNow();
    QCoro::Task<bool> workspaceChangedByAnotherDevice();
    void startTimer();
    bool deviceCheckRunning() const { return deviceCheckTimer_ && deviceCheckTimer_->isActive(); }

    // The text of the upload: every member of the store, cached listings emptied, tab holders of
    // removed connections and listings of closed tabs left out (and deleted from the store),
    // and "SyncDeviceID".
    std::string buildUpload();

    const std::optional<TempWorkspace>& lastWorkspace() const { return lastWorkspace_; }
    const SkipConnectionManager& skipConnectionManager() const { return skip_; }
    bool checkRunning() const { return checkRunning_; }
    bool uploadPending() const { return uploadPending_; }

Q_SIGNALS:
    // An upload ended; `stored` tells whether the backend took it.
    void uploaded(bool stored);
    // A device check ended.
    void deviceChecked();

private:
    QCoro::Task<void> onDeviceCheckTick();
    TempWorkspace storageFingerprint() const;
    // Whether a fingerprint differs from an earlier one in what the local-change check compares.
    bool differsFrom(const TempWorkspace& current, const TempWorkspace& last) const;
    QString thisDevice() const;

    WorkspaceSyncServices s_;
    std::optional<TempWorkspace> lastWorkspace_;
    // The fingerprint before the local-change check that started the running upload; it comes
    // back when the upload fails, so the change is still seen as one.
    std::optional<TempWorkspace> beforeUpload_;
    SkipConnectionManager skip_;
    std::unique_ptr<Timer> deviceCheckTimer_;
    bool checkRunning_ = false;
    bool uploadRunning_ = false;
    // An upload failed and is tried again at the next device check.
    bool uploadPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvanta
