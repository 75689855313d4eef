/*
 * Adapts the connection registry, the backend client and the repository construction to the
 * interfaces their users call. The adapter classes stay private to this source, and the functions
 * at the end hand them out as interface pointers. Registry data is not cached: RegistryConnections
 * asks for the registry at each call and copies what it needs into its answer, so it can be
 * created before the registry exists. The adapters around BackendClient hold only a reference, so
 * the client has to outlive them.
 */
#include "app/connection_services.h"

#include "features/storage/interfaces/upload_metadata_backend.h"

#include <QDebug>

#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "models/not_found_error.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"

namespace corvanta {
namespace {

class RepositoryFactory : public IRepositoryFactory {
public:
    explicit RepositoryFactory(RepositoryServices services) : services_(std::move(services)) {}
    // Null means that the connection's kind is not supported. Only that error is turned into a
    // result; others reach the caller, who therefore has to handle both null and exceptions.
    std::shared_ptr<IFileManagerRepository> fromConfig(const DocumentLibraryInfo& library,
                                                       const TenantInfo& connection) override {
        try {
            return IFileManagerRepository::fromConfig(library, connection, services_);
        } catch (const UnsupportedConnectionError& error) {
            qDebug().noquote() << error.what();
            return nullptr;
        }
    }

private:
    RepositoryServices services_;
};

// Passes both requests on unchanged. Nothing is caught here, so an exception from the client
// surfaces where the caller awaits the task.
class BackendStorageRegistration : public IStorageRegistration {
public:
    explicit BackendStorageRegistration(BackendClient& backend) : backend_(backend) {}
    // A coroutine does not copy what its reference parameters point to, so the caller keeps both
    // strings alive until the task is done.
    QCoro::Task<bool> addStorageConnections(const QString& libraryId,
                                            const QString& tenantId) override {
        co_return co_await backend_.addStorageConnections(libraryId, tenantId);
    }
    QCoro::Task<bool> removeStorageConnections(const QString& libraryId) override {
        co_return co_await backend_.removeStorageConnections(libraryId);
    }

private:
    BackendClient& backend_;
};

// Answers from the registry's present state. Before there is a registry, lists are empty,
// optionals are unset and sharing mode is off, so callers need no check of their own.
class RegistryConnections : public BackendConnections {
public:
    explicit RegistryConnections(ConnectionRegistryRef registry) : registry_(std::move(registry)) {}
    std::vector<BackendConnection> connections() const override {
        std::vector<BackendConnection> out;
        const auto* state = registryState();
        if (!state) return out;
        for (const TenantInfo& t : state->connectionList()) {
            BackendConnection c;
            c.tenantId = t.tenantId;
            c.key = t.keyText();
            c.login = t.login;
            // The host comes from the configuration that AuthConfigs finds for the connection,
            // whereas basicAuth below looks only at the connection's own authConfig: a connection
            // without one is reported as not basic.
            c.host = AuthConfigs::ofConnection(t).host;
            c.basicAuth = t.authConfig && t.authConfig->authType == AuthType::basic;
            c.isPrimary = t.primary();
            // An unset flag counts as no AI connection.
            c.isAiConnection = AuthConfigs::ofConnection(t).isAiConnection.value_or(false);
            out.push_back(std::move(c));
        }
        return out;
    }
    bool sharingMode() const override {
        const auto* state = registryState();
        return state && state->mode() == AppMode::sharing;
    }
    // An unknown drive and a registry not yet built give the same empty answer; a caller cannot
    // tell them apart.
    std::optional<QString> tenantForDrive(const QString& driveId) const override {
        const auto* state = registryState();
        if (!state) return std::nullopt;
        try {
            return state->getTenantForDrive(driveId);
        } catch (const NotFoundError&) {
            return std::nullopt;
        }
    }
    std::vector<BackendLibrary> cloudLibraries() const override {
        std::vector<BackendLibrary> out;
        // isGlobalLibrary is optional in the registry but plain in the result, so unset becomes
        // false.
        if (const auto* state = registryState())
            for (const DocumentLibraryInfo& library : state->cloudLibraries())
                out.push_back({library.lib.id, library.tenantIdText(),
                               library.lib.isGlobalLibrary.value_or(false)});
        return out;
    }
    std::optional<QString> libraryTenant(const QString& driveId,
                                         const std::optional<QString>& tenantId) const override {
        const auto* state = registryState();
        if (!state) return std::nullopt;
        try {
            // The lookup takes a plain string, so an absent tenant is handed over as an empty one.
            return state->getLibraryWithTenant(driveId, tenantId.value_or(QString()))
                .tenantIdText();
        } catch (const NotFoundError&) {
            return std::nullopt;
        }
    }

private:
    // None while the connection registry is not built yet.
    const DocumentLibrariesState* registryState() const {
        // Called anew each time because the registry may have appeared or been replaced since the
        // last call. For the same reason the returned state pointer is for use within one call and
        // must not be stored. The function itself must not be empty, as calling an empty
        // std::function throws.
        const DocumentLibrariesCubit* libraries = registry_();
        return libraries ? &libraries->state() : nullptr;
    }
    ConnectionRegistryRef registry_;
};

}  // namespace

namespace {

// Its methods take the document by value: the coroutine then owns it, and the strings and lists
// passed on stay valid while the backend call is suspended.
class BackendUploadMetadata : public IUploadMetadataBackend {
public:
    explicit BackendUploadMetadata(BackendClient& backend) : backend_(backend) {}
    QCoro::Task<void> registerTags(UploadedDocument d) override {
        co_await backend_.registerTags(d.documentId, d.fileName, d.documentLibraryId, d.tags,
                                       d.tenantId);
    }
    QCoro::Task<void> setDocumentType(UploadedDocument d) override {
        DocumentTypeAssignment a;
        // Without a document type the assignment keeps its default one, and the other fields are
        // still sent.
        if (d.documentType) a.documentType = *d.documentType;
        a.values = d.customFieldValues;
        a.tags = d.tags;
        a.documentId = d.documentId;
        a.tenantId = d.tenantId;
        a.fileName = d.fileName;
        a.changedPredictionGuids = d.changedPredictions;
        a.correctPredictionGuids = d.confirmedPredictions;
        a.libraryId = d.documentLibraryId;
        a.originalFilename = d.sourceFileName;
        co_await backend_.setDocumentTypByDocId(std::move(a));
    }
    // Failures are printed by the client; the upload has succeeded either way.
    QCoro::Task<void> trainDocumentType(UploadedDocument d) override {
        // Training needs both a type and the local file; if either is missing the task completes
        // without calling the backend.
        if (!d.documentType || d.localPath.isEmpty()) co_return;
        co_await backend_.trainDocumentTypByDocId(*d.documentType, d.documentId, d.localPath,
                                                  d.tenantId, d.changedPredictions,
                                                  d.confirmedPredictions, d.documentLibraryId);
    }

private:
    BackendClient& backend_;
};

}  // namespace

// The result refers to `backend` and does not own it.
std::unique_ptr<IUploadMetadataBackend> backendUploadMetadata(BackendClient& backend) {
    return std::make_unique<BackendUploadMetadata>(backend);
}

std::unique_ptr<BackendConnections> registryConnections(ConnectionRegistryRef registry) {
    return std::make_unique<RegistryConnections>(std::move(registry));
}

std::unique_ptr<IStorageRegistration> backendStorageRegistration(BackendClient& backend) {
    return std::make_unique<BackendStorageRegistration>(backend);
}

// The services are moved into the factory, which uses the same set for each repository it creates.
std::unique_ptr<IRepositoryFactory> repositoryFactory(RepositoryServices services) {
    return std::make_unique<RepositoryFactory>(std::move(services));
}

}  // namespace corvanta
