#pragma once

#include <memory>

namespace corvanta {

class Clock;
class CorvantaHydratedStorage;
class IWorkspaceAdoption;
class IWorkspaceLoader;
class ServiceRegistry;
class WorkspaceSync;

// The workspace synchronisation of the program, with the services it is handed: the backend
// client, the connection registry and sign-in found in the registry when they are used (the
// synchronisation is built before them), and the screens' adoption question. It lives as long
// as the store, which keeps it.
class ProgramWorkspaceSync {
public:
    virtual ~ProgramWorkspaceSync() = default;
    virtual WorkspaceSync& sync() = 0;
    // The synchronisation's load, which sign-in runs.
    virtual IWorkspaceLoader& loader() = 0;
};

std::shared_ptr<ProgramWorkspaceSync> installWorkspaceSync(
    ServiceRegistry& registry, CorvantaHydratedStorage& store, Clock& clock,
    std::unique_ptr<IWorkspaceAdoption> adoption);

}  // namespace corvanta
