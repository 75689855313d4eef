/*
 * Splits an item's location into crumbs, works out which folder a crumb stands for, and opens that
 * folder in a new tab. pathCrumbsOf keeps two parallel lists, one for addressing and one for
 * display; crumbPrefix maps a crumb's position onto the addressing list. PathCrumbOpener::open
 * takes such a prefix, finds the registered repository and the connection, and then navigates a
 * new listing there.
 */
#include "features/file_manager/utils/path_crumbs.h"

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

QStringList withoutItem(QStringList components, const QString& itemName) {
    // Empty components go first: a path ending in a slash would otherwise end in an empty one and
    // hide the item's name from the comparison below.
    components.removeAll(QString());
    if (!components.isEmpty() && !itemName.isEmpty() && components.last() == itemName)
        components.removeLast();
    return components;
}

}  // namespace

PathCrumbs pathCrumbsOf(const IFileManagerRepository& repository, const QString& path,
                        const QString& itemName) {
    PathCrumbs c;
    c.addressing = withoutItem(repository.pathComponents(path, true), itemName);
    c.shown = withoutItem(repository.pathComponents(path, false), itemName);
    c.firstIsLibraryId = repository.firstPathComponentIsLibraryId();
    return c;
}

QStringList crumbPrefix(const PathCrumbs& crumbs, int position) {
    // Positions count from 1; anything lower gives an empty prefix, the same value as the root of
    // a library without hidden components.
    if (position < 1) return {};
    // The addressing form may begin with components the crumbs do not show: the library's id,
    // or the folder of a local library.
    const qsizetype hidden = std::max<qsizetype>(crumbs.firstIsLibraryId ? 1 : 0,
                                                 crumbs.addressing.size() - crumbs.shown.size());
    // With addressing {lib1, A, B} and shown {A, B}, one component is hidden, so position 2 takes
    // 2 - 1 + 1 = 2 components: {lib1, A}. With {vol, docs, A} and {A}, two are hidden and
    // position 1 gives {vol, docs}.
    const qsizetype count = position - 1 + hidden;
    return crumbs.addressing.mid(0, std::min<qsizetype>(count, crumbs.addressing.size()));
}

QString PathCrumbOpener::connectionLabel(const IFileManagerRepository& repository) const {
    if (!services_.libraries) return {};
    try {
        const TenantInfo c = services_.libraries->getTenantById(repository.tenantId());
        // An empty custom name counts as none, so the display name takes its place.
        return c.customName && !c.customName->isEmpty() ? *c.customName : c.displayName;
    } catch (const std::exception&) {
        return {};
    }
}

QString PathCrumbOpener::libraryLabel(const IFileManagerRepository& repository) const {
    if (!services_.libraries) return {};
    return services_.libraries->getLibraryDescription(repository.info().lib.id).value_or(QString());
}

QCoro::Task<bool> PathCrumbOpener::open(const IFileManagerRepository& repository,
                                        QStringList prefix, std::function<void()> closeRoute) {
    const Services& s = services_;
    if (!s.libraries || !s.tabs || !s.listings) co_return false;
    const QString connectionId = repository.tenantId();
    // The tab and its listing use the repository registered for this library and connection, not
    // the object passed in, which serves to supply the ids.
    auto registered = s.listings->getRepository(repository.info().lib.id, connectionId);
    if (!registered) {
        logger().w(QStringLiteral("No repository for the library of a location"),
                   repository.info().lib.id);
        co_return false;
    }
    // Both lookups are finished before the first change of state, so a failure leaves the selected
    // workspace and the tabs as they were.
    TenantInfo connection;
    try {
        connection = s.libraries->getTenantById(connectionId);
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("No connection for a location"), QString::fromUtf8(e.what()));
        co_return false;
    }
    s.libraries->setSelectedWorkspace(connection);
    TabsManagerCubit& tabs = s.tabs->getTabsManagerCubit(connectionId);
    const FileManagerTab tab = tabs.openNewTab();
    tabs.setTabConfig(tab, registered->info());
    auto holder =
        std::make_shared<FileManagerCubit>(registered, tab.id, s.listings->environment(), false);
    // The listing is registered before the file manager is shown, and it is created with loading
    // on init turned off because the navigation below chooses the folder.
    s.listings->setCubit(holder);
    if (s.showFileManager) s.showFileManager();
    if (closeRoute) closeRoute();
    // From here on just locals are used: the shared holder keeps the listing alive across the
    // suspension, and neither the repository reference nor the services are read again.
    co_await holder->navigateToByPath(std::move(prefix));
    co_return true;
}

}  // namespace corvanta
