/*
 * Answers the listing holders' questions about libraries, connections, tags and repositories by
 * passing each one on to the connection registry, the backend client, the app settings or the
 * repository factory. Whatever needs the connection registry goes through connections(), which may
 * give null, and each method settles that case itself: lookups give an empty or false answer,
 * while connectionOf throws. Nothing is cached here, so each call sees the state of that moment.
 * Adding storage connections is the one request whose result nobody waits for.
 */
#include "app/listing_services.h"

#include <stdexcept>

#include "features/app_settings/app_settings_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/file_manager/cubit/file_manager_services.h"
#include "models/not_found_error.h"
#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Owns only the two callables; the backend client, the settings and the repository factory are
// held by reference and must outlive this object.
class ListingServices : public FileManagerServices {
public:
    ListingServices(ConnectionRegistryRef registry, BackendClient& backend,
                    AppSettingsCubit& settings, IRepositoryFactory& repositories,
                    ConfigBySelection configBySelection)
        : registry_(std::move(registry)),
          backend_(backend),
          settings_(settings),
          repositories_(repositories),
          configBySelection_(std::move(configBySelection)) {}

    // An empty result means either no registry yet or an unknown library; the caller cannot tell
    // the two apart.
    std::optional<QString> libraryName(const QString& libraryId) override {
        auto* libraries = connections();
        if (!libraries) return std::nullopt;
        auto library = libraries->getLibrary(libraryId);
        return library ? std::optional(library->lib.name) : std::nullopt;
    }
    // The first connection with this tenant id decides. An unknown tenant counts as not local.
    bool isLocalConnection(const QString& tenantId) override {
        auto* libraries = connections();
        if (!libraries) return false;
        for (const auto& connection : libraries->state().connectionList())
            if (connection.tenantId == tenantId) return connection.isLocalConnection();
        return false;
    }
    // The parameters are taken by value because the coroutine's frame must keep them across the
    // wait. A failure of the backend call reaches whoever awaits the task.
    QCoro::Task<TagMap> getTags(QStringList keys, QString tenantId) override {
        const auto chips = co_await backend_.getTags(std::move(keys), std::move(tenantId));
        TagMap tags;
        for (const auto& [documentId, list] : chips) {
            std::vector<FileTag> converted;
            converted.reserve(list.size());
            for (const BackEndQuickResult& chip : list) converted.push_back(chip.toJson());
            // Only documents in the backend's answer get an entry, so a requested key may be
            // absent from the map.
            tags.insert(documentId, std::move(converted));
        }
        co_return tags;
    }
    void addStorageConnections(const QString& libraryId, const QString& tenantId) override {
        auto* libraries = connections();
        // The mode only blocks the request once the registry exists; without a registry the
        // request is started all the same.
        if (libraries && libraries->appMode() != AppMode::normal) return;
        // The task is dropped on purpose: a QCoro task runs on without its handle, and its frame
        // holds its own copies of both ids.
        start(&backend_, libraryId, tenantId);
    }
    std::vector<DocumentLibraryInfo> cloudLibraries() override {
        auto* libraries = connections();
        return libraries ? libraries->state().cloudLibraries() : std::vector<DocumentLibraryInfo>{};
    }
    // This is a plain function, not a coroutine, so a missing callable throws at the call itself
    // and not when the task is awaited.
    QCoro::Task<DocumentLibraryInfo> configBySelection(LibrarySelectionItem choice) override {
        if (!configBySelection_) throw std::runtime_error("Unsupported connection type");
        return configBySelection_(std::move(choice));
    }
    TenantInfo connectionOf(const DocumentLibraryInfo& library) override {
        auto* libraries = connections();
        // A TenantInfo has no empty form here, so the missing registry is reported by an
        // exception.
        if (!libraries) throw NotFoundError("no connection registry");
        return libraries->state().tenantOf(library);
    }
    std::shared_ptr<IFileManagerRepository> newRepository(const DocumentLibraryInfo& library,
                                                          const TenantInfo& connection) override {
        auto repository = repositories_.fromConfig(library, connection);
        // Turns the factory's null into an exception, so callers need no null check of their own.
        if (!repository) throw std::runtime_error("Connection is not supported");
        return repository;
    }
    FileManagerDefaults defaults() override {
        FileManagerDefaults defaults;
        defaults.sortColumn = settings_.state().fileManagerDefaultSortColumn;
        defaults.viewMode = settings_.state().directoryViewMode;
        return defaults;
    }

private:
    // None while the connection registry is not built yet.
    DocumentLibrariesCubit* connections() const { return registry_(); }
    // The backend client lives as long as the program.
    static QCoro::Task<void> start(BackendClient* backend, QString libraryId, QString tenantId) {
        try {
            co_await backend->addStorageConnections(libraryId, tenantId);
        } catch (const std::exception& e) {
            // Nobody awaits this task, so a failure has to end here; it is only logged.
            logger().d(QStringLiteral("Error while connecting user to connection: ") +
                       QString::fromUtf8(e.what()));
        }
    }

    ConnectionRegistryRef registry_;
    BackendClient& backend_;
    AppSettingsCubit& settings_;
    IRepositoryFactory& repositories_;
    ConfigBySelection configBySelection_;
};

}  // namespace

std::unique_ptr<FileManagerServices> listingServices(ConnectionRegistryRef registry,
                                                     BackendClient& backend,
                                                     AppSettingsCubit& settings,
                                                     IRepositoryFactory& repositories,
                                                     ConfigBySelection configBySelection) {
    return std::make_unique<ListingServices>(std::move(registry), backend, settings, repositories,
                                             std::move(configBySelection));
}

// As a coroutine it reports a null `connectors` through the task, when that is awaited. The facade
// is held by pointer and must live until the task is done.
QCoro::Task<DocumentLibraryInfo> configOfChoice(GeneralConnecorApi* connectors,
                                                LibrarySelectionItem choice) {
    if (!connectors) throw std::runtime_error("Unsupported connection type");
    co_return co_await connectors->getConfigBySelection(std::move(choice));
}

}  // namespace corvanta
