/*
 * Fills the wizard's SetupServices with closures over the service registry and answers which
 * document types a library already has. The closures written here hold the registry by reference
 * and look their service up when they run, so the registry has to outlive the returned struct. The
 * backend, the libraries holder and the clock passed to useSetupBackend are resolved once instead,
 * while the struct is being built, so they have to be registered by then.
 */
#include "app/setup_services.h"

#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/permissions/permission_cubit.h"
#include "features/setup/cubit/setup_backend.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

namespace corvanta {

SetupServices setupServicesOf(ServiceRegistry& registry) {
    SetupServices s;
    // The registry is read at every call: a workspace load replaces what it holds.
    s.initRepositories = [&registry] { registry.get<DocumentLibrariesCubit>().initRepositories(); };
    s.checkPermissions = [&registry] {
        // Rights are optional: without a registered PermissionCubit the check is skipped.
        if (auto* permissions = registry.find<PermissionCubit>()) permissions->check();
    };
    s.primaryTenant = [&registry] {
        return registry.get<DocumentLibrariesCubit>().getPrimaryTenant();
    };
    s.singleLibrary =
        [&registry](TenantInfo connection) -> QCoro::Task<std::optional<DocumentLibraryInfo>> {
        auto* source = registry.find<ISingleLibrarySource>();
        // The source is asked only for a single-library connection; otherwise the answer is empty.
        if (!source || !connection.isSingleLibrary()) co_return std::nullopt;
        co_return source->getSingleTenantLibrary(connection);
    };
    s.addNewLibrary = [&registry](DocumentLibraryInfo library) -> QCoro::Task<void> {
        registry.get<DocumentLibrariesCubit>().addNewLibrary(library);
        co_return;
    };
    s.userIsOwner = [&registry]() -> QCoro::Task<OwnerMap> {
        auto* connectors = registry.find<GeneralConnecorApi>();
        // Without a connector API the owner map is empty and no error is raised.
        if (!connectors) co_return OwnerMap{};
        co_return co_await connectors->userIsOwner();
    };
    s.signOut = [&registry]() -> QCoro::Task<void> {
        co_await registry.get<AuthCubit>().signOut();
    };
    auto& backend = registry.get<BackendClient>();
    useSetupBackend(s, backend,
                    documentTypeEditServices(backend, registry.get<DocumentLibrariesCubit>()),
                    registry.get<Clock>());
    return s;
}

// The library is taken by value, so the coroutine keeps its own copy while suspended; the registry
// is only referenced and must outlive the task.
QCoro::Task<ExistingTypesAnswer> existingTypesOf(ServiceRegistry& registry,
                                                 DocumentLibraryInfo library) {
    ExistingTypesAnswer answer;
    if (auto* permissions = registry.find<PermissionCubit>()) {
        co_await permissions->run();
        // The ids are read after run has finished, so they come from the state it leaves behind.
        // Without the cubit both sets stay empty.
        for (const QString& id : permissions->state().adminDriveIds)
            answer.adminDriveIds.insert(id);
        for (const QString& id : permissions->state().adminTenantIds)
            answer.adminTenantIds.insert(id);
    }
    // A library whose connection is not found leaves name and icon path at their defaults.
    if (const auto connection =
            registry.get<DocumentLibrariesCubit>().state().tryTenantOf(library)) {
        answer.connectionName = connection->displayName;
        answer.connectionIconPath = connection->iconPath();
    }
    std::optional<QStringList> tenants;
    // A library without a tenant id leaves the filter unset; with "T1" it is the list holding just
    // "T1".
    if (library.tenantId) tenants = QStringList(*library.tenantId);
    const QStringList drives(library.lib.id);
    auto& backend = registry.get<BackendClient>();
    auto types = co_await backend.getDocumentTypesByDocLib(drives, std::nullopt, tenants);
    answer.types = std::move(types);
    co_return answer;
}

}  // namespace corvanta
