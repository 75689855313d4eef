/*
 * Keeps the user's connections and document libraries, together with the selected connection, in
 * one persisted state. A method copies state(), edits the copy and hands it to store(), which
 * drops it once the cubit is closed; a copy taken before another store() or a co_await would undo
 * what changed in between. The device id arrives through a coroutine and then adds the local
 * connection, removes libraries without a connection and corrects the selection. The service
 * pointers are optional and tested before use, and repositories, tabs, tokens and backend
 * registrations are kept in step with the state through them.
 */
#include "features/document_library/cubit/document_libraries_cubit.h"

#include <QPointer>
#include <algorithm>

#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "models/not_found_error.h"
#include "utils/clock.h"
#include "utils/device_id.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Takes the task by value so that it lives in this coroutine's frame until it ends; the callers
// drop the returned task and go on at once.
QCoro::Task<void> ignoreFailure(QCoro::Task<bool> call) {
    try {
        co_await std::move(call);
    } catch (const std::exception&) {
        // A not awaited announcement or withdrawal that fails changes nothing here.
    }
}

bool sameTextIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// After a connection's id changed its spelling, its stored tabs move to the new id, and the
// tabs' libraries name the connection as it is now spelt. Tabs already stored under the new id
// win.
void moveStoredTabs(CorvantaHydratedStorage& store, const QString& from, const QString& to) {
    const std::string oldKey =
        (QLatin1String(TabsManagerCubit::kStoragePrefix) + from).toStdString();
    const std::string newKey = (QLatin1String(TabsManagerCubit::kStoragePrefix) + to).toStdString();
    auto tabs = store.read(oldKey);
    // Nothing is touched when there is nothing to move or when the new key is already taken; in
    // the second case the old entry stays too.
    if (!tabs || store.read(newKey)) return;
    if (auto panes = tabs->find("tabViews"); panes != tabs->end() && panes->is_array()) {
        for (json& pane : *panes) {
            if (!pane.is_array()) continue;
            for (json& tab : pane) {
                if (!tab.is_object() || !tab.contains("config")) continue;
                json& config = tab["config"];
                if (!config.is_object()) continue;
                // The id is compared without regard to case, so a tab that names the connection in
                // a third spelling is rewritten as well. Tabs of other connections in the same
                // panes keep their ids.
                auto id = config.find("tenantId");
                if (id != config.end() && id->is_string() &&
                    sameTextIgnoringCase(QString::fromStdString(id->get<std::string>()), from))
                    *id = to.toStdString();
            }
        }
    }
    // Written before the old key is removed, so the tabs are stored under at least one key
    // throughout.
    store.write(newKey, std::move(*tabs));
    store.remove(oldKey);
}

}  // namespace

DocumentLibrariesCubit::DocumentLibrariesCubit(CorvantaHydratedStorage& store, Clock& clock,
                                               DocumentLibraryServices services, QObject* parent)
    : HydratedCubit(store, DocumentLibrariesState{}, QString::fromLatin1(kStorageKey), {}, parent),
      clock_(clock),
      services_(services) {
    // The device id step looks at the stored connections and can finish within the call when no
    // device id service is set, so the state has to be loaded first.
    hydrate();
    requestDeviceId();
}

DocumentLibrariesCubit::~DocumentLibrariesCubit() = default;

void DocumentLibrariesCubit::restart() {
    // Cleared first, because store() discards every state while closed_ is set.
    closed_ = false;
    deviceIdHandled_ = false;
    restore();
    requestDeviceId();
}

std::optional<DocumentLibrariesState> DocumentLibrariesCubit::fromJson(const json& value) const {
    return DocumentLibrariesState::fromJson(value);
}

std::optional<json> DocumentLibrariesCubit::toJson(const DocumentLibrariesState& state) const {
    return state.toJson();
}

void DocumentLibrariesCubit::onChange(const DocumentLibrariesState& state) {
    // Remembered for reInit(), which announces the state itself only if no change has been
    // published before.
    published_ = true;
    HydratedCubit::onChange(state);
}

// The way by which the methods below replace the state. Once closed_ is set the new state is
// dropped without notice, so a caller that goes on afterwards still sees the old one in state().
void DocumentLibrariesCubit::store(DocumentLibrariesState next) {
    if (closed_) return;
    // Which connection is shown, and when it changes, is what a report of a wrong page needs.
    if (next.selectedWorkspaceId != state().selectedWorkspaceId)
        logger().d(QStringLiteral("Selected connection: ") +
                   next.selectedWorkspaceId.value_or(QStringLiteral("none")));
    emit(std::move(next));
}

QCoro::Task<void> DocumentLibrariesCubit::requestDeviceId() {
    // The cubit may be destroyed while the service is awaited; the QPointer then turns null and no
    // member may be touched.
    QPointer<DocumentLibrariesCubit> self(this);
    std::optional<QString> deviceId;
    if (auto* source = services_.deviceId) {
        try {
            deviceId = co_await source->getDeviceId();
        } catch (const std::exception& error) {
            // After a failed read the flow goes on with no id: the local connection is not added,
            // but the selection is still checked.
            logger().e(QStringLiteral("Could not read the device id"),
                       QString::fromUtf8(error.what()));
        }
        // Stands after the try block so that it covers a failed read as well as a successful one.
        if (!self) co_return;
    } else {
        deviceId = getDeviceId();
    }
    onDeviceId(deviceId);
}

void DocumentLibrariesCubit::onDeviceId(const std::optional<QString>& deviceId) {
    const QString id = deviceId.value_or(QString());
    checkForLocalConnection(id);
    // Copied only after checkForLocalConnection(), which may have stored a new connection or
    // removed libraries; an earlier copy would bring the old lists back.
    auto next = state();
    next.deviceId = deviceId;
    store(std::move(next));
    fixUnsupportedSelectedConnection();
    deviceIdHandled_ = true;
}

void DocumentLibrariesCubit::checkForLocalConnection(const QString& deviceId) {
    // Returning here also skips the removal of libraries below, so none is dropped for lack of a
    // connection while the connections or the device id are still unknown.
    if (deviceId.isEmpty() || !state().connections) return;
    const auto& list = state().connectionList();
    const bool present = std::any_of(list.begin(), list.end(), [&](const TenantInfo& t) {
        // Both key and id must match, so a local connection recorded under another device's id
        // does not count and this device gets its own.
        return t.key == QLatin1String(ConnectionKey::local) && t.tenantId == deviceId;
    });
    if (!present) {
        auto next = state();
        TenantInfo local;
        local.tenantId = deviceId;
        local.displayName = QStringLiteral("Computer");
        local.isPrimary = false;
        local.key = QString::fromLatin1(ConnectionKey::local);
        next.connections->push_back(std::move(local));
        store(std::move(next));
    }
    // A copy, because removeLibrary() replaces the state while the loop runs. The permission check
    // is left out for each of these removals.
    const auto libraries = state().myLibraries;
    for (const DocumentLibraryInfo& library : libraries)
        if (!state().tryTenantOf(library)) removeLibrary(library, false);
}

// Keeps a selection that matches a shown connection, ignoring case. Otherwise the first shown one
// is taken: with "b" selected and only "a" and "c" shown, "a" becomes selected. With none shown
// the selection is cleared.
void DocumentLibrariesCubit::fixUnsupportedSelectedConnection() {
    const auto shown = state().connectionsFiltered();
    const auto& selected = state().selectedWorkspaceId;
    if (selected && std::any_of(shown.begin(), shown.end(), [&](const TenantInfo& t) {
            return sameTextIgnoringCase(t.tenantId, *selected);
        }))
        return;
    auto next = state();
    next.selectedWorkspaceId =
        shown.empty() ? std::nullopt : std::optional<QString>(shown.front().tenantId);
    store(std::move(next));
}

void DocumentLibrariesCubit::recheckPermissions() {
    if (auto* permissions = services_.permissions) permissions->check();
}

void DocumentLibrariesCubit::announce(const QString& libraryId, const QString& tenantId) {
    if (auto* backend = services_.storageRegistration)
        ignoreFailure(backend->addStorageConnections(libraryId, tenantId));
}

std::shared_ptr<IFileManagerRepository> DocumentLibrariesCubit::buildRepository(
    const DocumentLibraryInfo& library) {
    auto* factory = services_.repositoryFactory;
    if (!factory) return nullptr;
    auto repository = factory->fromConfig(library, state().tenantOf(library));
    // A null repository is not registered, so an entry already in the registry is not replaced by
    // nothing.
    if (auto* registry = services_.repositoryRegistry; registry && repository)
        registry->setRepository(library, repository);
    return repository;
}

void DocumentLibrariesCubit::addNewConnection(const TenantInfo& connection) {
    if (!state().connections) {
        auto next = state();
        next.connections = std::vector<TenantInfo>{};
        store(std::move(next));
    }
    auto next = state();
    auto& list = *next.connections;
    // The same connection means the same id, ignoring case, and the same key; one tenant may
    // therefore have several records. For a known one only the login is taken over, which keeps
    // its custom name and primary flag.
    auto same = std::find_if(list.begin(), list.end(), [&](const TenantInfo& t) {
        return sameTextIgnoringCase(t.tenantId, connection.tenantId) &&
               t.keyText() == connection.keyText();
    });
    if (same == list.end())
        list.push_back(connection);
    else
        same->login = connection.login;
    store(std::move(next));
}

void DocumentLibrariesCubit::setPrimary(const QString& tenantId) {
    if (!state().connections) return;
    auto next = state();
    bool any = false;
    for (TenantInfo& t : *next.connections) {
        t.isPrimary = sameTextIgnoringCase(t.tenantId, tenantId);
        any = any || *t.isPrimary;
    }
    // When no connection has the given id, the first one that is not local becomes primary: for
    // local, A, B that is A. If there are only local ones, none is primary.
    if (!any) {
        for (TenantInfo& t : *next.connections) {
            if (t.key != QLatin1String(ConnectionKey::local)) {
                t.isPrimary = true;
                break;
            }
        }
    }
    store(std::move(next));
}

// The choice is stored first and checked afterwards, so choosing a connection that is not shown
// ends with the first shown one selected.
void DocumentLibrariesCubit::setSelectedWorkspace(const TenantInfo& connection) {
    ++choicesMade_;
    auto next = state();
    // Has to come before the next line overwrites the selection it saves.
    next.lastSelectedWorkspaceId = next.selectedWorkspaceId;
    next.selectedWorkspaceId = connection.tenantId;
    store(std::move(next));
    fixUnsupportedSelectedConnection();
}

void DocumentLibrariesCubit::deselectSelectedWorkspace() {
    auto next = state();
    // The condition lets a second call in a row keep the remembered id: after "a" is deselected,
    // calling again leaves "a" there instead of clearing it.
    if (next.selectedWorkspaceId) next.lastSelectedWorkspaceId = next.selectedWorkspaceId;
    next.selectedWorkspaceId.reset();
    store(std::move(next));
}

void DocumentLibrariesCubit::setCustomConnectionName(const TenantInfo& connection,
                                                     const std::optional<QString>& name) {
    if (!state().connections) return;
    auto next = state();
    for (TenantInfo& t : *next.connections) {
        if (t.tenantId != connection.tenantId) continue;
        // The caller's copy replaces the whole stored record, not just the name. An empty name
        // counts as none and removes the custom name.
        t = connection;
        t.customName = name && !name->isEmpty() ? name : std::nullopt;
        store(std::move(next));
        return;
    }
}

// Indexes count the shown connections only. newIndex is a gap in the list before the move, so it
// may equal the count, which means the end; other values out of range are ignored.
void DocumentLibrariesCubit::reorderWorkspace(int oldIndex, int newIndex) {
    auto shown = state().connectionsFiltered();
    const int count = static_cast<int>(shown.size());
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return;
    TenantInfo moved = shown[oldIndex];
    shown.erase(shown.begin() + oldIndex);
    // Taking the item out shifts later gaps down by one. Moving A from 0 to 2 in A, B, C leaves B,
    // C and gives target 1: B, A, C. Moving C from 2 to 0 needs no shift: C, A, B.
    const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    shown.insert(shown.begin() + target, std::move(moved));

    // Connections hidden on this device go back to their former places.
    const auto stored = state().connectionList();
    const auto filtered = state().connectionsFiltered();
    std::vector<bool> isShown(stored.size(), false);
    std::size_t f = 0;
    // Marks the shown entries by walking both lists together, which relies on the filtered list
    // keeping the stored order. Advancing f on a match pairs equal records one to one.
    for (std::size_t i = 0; i < stored.size() && f < filtered.size(); ++i)
        if (stored[i] == filtered[f]) isShown[i] = true, ++f;
    // Goes upwards so that earlier insertions have already settled the places before i. With A, H,
    // B stored, H hidden and the shown ones reordered to B, A, H goes back to index 1: B, H, A.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (isShown[i]) continue;
        const auto at = std::min(i, shown.size());
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), stored[i]);
    }
    auto next = state();
    next.connections = std::move(shown);
    store(std::move(next));
}

// The connection is passed by value because the coroutine uses it after its waits, when the
// caller's object may be gone.
QCoro::Task<void> DocumentLibrariesCubit::deleteConnection(TenantInfo connection) {
    QPointer<DocumentLibrariesCubit> self(this);
    // A record that is not stored (a stale copy, another connection of the same tenant) names
    // nothing to delete: its tenant's tabs and libraries may belong to a stored connection.
    const auto stored = state().connectionList();
    if (std::find(stored.begin(), stored.end(), connection) == stored.end()) co_return;
    // The place among the shown connections is noted before the removal, as it decides which
    // neighbour is selected afterwards.
    const auto shownBefore = state().connectionsFiltered();
    const auto shownAt = std::find(shownBefore.begin(), shownBefore.end(), connection);
    const std::ptrdiff_t p = shownAt - shownBefore.begin();
    const bool wasShown = shownAt != shownBefore.end();

    if (auto* tabs = services_.tabs) {
        co_await tabs->deleteTabs(connection.tenantId);
        if (!self) co_return;
    }

    // Copied after the tabs are deleted, since the state may have changed during that wait.
    auto next = state();
    bool removed = false;
    if (next.connections) {
        auto& list = *next.connections;
        auto it = std::find(list.begin(), list.end(), connection);
        if (it != list.end()) {
            list.erase(it);
            removed = true;
        }
    }
    std::erase_if(next.myLibraries, [&](const DocumentLibraryInfo& library) {
        return library.tenantId == connection.tenantId;
    });
    if (!next.connectionList().empty() && wasShown &&
        next.selectedWorkspaceId == connection.tenantId) {
        // The connection that moves into the freed place is selected, or the last one if there is
        // none. Deleting B (p = 1) from A, B, C selects C; deleting C (p = 2) selects B.
        const auto shownAfter = next.connectionsFiltered();
        if (shownAfter.empty())
            next.selectedWorkspaceId.reset();
        else if (p < static_cast<std::ptrdiff_t>(shownAfter.size()))
            next.selectedWorkspaceId = shownAfter[p].tenantId;
        else
            next.selectedWorkspaceId = shownAfter.back().tenantId;
    }
    store(std::move(next));
    recheckPermissions();

    // The removed connection's tokens go too, unless another connection shares them.
    const auto& remaining = state().connectionList();
    // Judged on the state after the removal. If store() dropped the change because the cubit is
    // closed, the connection is still listed and its tokens stay.
    const bool shared = std::any_of(remaining.begin(), remaining.end(), [&](const TenantInfo& t) {
        return t.tenantId == connection.tenantId;
    });
    // removed is false when the record disappeared while the tabs were being deleted; this call
    // then leaves the tokens alone.
    if (!removed || shared) co_return;
    if (auto* tokens = services_.tokens) {
        try {
            co_await tokens->deleteConnectionTokens(connection.tenantId);
        } catch (const std::exception& error) {
            // The connection is already gone from the state at this point, and a failure here does
            // not bring it back.
            logger().e(QStringLiteral("Could not delete the tokens of a removed connection"),
                       QString::fromUtf8(error.what()));
        }
    }
}

std::shared_ptr<IFileManagerRepository> DocumentLibrariesCubit::addNewLibrary(
    const DocumentLibraryInfo& library) {
    // A library already known is not added again. A local one gets its repository rebuilt and
    // returned; for others the caller receives null, and the backend is told only in normal mode.
    if (state().checkExistingTenant(library.lib.id)) {
        const TenantInfo connection = state().tenantOf(library);
        if (connection.isLocalConnection()) return buildRepository(library);
        if (appMode() == AppMode::normal) announce(library.lib.id, connection.tenantId);
        return nullptr;
    }
    auto next = state();
    next.myLibraries.push_back(library);
    auto* factory = services_.repositoryFactory;
    // Built before the state is stored, so if the factory throws, the library is not added. The
    // connection is looked up in next, the state about to be stored.
    auto repository = factory ? factory->fromConfig(library, next.tenantOf(library)) : nullptr;
    store(std::move(next));
    if (auto* registry = services_.repositoryRegistry; registry && repository)
        registry->setRepository(library, repository);
    recheckPermissions();
    return repository;
}

void DocumentLibrariesCubit::removeLibrary(const DocumentLibraryInfo& library,
                                           bool permissionCheck) {
    auto next = state();
    auto it = std::find(next.myLibraries.begin(), next.myLibraries.end(), library);
    // The whole record must be equal. Without a match nothing is stored and the backend is not
    // asked to withdraw anything.
    if (it == next.myLibraries.end()) return;
    next.myLibraries.erase(it);
    store(std::move(next));
    if (auto* backend = services_.storageRegistration)
        ignoreFailure(backend->removeStorageConnections(library.lib.id));
    if (permissionCheck) recheckPermissions();
}

void DocumentLibrariesCubit::initRepositories() {
    auto next = state();
    // Libraries whose connection no longer exists go first, so that no repository is built for
    // them.
    std::erase_if(next.myLibraries, [&](const DocumentLibraryInfo& library) {
        return !next.tryTenantOf(library).has_value();
    });
    // Passed as a copy, because the loop below still reads next.
    store(next);
    for (const DocumentLibraryInfo& library : next.myLibraries) {
        // Caught for each library, so that one that cannot be built does not keep the others from
        // getting a repository.
        try {
            buildRepository(library);
        } catch (const std::exception& error) {
            logger().e(QStringLiteral("Could not build the repository of a library"),
                       QString::fromUtf8(error.what()));
        }
    }
    // An existing selection is left alone. Otherwise the primary cloud connection is taken, or the
    // first one if none is primary; without cloud connections nothing is selected.
    if (!state().selectedWorkspaceId || state().selectedWorkspaceId->isEmpty()) {
        const auto cloud = state().cloudConnections();
        auto primary = std::find_if(cloud.begin(), cloud.end(),
                                    [](const TenantInfo& t) { return t.primary(); });
        if (primary == cloud.end() && !cloud.empty()) primary = cloud.begin();
        if (primary != cloud.end()) {
            auto selected = state();
            selected.selectedWorkspaceId = primary->tenantId;
            store(std::move(selected));
        }
    }
    recheckPermissions();
}

void DocumentLibrariesCubit::reInit() {
    // Listeners that have not yet heard of any state get one signal here, as the store() below is
    // not reached when there are no connections.
    if (!published_ && !closed_) {
        published_ = true;
        Q_EMIT changed();
    }
    if (!state().connections) return;
    // Holds the spellings from before the loop; ownedExactly must not see ids that are already in
    // lower case.
    const auto before = state().connectionList();
    const auto ownedExactly = [&](const QString& id) {
        return std::any_of(before.begin(), before.end(),
                           [&](const TenantInfo& t) { return t.tenantId == id; });
    };
    auto next = state();
    // Ids that refer to a connection by its former spelling follow it, so that the exact
    // comparisons between libraries and connections still find each other.
    const auto follow = [&](std::optional<QString>& id, const QString& from, const QString& to) {
        // When "ABC" becomes "abc", an id "ABC" follows, and so does "Abc" unless some connection
        // was spelt exactly "Abc", in which case the id belongs to that one.
        if (id && sameTextIgnoringCase(*id, from) && (*id == from || !ownedExactly(*id))) id = to;
    };
    std::vector<std::pair<QString, QString>> renamed;
    for (TenantInfo& t : *next.connections) {
        if (t.key != QLatin1String(ConnectionKey::dorvik)) continue;
        const QString from = t.tenantId;
        t.tenantId = from.toLower();
        if (t.tenantId != from) renamed.emplace_back(from, t.tenantId);
        // Done even if the connection's id was already in lower case, since a library or selection
        // may still carry another spelling of it.
        for (DocumentLibraryInfo& library : next.myLibraries)
            follow(library.tenantId, from, t.tenantId);
        follow(next.selectedWorkspaceId, from, t.tenantId);
        follow(next.lastSelectedWorkspaceId, from, t.tenantId);
    }
    store(std::move(next));
    // When closed, the new ids were not stored, so the tabs have to stay under the old ones.
    // Otherwise they move only after the state names the new ids.
    if (closed_) return;
    for (const auto& [from, to] : renamed) moveStoredTabs(storage(), from, to);
}

void DocumentLibrariesCubit::updateLastNewsCheck() {
    auto next = state();
    // The time comes from the clock passed to the constructor and is kept as local time.
    next.lastCheck = clock_.now().toLocalTime();
    store(std::move(next));
}

void DocumentLibrariesCubit::setAppMode(AppMode mode) {
    auto next = state();
    next.appMode = mode;
    store(std::move(next));
}

}  // namespace corvanta
