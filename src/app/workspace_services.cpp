#include "app/workspace_services.h"

#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/workspace_sync/backend_workspace.h"
#include "features/workspace_sync/workspace_sync.h"
#include "utils/device_id.h"
#include "utils/service_registry.h"

namespace corvanta {
namespace {

// The registered connection registry and sign-in; the favourites have no holder yet, so only
// their stored state moves with the workspace.
class RegistryWorkspaceHolders : public IWorkspaceHolders {
public:
    const DocumentLibrariesState* connectionRegistry() const override {
        if (!getIt.isRegistered<DocumentLibrariesCubit>()) return nullptr;
        auto& registry = getIt.get<DocumentLibrariesCubit>();
        return registry.isClosed() ? nullptr : &registry.state();
    }
    bool allTenantsAuthenticated() const override {
        return getIt.isRegistered<AuthCubit>() && getIt.get<AuthCubit>().allTenantsAuthenticated();
    }
    void closeReplacedHolders() override {
        if (getIt.isRegistered<DocumentLibrariesCubit>())
            getIt.get<DocumentLibrariesCubit>().close();
    }
    void restoreReplacedHolders() override {
        if (getIt.isRegistered<DocumentLibrariesCubit>())
            getIt.unregister<DocumentLibrariesCubit>();
        getIt.registerSingleton(std::make_unique<DocumentLibrariesCubit>());
    }
    void reInitRegistry() override {
        if (getIt.isRegistered<DocumentLibrariesCubit>())
            getIt.get<DocumentLibrariesCubit>().reInit();
    }
};

class Program : public ProgramWorkspaceSync {
public:
    Program(CorvantaHydratedStorage& store, Clock& clock,
            std::unique_ptr<IWorkspaceAdoption> adoption)
        : backend_([]() -> BackendClient* {
              return getIt.isRegistered<BackendClient>() ? &getIt.get<BackendClient>() : nullptr;
          }),
          adoption_(std::move(adoption)),
          sync_(WorkspaceSyncServices{store, clock, backend_, holders_, *adoption_,
                                      [] { return getDeviceId(); }}) {}
    WorkspaceSync& sync() override { return sync_; }

private:
    BackendWorkspace backend_;
    RegistryWorkspaceHolders holders_;
    std::unique_ptr<IWorkspaceAdoption> adoption_;
    WorkspaceSync sync_;
};

class LoaderOf : public IWorkspaceLoader {
public:
    explicit LoaderOf(std::shared_ptr<ProgramWorkspaceSync> program)
        : program_(std::move(program)) {}
    QCoro::Task<void> loadWorkspace() override {
        QCoro::Task<void> loading = program_->sync().loadWorkspace();
        co_await std::move(loading);
    }

private:
    std::shared_ptr<ProgramWorkspaceSync> program_;
};

}  // namespace

std::shared_ptr<ProgramWorkspaceSync> installWorkspaceSync(
    CorvantaHydratedStorage& store, Clock& clock, std::unique_ptr<IWorkspaceAdoption> adoption) {
    auto program = std::make_shared<Program>(store, clock, std::move(adoption));
    store.setWorkspaceSync(std::shared_ptr<IWorkspaceSync>(program, &program->sync()));
    return program;
}

void registerWorkspaceLoader(const std::shared_ptr<ProgramWorkspaceSync>& program) {
    getIt.registerSingleton<IWorkspaceLoader>(std::make_unique<LoaderOf>(program));
}

}  // namespace corvanta
