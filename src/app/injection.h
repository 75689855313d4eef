#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "corvanta_engine/binary_messenger.h"
#include "features/workspace_sync/workspace_adoption.h"
#include "utils/auth/secure_storage.h"
#include "utils/preferences_store.h"

namespace corvanta {

class Clock;
class CorvantaHydratedStorage;
class FileExistsPrompt;
class ServiceRegistry;
class ToastSink;
class UserAsker;
struct ItemActionServices;

// The program's registry of long-lived services. Only start-up's registration and the page
// builders read it; every other class is handed what it uses through its constructor.
extern ServiceRegistry getIt;

// What lives as long as the process; start-up makes it before the registry is filled.
struct ProcessServices {
    Clock& clock;
    std::shared_ptr<CorvantaHydratedStorage> store;
    // The engine's, for the platform channels.
    engine::BinaryMessenger& messenger;
    // The preferences store; null: the one in the user's configuration folder.
    std::unique_ptr<PreferencesStore> preferences;
    // The folder of the single-instance hand-over files; empty: no single-instance channel.
    QString applicationDataFolder;
    // The secure store of the tokens; null: the program's entry in the system's store.
    std::unique_ptr<SecureStorage> secureStorage;
    // Opens the browser of the browser sign-in; none: the system browser.
    std::function<void(const QUrl&)> openBrowser;
    // The screens' side of the services' questions and toasts; they outlive the registered
    // services. Null: programs are never started, and toasts are not shown.
    UserAsker* asker = nullptr;
    ToastSink* toasts = nullptr;
    // The screens' name-conflict question; null: every conflict is answered "cancel".
    FileExistsPrompt* fileExistsPrompt = nullptr;
    // The screens' side of the workspace synchronisation; null: the workspace is not
    // synchronised with other devices.
    std::unique_ptr<IWorkspaceAdoption> workspaceAdoption = nullptr;
};

// Builds every service and state holder once and registers it in `registry`: the process's
// clock and store, the preferences store, the token store, the long-lived services and
// holders, the connection registry, the backend client and the router. Each is handed the
// services it calls through its constructor, so they are built in the order of what they use.
// A few pairs use each other (the connection registry and the backend client, sign-in and the
// per-connection HTTP clients); one side of each reaches the other through a small adapter that
// finds it in `registry` when it is called.
void registerServices(ServiceRegistry& registry, ProcessServices process);

// A workspace load has replaced the store's content: every registered holder takes it up in
// place (the app settings and the connection registry restore themselves, the tab and listing
// holders are closed and made again from the store on their next request, sign-in starts from
// its first state), so that whoever holds a holder keeps a live one. Nothing is registered
// again; the app root is restarted by the caller.
void resetWorkspace(ServiceRegistry& registry);

// What renames and deletions use from the registry: the open listings, and the backend's
// notices so that changes of documents reach it. Every entry of those actions takes it here.
ItemActionServices itemActionServices(ServiceRegistry& registry);

}  // namespace corvanta
