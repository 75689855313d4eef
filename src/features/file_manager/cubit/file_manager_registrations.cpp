/*
 * Connects the connection registry to the repository and tab registries, and gives the listing
 * holders their view of the libraries, the backend and the settings. The two registry adapters
 * hold no state: each call fetches its target from getIt and forwards to it. The library look-ups
 * read DocumentLibrariesCubit and give an empty or negative answer while it is not registered.
 * registerFileManagerServices installs everything, and the objects behind it are looked up later,
 * at the time of use.
 */
#include "features/file_manager/cubit/file_manager_registrations.h"

#include <stdexcept>

#include "features/app_settings/app_settings_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/file_manager_services.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

class RepositoryRegistry : public IRepositoryRegistry {
public:
    void setRepository(const DocumentLibraryInfo&,
                       std::shared_ptr<IFileManagerRepository> repository) override {
        // The one-argument overload files the repository under its own info().lib.id, so the
        // library argument goes unused. It reads that id at once, so repository must not be null.
        getIt.get<FileManagerSingleton>().setRepository(std::move(repository));
    }
};

class TabsRegistry : public ITabsManagerRegistry {
public:
    QCoro::Task<void> deleteTabs(const QString& tenantId) override {
        getIt.get<TabsManagerSingleton>().getTabsManagerCubit(tenantId).deleteTabs();
        // Nothing is awaited here; this statement is what makes the body a coroutine, and the task
        // is already finished when the caller receives it.
        co_return;
    }
    void closeLibTabs(const QString& tenantId, const DocumentLibraryInfo& library) override {
        getIt.get<TabsManagerSingleton>().getTabsManagerCubit(tenantId).closeLibTabs(library);
    }
};

// Looks the services up when they are used: the registry is filled (and refilled by a
// workspace reset) after this object exists.
class AppServices : public FileManagerServices {
public:
    std::optional<QString> libraryName(const QString& libraryId) override {
        auto* libraries = findService<DocumentLibrariesCubit>();
        if (!libraries) return std::nullopt;
        auto library = libraries->getLibrary(libraryId);
        // No value stands both for an unknown id and for an absent registry; callers cannot tell
        // the two apart.
        return library ? std::optional(library->lib.name) : std::nullopt;
    }
    bool isLocalConnection(const QString& tenantId) override {
        auto* libraries = findService<DocumentLibrariesCubit>();
        if (!libraries) return false;
        for (const auto& connection : libraries->state().connectionList())
            if (connection.tenantId == tenantId) return connection.isLocalConnection();
        // An unknown connection counts as not local, unlike in NoServices, which calls every
        // connection local.
        return false;
    }
    QCoro::Task<TagMap> getTags(QStringList, QString) override {
        // The backend client offers no tag query yet; files are listed without tag chips.
        co_return TagMap{};
    }
    void addStorageConnections(const QString& libraryId, const QString& tenantId) override {
        auto* libraries = findService<DocumentLibrariesCubit>();
        auto* backend = findService<BackendClient>();
        // The app mode holds the call back only when the libraries cubit is there to report it;
        // without that cubit the backend is still told.
        if (!backend || (libraries && libraries->appMode() != AppMode::normal)) return;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // being awaited.
        start(backend, libraryId, tenantId);
    }
    std::vector<DocumentLibraryInfo> cloudLibraries() override {
        auto* libraries = findService<DocumentLibrariesCubit>();
        return libraries ? libraries->state().cloudLibraries() : std::vector<DocumentLibraryInfo>{};
    }
    QCoro::Task<DocumentLibraryInfo> configBySelection(LibrarySelectionItem) override {
        // The connector facade that answers library choices is not part of this build yet.
        throw std::runtime_error("Unsupported connection type");
        // Never reached, but it makes the function a coroutine, so the exception is kept in the
        // task and reaches the caller at co_await rather than at the call.
        co_return DocumentLibraryInfo{};
    }

private:
    // The ids are taken by value because the coroutine can resume after the caller's strings are
    // gone; its frame keeps its own copies.
    static QCoro::Task<void> start(BackendClient* backend, QString libraryId, QString tenantId) {
        // Nobody awaits this task, so an exception that left it would go unnoticed; it is logged
        // here instead.
        try {
            co_await backend->addStorageConnections(libraryId, tenantId);
        } catch (const std::exception& e) {
            logger().d(QStringLiteral("Error while connecting user to connection: ") +
                       QString::fromUtf8(e.what()));
        }
    }
};

}  // namespace

void registerFileManagerServices() {
    // Static because setInstance stores only the pointer; a repeated call installs the same object
    // again.
    static AppServices services;
    FileManagerServices::setInstance(&services);
    // Runs at each request for defaults, so it reads the settings as they are then. Without a
    // settings cubit the initial values of FileManagerDefaults stand.
    FileManagerDefaults::setProvider([] {
        FileManagerDefaults defaults;
        if (auto* settings = findService<AppSettingsCubit>()) {
            defaults.sortColumn = settings->state().fileManagerDefaultSortColumn;
            defaults.viewMode = settings->state().directoryViewMode;
        }
        return defaults;
    });
    getIt.registerSingleton<IRepositoryRegistry>(std::make_unique<RepositoryRegistry>());
    getIt.registerSingleton<ITabsManagerRegistry>(std::make_unique<TabsRegistry>());
}

}  // namespace corvanta
