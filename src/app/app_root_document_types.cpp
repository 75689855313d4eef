// The services of the document-type and tag screens, from the registry.
#include "app/app_root.h"
#include "app/task_board_wiring.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/permissions/permission_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta {

// Gathers services from the registry into one plain value of pointers and callbacks for the
// document-type and tag dialogs. A service that is not registered leaves its pointer null or its
// callback unset, and the receiver has to cope with that. The callbacks keep raw pointers to the
// registered services, which therefore have to outlive the value and its copies.
DocumentTypesServices App::documentTypesServices() {
    return documentTypesServicesOf(registry_);
}

DocumentTypesServices documentTypesServicesOf(ServiceRegistry& registry) {
    DocumentTypesServices services;
    services.backend = registry.find<BackendClient>();
    services.libraries = registry.find<DocumentLibrariesCubit>();
    services.permissions = registry.find<PermissionCubit>();
    services.clock = registry.find<Clock>();
    if (auto* toasts = registry.find<ToastSink>())
        services.toast = [toasts](const Toast& toast) { toasts->showToast(toast); };
    // The folder browser's repository: the listing's, or a new one for a library no tab has
    // opened yet.
    if (auto* listings = registry.find<FileManagerSingleton>())
        services.repository = [listings, libraries = services.libraries,
                               factory =
                                   registry.find<IRepositoryFactory>()](const QString& driveId) {
            auto repository = listings->getRepository(driveId);
            // A repository the listings already know is returned as it is. Without the libraries
            // or the factory none can be built, so the caller gets null.
            if (repository || !libraries || !factory) return repository;
            const auto library = libraries->state().getLibrary(driveId);
            const auto connection =
                library ? libraries->state().tryTenantOf(*library) : std::nullopt;
            if (!connection) return repository;
            repository = factory->fromConfig(*library, *connection);
            // Handing the new repository to the listings lets them hold it under its library
            // instead of leaving it to this one caller.
            if (repository) listings->setRepository(*library, repository);
            return repository;
        };
    // The export's save dialog: the platform's, over the active window.
    static FileDialogPicker picker(nullptr);
    // The picker is a function-local static, so the pointer stays valid after the return and the
    // values built here share one picker.
    services.files = &picker;
    LibraryPickerServices& pickers = services.pickers;
    pickers.registry = services.libraries;
    pickers.clock = services.clock;
    // The connection-wide boards' library filter offers these.
    pickers.selectionItems = libraryChoicesOf(registry);
    PermissionCubit* permissions = services.permissions;
    DocumentLibrariesCubit* libraries = services.libraries;
    if (permissions && libraries) {
        pickers.ownedLibraryIds = [permissions] { return permissions->state().adminDriveIds; };
        pickers.adminTenants = [permissions, libraries]() -> QCoro::Task<std::vector<TenantInfo>> {
            std::vector<TenantInfo> out;
            // Keeps the order of the connections: for A, B, C with admin rights on C and A the
            // result is A, C.
            for (const TenantInfo& c : libraries->state().cloudConnections())
                if (permissions->state().adminTenantIds.contains(c.tenantId)) out.push_back(c);
            co_return out;
        };
    }
    return services;
}

}  // namespace corvanta
