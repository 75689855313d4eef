// The library refresh: reads every connection's libraries from its provider, keeps what it finds
// again, appends and announces what is new, and removes what a full refresh no longer finds.
#include <QPointer>
#include <algorithm>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "utils/logger.h"

namespace corvanta {

// The working set of one refresh, shared by all its read tasks through a shared_ptr so that it
// outlives each of them. The tasks change only this set; the registry's list stays untouched until
// applyRefresh merges the outcome.
struct LibraryRefreshRun {
    // Decides what applyRefresh does with an entry: stored means not seen by this refresh and is
    // left alone, foundAgain may only update a library still on the list, and added may also
    // append.
    enum class Origin { stored, foundAgain, added };
    struct Entry {
        DocumentLibraryInfo library;
        Origin origin;
    };
    std::vector<Entry> result;
    // Libraries removed at the end unless found again or their provider failed.
    std::vector<DocumentLibraryInfo> candidates;

    // The site is not compared, so a library reported under another site updates its entry instead
    // of becoming a second one.
    static bool sameLibrary(const DocumentLibraryInfo& a, const DocumentLibraryInfo& b) {
        return a.tenantId == b.tenantId && a.lib.id == b.lib.id;
    }

    // True when the library is new to the result.
    bool match(const DocumentLibraryInfo& library) {
        std::erase_if(candidates, [&](const auto& c) { return sameLibrary(c, library); });
        for (Entry& entry : result) {
            if (!sameLibrary(entry.library, library)) continue;
            entry.library = library;
            // An added entry stays added when it is reported twice. Otherwise it would count as
            // foundAgain and never be appended, since the registry's list does not contain it yet.
            if (entry.origin == Origin::stored) entry.origin = Origin::foundAgain;
            return false;
        }
        result.push_back({library, Origin::added});
        return true;
    }

    // A failed read says nothing about which libraries still exist, so none of this connection's
    // libraries may be removed because of it.
    void keepConnection(const QString& tenantId) {
        std::erase_if(candidates, [&](const auto& c) { return c.tenantId == tenantId; });
    }
    void keepSite(const QString& siteId) {
        std::erase_if(candidates, [&](const auto& c) { return c.site.id == siteId; });
    }
};

namespace {

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Takes the ids by value because the coroutine may still need them after its first wait. A backend
// error passes through to the caller's catch block.
QCoro::Task<void> announceAwaited(IStorageRegistration* backend, QString libraryId,
                                  QString tenantId) {
    if (backend) co_await backend->addStorageConnections(libraryId, tenantId);
}

}  // namespace

QCoro::Task<void> DocumentLibrariesCubit::addAllLibraries(std::optional<TenantInfo> tenantInfo) {
    if (tenantInfo && tenantInfo->isICloud()) co_return;
    // The registry can be destroyed while a read is waiting, so each step checks this pointer
    // after a wait before it touches a member.
    QPointer<DocumentLibrariesCubit> self(this);
    try {
        auto run = std::make_shared<LibraryRefreshRun>();
        for (const DocumentLibraryInfo& library : state().myLibraries) {
            run->result.push_back({library, LibraryRefreshRun::Origin::stored});
            // iCloud connections are not read, so their libraries could never be found again and a
            // full refresh would remove them.
            if (!state().tenantOf(library).isICloud()) run->candidates.push_back(library);
        }
        const std::vector<TenantInfo> connections =
            tenantInfo ? std::vector<TenantInfo>{*tenantInfo} : state().connectionList();
        // Started together; each runs until its first wait before the next starts.
        std::vector<QCoro::Task<void>> reads;
        for (const TenantInfo& connection : connections)
            reads.push_back(refreshConnection(run, connection));
        // Each read handles its own provider's errors, so a failing connection does not keep the
        // others from being awaited.
        for (auto& read : reads) co_await std::move(read);
        if (!self) co_return;
        // Removal needs a full refresh. With connections A and B and only A read, B's libraries
        // would still be candidates and would wrongly be dropped.
        applyRefresh(*run, !tenantInfo.has_value());
    } catch (const std::exception&) {
        // A stored library without its connection ends the refresh without changes.
    }
}

QCoro::Task<void> DocumentLibrariesCubit::refreshConnection(std::shared_ptr<LibraryRefreshRun> run,
                                                            TenantInfo connection) {
    QPointer<DocumentLibrariesCubit> self(this);
    if (connection.isICloud()) co_return;
    try {
        if (connection.isSingleLibrary()) {
            auto* signIn = services_.singleLibrary;
            // Thrown into this method's own catch block, so that a missing service is treated like
            // a failed read and the connection's libraries are kept.
            if (!signIn) throw std::runtime_error("no sign-in methods");
            const DocumentLibraryInfo library = signIn->getSingleTenantLibrary(connection);
            buildRepository(library);
            if (run->match(library))
                co_await announceAwaited(services_.storageRegistration, library.lib.id,
                                         connection.tenantId);
            co_return;
        }
        auto* api = services_.connectorApi;
        if (!api) throw std::runtime_error("no connector interface");
        const auto sites = co_await api->getSites(connection);
        if (!self) co_return;
        // A local connection has no level below its sites: each site becomes a library with the
        // site's own id. The result of match is ignored, so local libraries are not announced.
        if (connection.key == QLatin1String(ConnectionKey::local)) {
            for (const SharePointSite& site : sites) {
                DocumentLibraryInfo library;
                library.lib.id = site.id;
                library.lib.webUrl = site.webUrl;
                library.lib.name = site.displayName;
                library.lib.description = site.description;
                library.site = site;
                library.tenantId = connection.tenantId;
                run->match(library);
            }
            co_return;
        }
        std::vector<QCoro::Task<void>> reads;
        for (const SharePointSite& site : sites)
            reads.push_back(refreshSite(run, connection, site));
        for (auto& read : reads) co_await std::move(read);
    } catch (const std::exception& error) {
        logger().d(QStringLiteral("Exception while reading sites ") + connection.tenantId +
                   QStringLiteral(" : ") + errorText(error));
        run->keepConnection(connection.tenantId);
    }
}

QCoro::Task<void> DocumentLibrariesCubit::refreshSite(std::shared_ptr<LibraryRefreshRun> run,
                                                      TenantInfo connection, SharePointSite site) {
    QPointer<DocumentLibrariesCubit> self(this);
    try {
        auto* api = services_.connectorApi;
        if (!api) throw std::runtime_error("no connector interface");
        const auto libraries = co_await api->getDocumentLibraries(site, connection);
        if (!self) co_return;
        for (const SharePointDocLibrary& lib : libraries) {
            // Skipped before match, so such an entry is neither added nor taken off the
            // candidates.
            if (lib.id.contains(QLatin1String("_ALL_"))) continue;
            const DocumentLibraryInfo library{lib, site, connection.tenantId};
            // Runs for libraries found again too, not only for new ones, so each library read here
            // has its repository built from the latest record.
            buildRepository(library);
            if (run->match(library)) {
                co_await announceAwaited(services_.storageRegistration, lib.id,
                                         connection.tenantId);
                // The next pass would build a repository through the registry, which may have been
                // destroyed during the announcement.
                if (!self) co_return;
            }
        }
    } catch (const std::exception& error) {
        logger().d(QStringLiteral("Exception while reading libraries ") + site.id +
                   QStringLiteral(" : ") + errorText(error));
        // Keeps only this site's libraries; the connection's other sites are still judged by their
        // own reads.
        run->keepSite(site.id);
    }
}

void DocumentLibrariesCubit::applyRefresh(const LibraryRefreshRun& run, bool removeCandidates) {
    if (removeCandidates) {
        for (const DocumentLibraryInfo& candidate : run.candidates) {
            try {
                // Must run before the state is copied below, or storing that copy would bring the
                // removed libraries back. Permissions are not checked for each removal, because
                // one check follows at the end.
                removeLibrary(candidate, false);
                if (auto* tabs = services_.tabs)
                    tabs->closeLibTabs(candidate.tenantIdText(), candidate);
            } catch (const std::exception& error) {
                logger().d(QStringLiteral("Exception while removing drive: ") + errorText(error));
            }
        }
    }
    if (isClosed()) return;
    // The outcome goes onto the list as it is now, so that libraries added or removed by other
    // operations during the refresh keep that change.
    auto next = state();
    auto& list = next.myLibraries;
    for (const auto& entry : run.result) {
        if (entry.origin == LibraryRefreshRun::Origin::stored) continue;
        auto it = std::find_if(list.begin(), list.end(), [&](const DocumentLibraryInfo& l) {
            return LibraryRefreshRun::sameLibrary(l, entry.library);
        });
        // A library the user removed during the refresh is foundAgain but no longer listed, so it
        // is not brought back. One added meanwhile by both the user and the refresh is replaced,
        // not duplicated.
        if (it != list.end())
            *it = entry.library;
        else if (entry.origin == LibraryRefreshRun::Origin::added)
            list.push_back(entry.library);
    }
    store(std::move(next));
    recheckPermissions();
}

}  // namespace corvanta
