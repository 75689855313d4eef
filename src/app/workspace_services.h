#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace corvanta {

class Clock;
class CorvantaHydratedStorage;
class IWorkspaceAdoption;
class WorkspaceSync;

// The workspace synchronisation of the program, with the services it is handed: the backend
// client, the connection registry and sign-in of the moment (a workspace reset builds them
// anew), and the screens' adoption question. It lives as long as the store, which keeps it.
class ProgramWorkspaceSync {
public:
    virtual ~ProgramWorkspaceSync() = default;
    virtual WorkspaceSync& sync() = 0;
};

std::shared_ptr<ProgramWorkspaceSync> installWorkspaceSync(
    CorvantaHydratedStorage& store, Clock& clock, std::unique_ptr<IWorkspaceAdoption> adoption);

// Registers the synchronisation's load as `IWorkspaceLoader` (at start-up and after a reset).
void registerWorkspaceLoader(const std::shared_ptr<ProgramWorkspaceSync>& program);

}  // namespace corvanta
