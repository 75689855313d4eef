#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/document_library/interfaces/document_library_services.h"
#include "models/document_libraries_state.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

class Clock;
class IFileManagerRepository;
struct LibraryRefreshRun;

// The app-wide registry of the user's connections and connected libraries, persisted under
// "DocumentLibrariesCubit". It keeps this device's local connection, a valid selection and the
// primary connection, refreshes libraries from the providers, builds one repository per library
// and announces cloud libraries to the backend, through the services it is handed (see
// document_library_services.h).
class DocumentLibrariesCubit : public HydratedCubit<DocumentLibrariesState> {
public:
    static constexpr const char* kStorageKey = "DocumentLibrariesCubit";

    // Restores the stored state and asks for the device id without waiting for it.
    DocumentLibrariesCubit(CorvantaHydratedStorage& store, Clock& clock,
                           DocumentLibraryServices services, QObject* parent = nullptr);
    ~DocumentLibrariesCubit() override;

    // Goes back, in place, to what a new registry would be now (sign-out, a workspace load): the
    // stored state or the initial one, and the device-id check again. Whoever holds this holder
    // keeps a live one.
    void restart();

    // True once the device id has arrived and the local-connection check and selection fix ran.
    bool deviceIdHandled() const { return deviceIdHandled_; }

    // Connections.
    void addNewConnection(const TenantInfo& connection);
    void setPrimary(const QString& tenantId);
    std::optional<TenantInfo> getPrimaryTenant() const { return state().getPrimaryTenant(); }
    std::vector<TenantInfo> getOtherTenants() const { return state().getOtherTenants(); }
    // Throws NotFoundError.
    TenantInfo getTenantById(const QString& tenantId = {}) const {
        return state().getTenantById(tenantId);
    }
    void setSelectedWorkspace(const TenantInfo& connection);
    // How many times a connection was chosen so far: a step that waits can tell whether one was
    // chosen meanwhile.
    quint64 choicesMade() const { return choicesMade_; }
    void deselectSelectedWorkspace();
    void setCustomConnectionName(const TenantInfo& connection, const std::optional<QString>& name);
    // Indexes are positions in `connectionsFiltered`, as a reorderable list reports them.
    void reorderWorkspace(int oldIndex, int newIndex);
    // Empties its tabs, removes it with its libraries, moves the selection and deletes its
    // tokens when no other connection shares its tenant id.
    QCoro::Task<void> deleteConnection(TenantInfo connection);

    // Libraries.
    // Null when the library was already connected to a cloud connection (it is announced again).
    std::shared_ptr<IFileManagerRepository> addNewLibrary(const DocumentLibraryInfo& library);
    void removeLibrary(const DocumentLibraryInfo& library, bool permissionCheck = true);
    // The library refresh of one connection, or of all when none is given.
    QCoro::Task<void> addAllLibraries(std::optional<TenantInfo> tenantInfo = std::nullopt);
    void initRepositories();
    // After a workspace load: publishes the restored state and lower-cases individual-storage
    // tenant ids together with the ids that refer to them.
    void reInit();

    void updateLastNewsCheck();
    void setAppMode(AppMode mode);
    AppMode appMode() const { return state().mode(); }

    // Look-ups by library id.
    std::optional<DocumentLibraryInfo> getLibrary(const QString& libraryId) const {
        return state().getLibrary(libraryId);
    }
    bool checkExistingTenant(const QString& libraryId) const {
        return state().checkExistingTenant(libraryId);
    }
    std::optional<QString> getLibraryDescription(const QString& libraryId) const {
        return state().getLibraryDescription(libraryId);
    }
    QString getTenantForDrive(const QString& libraryId) const {
        return state().getTenantForDrive(libraryId);
    }
    TenantInfo getTenantInfoForDrive(const QString& libraryId, const QString& tenantId) const {
        return state().getTenantInfoForDrive(libraryId, tenantId);
    }
    DocumentLibraryInfo getLibraryWithTenant(const QString& libraryId,
                                             const QString& tenantId) const {
        return state().getLibraryWithTenant(libraryId, tenantId);
    }

    // Ends the holder: nothing is published or stored afterwards.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

protected:
    std::optional<DocumentLibrariesState> fromJson(const json& value) const override;
    std::optional<json> toJson(const DocumentLibrariesState& state) const override;
    void onChange(const DocumentLibrariesState& state) override;

private:
    quint64 choicesMade_ = 0;
    void store(DocumentLibrariesState next);
    QCoro::Task<void> requestDeviceId();
    void onDeviceId(const std::optional<QString>& deviceId);
    void checkForLocalConnection(const QString& deviceId);
    void fixUnsupportedSelectedConnection();
    void recheckPermissions();
    void announce(const QString& libraryId, const QString& tenantId);
    // Builds and registers the library's repository; null when no factory is registered.
    std::shared_ptr<IFileManagerRepository> buildRepository(const DocumentLibraryInfo& library);

    // Refresh steps (library_refresh.cpp).
    QCoro::Task<void> refreshConnection(std::shared_ptr<LibraryRefreshRun> run,
                                        TenantInfo connection);
    QCoro::Task<void> refreshSite(std::shared_ptr<LibraryRefreshRun> run, TenantInfo connection,
                                  SharePointSite site);
    void applyRefresh(const LibraryRefreshRun& run, bool removeCandidates);

    Clock& clock_;
    DocumentLibraryServices services_;
    bool closed_ = false;
    bool published_ = false;
    bool deviceIdHandled_ = false;
};

}  // namespace corvanta
