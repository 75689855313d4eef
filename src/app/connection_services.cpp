#include "app/connection_services.h"

#include <QDebug>
#include <QDesktopServices>

#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_library/models/not_found_error.h"
#include "features/file_manager/repositories/i_file_manager_repository.h"
#include "features/file_manager/repositories/repository_errors.h"
#include "features/file_manager/repositories/sharepoint_repository.h"
#include "features/file_manager/utils/open_local_file.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"
#include "utils/clock.h"
#include "utils/service_registry.h"
#include "utils/user_asker.h"

namespace corvanta {
namespace {

// `IFileManagerRepository.fromConfig`. A kind whose repository is not in this build gets none:
// its libraries are still listed and kept, they only cannot be opened yet.
class RepositoryFactory : public IRepositoryFactory {
public:
    std::shared_ptr<IFileManagerRepository> fromConfig(
        const DocumentLibraryInfo& library) override {
        try {
            // The screens register the asker; without it programs are never started.
            UserAsker* asker = getIt.isRegistered<UserAsker>() ? &getIt.get<UserAsker>() : nullptr;
            const GraphRepositoryServices graph = graphServices(library, asker);
            return IFileManagerRepository::fromConfig(library, asker, &graph);
        } catch (const UnsupportedConnectionError& error) {
            qDebug().noquote() << error.what();
            return nullptr;
        }
    }

private:
    // What a Microsoft Graph drive is handed: its connection's authorised client, the shared
    // client of pre-authorised addresses, the clock, the service root and the openers.
    GraphRepositoryServices graphServices(const DocumentLibraryInfo& library, UserAsker* asker) {
        if (!plain_) plain_ = makePlainClient(Clock::instance());
        GraphRepositoryServices services;
        HttpClientUtils* clients =
            getIt.isRegistered<HttpClientUtils>() ? &getIt.get<HttpClientUtils>() : nullptr;
        const QString tenantId = library.tenantIdText();
        services.client = [clients, tenantId]() -> HttpClient* {
            if (!clients || tenantId.isEmpty())
                throw std::runtime_error("The library has no connection");
            return clients->getDioClient(tenantId);
        };
        services.plainClient = plain_.get();
        services.clock = &Clock::instance();
        services.baseUrl = QUrl(authSetting(AuthSetting::microsoftGraph));
        services.openLocalFile = [asker](QString path) {
            return LocalFileOpener::open(std::move(path), asker);
        };
        services.openWebAddress = [](const QUrl& url) {
            return LocalFileOpener::openWebAddress(url);
        };
        services.startOfficeUri = [](const QString& uri) {
            return QDesktopServices::openUrl(QUrl(uri));
        };
        return services;
    }

    std::unique_ptr<HttpClient> plain_;
};

BackendClient& backendClient() {
    if (!getIt.isRegistered<BackendClient>()) throw BackendError("No backend client registered");
    return getIt.get<BackendClient>();
}

// The registry announces and withdraws libraries through the registered backend client.
class BackendStorageRegistration : public IStorageRegistration {
public:
    QCoro::Task<bool> addStorageConnections(const QString& libraryId,
                                            const QString& tenantId) override {
        co_return co_await backendClient().addStorageConnections(libraryId, tenantId);
    }
    QCoro::Task<bool> removeStorageConnections(const QString& libraryId) override {
        co_return co_await backendClient().removeStorageConnections(libraryId);
    }
};

// The backend client's view of the registered connection registry, read at every call: the
// registry is replaced at sign-out and at a workspace load.
class RegistryConnections : public BackendConnections {
public:
    std::vector<BackendConnection> connections() const override {
        std::vector<BackendConnection> out;
        const auto* state = registryState();
        if (!state) return out;
        for (const TenantInfo& t : state->connectionList()) {
            BackendConnection c;
            c.tenantId = t.tenantId;
            c.key = t.keyText();
            c.login = t.login;
            c.host = t.newAuthConfig().host;
            c.basicAuth = t.authConfig && t.authConfig->authType == AuthType::basic;
            c.isPrimary = t.primary();
            out.push_back(std::move(c));
        }
        return out;
    }
    bool sharingMode() const override {
        const auto* state = registryState();
        return state && state->mode() == AppMode::sharing;
    }
    std::optional<QString> tenantForDrive(const QString& driveId) const override {
        const auto* state = registryState();
        if (!state) return std::nullopt;
        try {
            return state->getTenantForDrive(driveId);
        } catch (const NotFoundError&) {
            return std::nullopt;
        }
    }

private:
    static const DocumentLibrariesState* registryState() {
        if (!getIt.isRegistered<DocumentLibrariesCubit>()) return nullptr;
        return &getIt.get<DocumentLibrariesCubit>().state();
    }
};

}  // namespace

void registerConnectionServices() {
    getIt.registerSingleton<IRepositoryFactory>(std::make_unique<RepositoryFactory>());
    getIt.registerSingleton<IStorageRegistration>(std::make_unique<BackendStorageRegistration>());
    static RegistryConnections registry;
    BackendConnections::setCurrent(&registry);
}

}  // namespace corvanta
