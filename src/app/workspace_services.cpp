/*
 * Builds the workspace synchronisation and gives it to the store. Program owns the synchronisation
 * together with what it works on: access to the backend, an adapter over the registered cubits,
 * and the adoption question. The adapter looks its cubits up at each call and skips those not
 * registered, so the synchronisation can exist before them.
 */
#include "app/workspace_services.h"

#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/workspace_sync/backend_workspace.h"
#include "features/workspace_sync/workspace_sync.h"
#include "utils/device_id.h"
#include "utils/service_registry.h"

namespace corvanta {
namespace {

// The registered connection registry, favourites and sign-in.
class RegistryWorkspaceHolders : public IWorkspaceHolders {
public:
    explicit RegistryWorkspaceHolders(ServiceRegistry& registry) : registry_(registry) {}
    const DocumentLibrariesState* connectionRegistry() const override {
        auto* libraries = registry_.find<DocumentLibrariesCubit>();
        // A closed registry counts as none, so its state is not read between closing and
        // restoring.
        return libraries && !libraries->isClosed() ? &libraries->state() : nullptr;
    }
    bool allTenantsAuthenticated() const override {
        auto* auth = registry_.find<AuthCubit>();
        return auth && auth->allTenantsAuthenticated();
    }
    void closeReplacedHolders() override {
        // Closing leaves the cubits registered, which is how restoreReplacedHolders finds the same
        // objects again.
        if (auto* libraries = registry_.find<DocumentLibrariesCubit>()) libraries->close();
        if (auto* favorites = registry_.find<FavoritesCubit>()) favorites->close();
    }
    // Both take the loaded state up in place, so whoever holds it keeps a live one.
    void restoreReplacedHolders() override {
        if (auto* libraries = registry_.find<DocumentLibrariesCubit>()) libraries->restart();
        if (auto* favorites = registry_.find<FavoritesCubit>()) favorites->reload();
    }
    void reInitRegistry() override {
        if (auto* libraries = registry_.find<DocumentLibrariesCubit>()) libraries->reInit();
    }

private:
    ServiceRegistry& registry_;
};

class Program : public ProgramWorkspaceSync, public IWorkspaceLoader {
public:
    // The adoption question must not be null, as it is dereferenced here. The registry is captured
    // by reference and must outlive this object.
    Program(ServiceRegistry& registry, CorvantaHydratedStorage& store, Clock& clock,
            std::unique_ptr<IWorkspaceAdoption> adoption)
        : backend_([&registry] { return registry.find<BackendClient>(); }),
          holders_(registry),
          adoption_(std::move(adoption)),
          sync_(WorkspaceSyncServices{store, clock, backend_, holders_, *adoption_,
                                      [] { return getDeviceId(); }}) {}
    WorkspaceSync& sync() override { return sync_; }
    IWorkspaceLoader& loader() override { return *this; }
    QCoro::Task<void> loadWorkspace() override {
        QCoro::Task<void> loading = sync_.loadWorkspace();
        co_await std::move(loading);
    }

private:
    BackendWorkspace backend_;
    RegistryWorkspaceHolders holders_;
    std::unique_ptr<IWorkspaceAdoption> adoption_;
    // Stays last: members are initialised in declaration order, and this one is built from the
    // three above.
    WorkspaceSync sync_;
};

}  // namespace

std::shared_ptr<ProgramWorkspaceSync> installWorkspaceSync(
    ServiceRegistry& registry, CorvantaHydratedStorage& store, Clock& clock,
    std::unique_ptr<IWorkspaceAdoption> adoption) {
    auto program = std::make_shared<Program>(registry, store, clock, std::move(adoption));
    // The pointer aims at the synchronisation but shares ownership of the whole Program, so the
    // backend access and the adapter live as long as the store keeps it.
    store.setWorkspaceSync(std::shared_ptr<IWorkspaceSync>(program, &program->sync()));
    return program;
}

}  // namespace corvanta
