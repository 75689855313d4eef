#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/file_manager_services.h"

namespace corvanta {

class FileManagerCubit;
class IFileManagerRepository;
struct LibrarySelectionItem;

// The repository of every connected library (by library id) and the listing holder of every
// opened tab (by tab id). Repositories are replaced but never removed during a run; a replaced
// object stays alive for whoever still uses it. Listing holders it makes get its environment.
class FileManagerSingleton : public IRepositoryRegistry {
public:
    explicit FileManagerSingleton(ListingEnvironment environment);
    ~FileManagerSingleton() override;

    const ListingEnvironment& environment() const { return environment_; }

    void setRepository(std::shared_ptr<IFileManagerRepository> repository);
    // The connection registry's way in: the same, by the library's id.
    void setRepository(const DocumentLibraryInfo& library,
                       std::shared_ptr<IFileManagerRepository> repository) override;
    // With a connection id, a miss falls back to the connection's whole-connection library
    // ("<connection id>_ALL_") when the connection has one.
    std::shared_ptr<IFileManagerRepository> getRepository(
        const QString& libraryId, const std::optional<QString>& tenantId = std::nullopt) const;
    // A miss falls back to the connection's global library; throws when it has none.
    std::shared_ptr<IFileManagerRepository> getRepositoryForTenantId(const QString& libraryId,
                                                                     const QString& tenantId) const;
    // For a backend search hit: its library id and the connection id of its library, if any.
    std::shared_ptr<IFileManagerRepository> getRepositoryForExternalFile(
        const QString& documentLibraryGuid, const std::optional<QString>& tenantId) const;
    // A new repository that is not registered.
    QCoro::Task<std::shared_ptr<IFileManagerRepository>> getTempRepository(
        LibrarySelectionItem choice) const;

    void setCubit(std::shared_ptr<FileManagerCubit> holder);
    std::shared_ptr<FileManagerCubit> getCubit(const QString& tabId) const;
    // The first registered holder on the library, else a new unregistered one without tab id
    // (which is therefore never stored); throws when no repository is found.
    std::shared_ptr<FileManagerCubit> getCubitByDriveId(const QString& libraryId,
                                                        const QString& tenantId) const;
    // The registered tab holders in registration order.
    std::vector<std::shared_ptr<FileManagerCubit>> cubits() const;
    // Sign-out: deletes the stored listing of every registered tab holder and closes it (a
    // pending write or a late answer stores nothing more), then forgets them; whoever still
    // holds one keeps a closed holder.
    void closeCubits();
    // A workspace load: closes every registered tab holder without writing its pending change
    // and forgets them.
    void abandonCubits();

private:
    ListingEnvironment environment_;
    struct Maps;
    std::unique_ptr<Maps> maps_;
};

}  // namespace corvanta
