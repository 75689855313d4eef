/*
 * Files repositories by library id and listing holders by tab id, and answers misses with
 * fallbacks drawn from the services' cloud libraries. A repository look-up ends at a direct hit;
 * otherwise the cloud libraries decide which other id is tried. getCubitByDriveId builds on this:
 * it searches the registered holders first, then finds a repository and makes a holder for it.
 * closeCubits and abandonCubits empty the holder map but leave the repositories in place.
 */
#include "features/file_manager/cubit/file_manager_singleton.h"

#include <stdexcept>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/ordered_registry.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/library_selection_item.h"

namespace corvanta {

struct FileManagerSingleton::Maps {
    OrderedRegistry<IFileManagerRepository> repositories;
    OrderedRegistry<FileManagerCubit> cubits;
};

FileManagerSingleton::FileManagerSingleton(ListingEnvironment environment)
    : environment_(environment), maps_(std::make_unique<Maps>()) {}
// Defaulted here, where Maps is a complete type, as the unique_ptr needs to delete it.
FileManagerSingleton::~FileManagerSingleton() = default;

void FileManagerSingleton::setRepository(std::shared_ptr<IFileManagerRepository> repository) {
    // Read before the move: within one call the pointer could be moved from before info() is
    // reached.
    const QString key = repository->info().lib.id;
    maps_->repositories.set(key, std::move(repository));
}

void FileManagerSingleton::setRepository(const DocumentLibraryInfo&,
                                         std::shared_ptr<IFileManagerRepository> repository) {
    // A null repository is ignored, so an earlier one for the library stays registered.
    if (repository) setRepository(std::move(repository));
}

std::shared_ptr<IFileManagerRepository> FileManagerSingleton::getRepository(
    const QString& libraryId, const std::optional<QString>& tenantId) const {
    if (auto hit = maps_->repositories.get(libraryId)) return hit;
    if (!tenantId) return nullptr;
    // The cloud libraries only tell whether the connection has such a library; the id looked up is
    // built from the connection id. For "t2" with a listed "t2_ALL_", the repository under
    // "t2_ALL_" is returned, or null when none is registered there.
    for (const auto& library : environment_.services.cloudLibraries())
        if (library.tenantId == *tenantId && library.lib.id.contains(QLatin1String("_ALL_")))
            return maps_->repositories.get(*tenantId + QStringLiteral("_ALL_"));
    return nullptr;
}

static std::shared_ptr<IFileManagerRepository> globalLibraryRepository(
    FileManagerServices& services, const OrderedRegistry<IFileManagerRepository>& repositories,
    const std::optional<QString>& tenantId) {
    // The first global library of the connection decides, even when no repository is registered
    // under it: the result is then null. The throw below is for a connection that lists no global
    // library; an unset flag counts as not global.
    for (const auto& library : services.cloudLibraries())
        if (library.lib.isGlobalLibrary.value_or(false) && library.tenantId == tenantId)
            return repositories.get(library.lib.id);
    throw std::runtime_error("No global library for connection " +
                             tenantId.value_or(QString()).toStdString());
}

std::shared_ptr<IFileManagerRepository> FileManagerSingleton::getRepositoryForTenantId(
    const QString& libraryId, const QString& tenantId) const {
    if (auto hit = maps_->repositories.get(libraryId)) return hit;
    return globalLibraryRepository(environment_.services, maps_->repositories, tenantId);
}

std::shared_ptr<IFileManagerRepository> FileManagerSingleton::getRepositoryForExternalFile(
    const QString& documentLibraryGuid, const std::optional<QString>& tenantId) const {
    if (auto hit = maps_->repositories.get(documentLibraryGuid)) return hit;
    return globalLibraryRepository(environment_.services, maps_->repositories, tenantId);
}

QCoro::Task<std::shared_ptr<IFileManagerRepository>> FileManagerSingleton::getTempRepository(
    LibrarySelectionItem choice) const {
    // Bound before the await, so the rest of the coroutine reads no member of this object.
    FileManagerServices& services = environment_.services;
    const DocumentLibraryInfo library = co_await services.configBySelection(choice);
    // Narrower than the factory's table: local and iCloud libraries are never temporary.
    static const QStringList supported = {"SP",     "OneDriveB", "OneDriveP",
                                          "GDRIVE", "DRACOON",   "dorvik"};
    const TenantInfo connection = services.connectionOf(library);
    // Checked before anything is built. The comparison is case-sensitive, so a key must match an
    // entry exactly.
    if (!supported.contains(connection.keyText()))
        throw std::runtime_error("Connection is not supported");
    co_return services.newRepository(library, connection);
}

void FileManagerSingleton::setCubit(std::shared_ptr<FileManagerCubit> holder) {
    const QString key = holder->id();
    maps_->cubits.set(key, std::move(holder));
}

std::shared_ptr<FileManagerCubit> FileManagerSingleton::getCubit(const QString& tabId) const {
    return maps_->cubits.get(tabId);
}

std::shared_ptr<FileManagerCubit> FileManagerSingleton::getCubitByDriveId(
    const QString& libraryId, const QString& tenantId) const {
    // Only the library id is compared. When several tabs show the library, the one registered
    // first wins.
    for (const auto& holder : maps_->cubits.values())
        if (holder->libraryId() == libraryId) return holder;
    auto repository = getRepositoryForTenantId(libraryId, tenantId);
    // Reached when the connection lists a global library that has no repository; a connection
    // without one has already thrown in the look-up.
    if (!repository)
        throw std::runtime_error("No repository for library " + libraryId.toStdString());
    // The holder may be on the connection's global library instead of the requested one, so its
    // libraryId() can differ from the argument.
    return std::make_shared<FileManagerCubit>(std::move(repository), QString(), environment_);
}

std::vector<std::shared_ptr<FileManagerCubit>> FileManagerSingleton::cubits() const {
    return maps_->cubits.values();
}

void FileManagerSingleton::abandonCubits() {
    // Dropping the pointers would not be enough, since others may still share a holder; each is
    // told to stop first.
    for (const auto& holder : maps_->cubits.values()) holder->abandon();
    maps_->cubits.clear();
}

void FileManagerSingleton::closeCubits() {
    for (const auto& holder : maps_->cubits.values()) {
        // Cleared first: closing alone would write a pending change now.
        holder->clear();
        holder->close();
    }
    maps_->cubits.clear();
}

}  // namespace corvanta
