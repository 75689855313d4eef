#pragma once

// What the connection registry needs of other subsystems, one small interface per operation it
// calls. Start-up hands the registry each subsystem's implementation; the registry skips (or, for
// reads, treats as failed) what it is not given.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "models/tenant_info.h"

namespace corvanta {

class IFileManagerRepository;

// This computer's fully qualified DNS name, or none.
class IDeviceIdSource {
public:
    virtual ~IDeviceIdSource() = default;
    virtual QCoro::Task<std::optional<QString>> getDeviceId() = 0;
};

// `IFileManagerRepository.fromConfig`: a new repository for a library, chosen by the key of the
// library's connection (which the registry looks up first); null for a kind not built yet.
class IRepositoryFactory {
public:
    virtual ~IRepositoryFactory() = default;
    virtual std::shared_ptr<IFileManagerRepository> fromConfig(const DocumentLibraryInfo& library,
                                                               const TenantInfo& connection) = 0;
};

// `FileManagerSingleton.setRepository`: registers the repository under the library's id,
// replacing an earlier one.
class IRepositoryRegistry {
public:
    virtual ~IRepositoryRegistry() = default;
    virtual void setRepository(const DocumentLibraryInfo& library,
                               std::shared_ptr<IFileManagerRepository> repository) = 0;
};

// The tab holders of `TabsManagerSingleton.getTabsManagerCubit`, by connection id.
class ITabsManagerRegistry {
public:
    virtual ~ITabsManagerRegistry() = default;
    // `TabsManagerCubit.delete`: no panes and no open tabs.
    virtual QCoro::Task<void> deleteTabs(const QString& tenantId) = 0;
    // `TabsManagerCubit.closeLibTabs`: closes every tab of the library in every pane.
    virtual void closeLibTabs(const QString& tenantId, const DocumentLibraryInfo& library) = 0;
    // Sign-out: stops every tabs and listing holder, then deletes their stored states.
    virtual QCoro::Task<void> clearTabs() = 0;
};

// `GeneralConnecorApi.getSites` and `getDocumentLibraries`. Provider errors are thrown.
class IGeneralConnectorApi {
public:
    virtual ~IGeneralConnectorApi() = default;
    virtual QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& connection) = 0;
    virtual QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& connection) = 0;
};

// `getAuthMethodInstance().getSingleTenantLibrary` for the connection's stored configuration:
// the one library of a single-library connection, built without network access. Throws for a
// kind without a sign-in method.
class ISingleLibrarySource {
public:
    virtual ~ISingleLibrarySource() = default;
    virtual DocumentLibraryInfo getSingleTenantLibrary(const TenantInfo& connection) = 0;
};

// The backend's storage registration. Both answer true when the backend answered an error;
// transport and look-up failures are thrown.
class IStorageRegistration {
public:
    virtual ~IStorageRegistration() = default;
    virtual QCoro::Task<bool> addStorageConnections(const QString& libraryId,
                                                    const QString& tenantId) = 0;
    virtual QCoro::Task<bool> removeStorageConnections(const QString& libraryId) = 0;
};

// `PermissionCubit.check`, started without waiting.
class IPermissionCheck {
public:
    virtual ~IPermissionCheck() = default;
    virtual void check() = 0;
};

// The secure token store: removes every entry of one connection ("auth_" + tenant id with all
// its suffixes, in the current mode).
class IConnectionTokenStore {
public:
    virtual ~IConnectionTokenStore() = default;
    virtual QCoro::Task<void> deleteConnectionTokens(const QString& tenantId) = 0;
};

// What the connection registry is handed. A null service is skipped as described above; without
// a device-id source this computer's name is asked for directly.
struct DocumentLibraryServices {
    IDeviceIdSource* deviceId = nullptr;
    IPermissionCheck* permissions = nullptr;
    IRepositoryFactory* repositoryFactory = nullptr;
    IRepositoryRegistry* repositoryRegistry = nullptr;
    IGeneralConnectorApi* connectorApi = nullptr;
    ISingleLibrarySource* singleLibrary = nullptr;
    IStorageRegistration* storageRegistration = nullptr;
    ITabsManagerRegistry* tabs = nullptr;
    IConnectionTokenStore* tokens = nullptr;
};

}  // namespace corvanta
