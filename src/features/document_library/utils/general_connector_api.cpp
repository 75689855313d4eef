/*
 * Passes each question about a connection to the connector API of its kind and gathers the answers
 * that span several connections. The connection's key selects a row of a table built at every
 * call; the rights and library choices are optional abilities, found by a dynamic cast on the API.
 * A missing API gives an empty list or false, except when a library choice is turned into a
 * library, which throws. Administrator checks turn errors into false, while errors from listings,
 * choices and owner checks reach the caller. `ConnectorRights` narrows the result for the
 * permission holder.
 */
#include "features/document_library/utils/general_connector_api.h"
#include "utils/logger.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace corvanta {

// An index from id to position spares a search per entry. A known id keeps its place and only its
// value changes; a new one goes to the end. {L1 false, L2 true} merged with {L2 false, R1 true}
// gives {L1 false, L2 false, R1 true}.
void mergeOwners(OwnerMap& into, const OwnerMap& from) {
    QHash<QString, size_t> at;
    at.reserve(qsizetype(into.size()));
    for (size_t i = 0; i < into.size(); ++i) at.insert(into[i].first, i);
    for (const auto& [id, owner] : from) {
        const auto found = at.constFind(id);
        if (found != at.constEnd()) {
            into[*found].second = owner;
        } else {
            // Must come before the append, while the size is still the position of the new entry.
            // It also lets a repeated id in `from` replace its own earlier answer.
            at.insert(id, into.size());
            into.emplace_back(id, owner);
        }
    }
}

GeneralConnecorApi::GeneralConnecorApi(ConnectorApiLookup apis, RegistryState registry)
    : apis_(std::move(apis)), registry_(std::move(registry)) {}

namespace {
// Calling an empty std::function throws, so a lookup that was never set counts as an API that is
// not registered.
IConnectorApi* registeredApi(const std::function<IConnectorApi*()>& find) {
    return find ? find() : nullptr;
}
}  // namespace

std::vector<std::pair<QString, IConnectorApi*>> GeneralConnecorApi::connectorApis() const {
    // Asked once because two rows share it.
    IConnectorApi* personal = registeredApi(apis_.personal);
    return {{QString::fromLatin1(ConnectionKey::dorvik), registeredApi(apis_.dorvik)},
            {QString::fromLatin1(ConnectionKey::sharePoint), registeredApi(apis_.sharePoint)},
            {QString::fromLatin1(ConnectionKey::dracoon), registeredApi(apis_.dracoon)},
            {QString::fromLatin1(ConnectionKey::local), registeredApi(apis_.local)},
            {QStringLiteral("OneDrive"), personal},
            {QString::fromLatin1(ConnectionKey::googleDrive), personal},
            {QString::fromLatin1(ConnectionKey::confluence), registeredApi(apis_.confluence)},
            {QString::fromLatin1(ConnectionKey::zoho), registeredApi(apis_.zoho)},
            {QString::fromLatin1(ConnectionKey::budibase), registeredApi(apis_.budibase)}};
}

// Null stands for an unknown key as well as for a known kind without a registered API; callers
// treat both alike.
IConnectorApi* GeneralConnecorApi::apiFor(const QString& key) const {
    for (const auto& [rowKey, api] : connectorApis())
        if (rowKey == key) return api;
    return nullptr;
}

QCoro::Task<std::vector<SharePointSite>> GeneralConnecorApi::getSites(
    const TenantInfo& connection) {
    // The connection is held by reference across the await, so the caller must keep it alive until
    // the task has finished.
    IConnectorApi* api = apiFor(connection.keyText());
    if (!api) co_return {};
    std::vector<SharePointSite> sites = co_await api->getSites(connection);
    // Lower-cased once per site, not per comparison.
    std::vector<std::pair<QString, size_t>> order;
    order.reserve(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) order.emplace_back(sites[i].displayName.toLower(), i);
    // Stable, so names that differ only in case, such as "Room" and "room", keep the provider's
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SharePointSite> sorted;
    sorted.reserve(sites.size());
    // Each index occurs exactly once in `order`, so no site is moved from twice.
    for (const auto& entry : order) sorted.push_back(std::move(sites[entry.second]));
    co_return sorted;
}

QCoro::Task<std::vector<SharePointDocLibrary>> GeneralConnecorApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo& connection) {
    IConnectorApi* api = apiFor(connection.keyText());
    if (!api) co_return {};
    co_return co_await api->getDocumentLibraries(site, connection);
}

namespace {
bool kindHasLibraryChoices(const QString& key) {
    return key == QLatin1String(ConnectionKey::dorvik) ||
           key == QLatin1String(ConnectionKey::sharePoint);
}
}  // namespace

QCoro::Task<std::vector<LibrarySelectionItem>> GeneralConnecorApi::getLibrarySelectionItems(
    QString tenantId) {
    // An unknown tenant id throws here, before the kind is looked at, and the error reaches the
    // caller.
    const TenantInfo connection = registry_().getTenantById(tenantId);
    const QString key = connection.keyText();
    if (!kindHasLibraryChoices(key)) co_return {};
    auto* choices = dynamic_cast<ILibrarySelectionSource*>(apiFor(key));
    if (!choices) co_return {};
    co_return co_await choices->getLibrarySelectionItems(tenantId);
}

QCoro::Task<DocumentLibraryInfo> GeneralConnecorApi::getConfigBySelection(
    LibrarySelectionItem item) {
    const TenantInfo connection = registry_().getTenantById(item.tenantId);
    const QString key = connection.keyText();
    auto* choices =
        kindHasLibraryChoices(key) ? dynamic_cast<ILibrarySelectionSource*>(apiFor(key)) : nullptr;
    // Reached for a kind without choices, for one whose API is not registered and for an API that
    // does not offer choices.
    if (!choices) throw std::runtime_error("Unsupported connection type");
    co_return co_await choices->getConfigBySelection(item);
}

QCoro::Task<bool> GeneralConnecorApi::userIsAdmin(QString tenantId) {
    try {
        // Inside the try, so that an unknown tenant id also answers false.
        const TenantInfo connection = registry_().getTenantById(tenantId);
        // Awaited here rather than handed on as a task, because only then does a failure of the
        // check arrive in this try block.
        co_return co_await checkAdmin(connection);
    } catch (const std::exception& e) {
        logger().d(QStringLiteral("Exception while checking userIsAdmin: ") +
                   QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> GeneralConnecorApi::checkAdmin(TenantInfo connection) {
    const QString key = connection.keyText();
    // Only these kinds have administrators; the others are answered without a request.
    if (key != QLatin1String(ConnectionKey::dorvik) &&
        key != QLatin1String(ConnectionKey::sharePoint) &&
        key != QLatin1String(ConnectionKey::dracoon))
        co_return false;
    // A dynamic cast of null gives null, so the one test below covers a missing API and one
    // without administrator checks.
    auto* check = dynamic_cast<IConnectorAdminCheck*>(apiFor(key));
    if (!check) co_return false;
    co_return co_await check->userIsAdmin(connection);
}

QCoro::Task<std::vector<TenantInfo>> GeneralConnecorApi::getAdminTenants() {
    const std::vector<TenantInfo> connections = registry_().cloudConnections();
    // Shared with every running check, so each holds the list alive for as long as it may still
    // append to it.
    auto admins = std::make_shared<std::vector<TenantInfo>>();
    // Each check appends its connection as it finishes; all are started before any is awaited.
    auto one = [](GeneralConnecorApi* self, TenantInfo connection,
                  std::shared_ptr<std::vector<TenantInfo>> into) -> QCoro::Task<void> {
        if (co_await self->userIsAdmin(connection.tenantId)) into->push_back(connection);
    };
    std::vector<QCoro::Task<void>> running;
    running.reserve(connections.size());
    for (const TenantInfo& connection : connections)
        running.push_back(one(this, connection, admins));
    // Awaiting in starting order does not change the result: the entries were appended as the
    // checks finished. A failing check cannot break the loop, since `userIsAdmin` has already
    // turned it into false.
    for (auto& task : running) co_await std::move(task);
    co_return *admins;
}

QCoro::Task<bool> GeneralConnecorApi::userIsAnyAdmin() {
    // A copy, because the registry's state may change while a check is awaited.
    const std::vector<TenantInfo> connections = registry_().cloudConnections();
    for (const TenantInfo& connection : connections)
        if (co_await userIsAdmin(connection.tenantId)) co_return true;
    co_return false;
}

QCoro::Task<OwnerMap> GeneralConnecorApi::userIsOwner() {
    logger().d(QStringLiteral("Running User Owner Check..."));
    OwnerMap owners;
    // Pointers to the lookups, not to their results: each API is looked up only when its turn
    // comes, after the checks before it have finished.
    const std::function<IConnectorApi*()>* order[] = {&apis_.sharePoint, &apis_.dorvik,
                                                      &apis_.personal, &apis_.dracoon};
    for (const auto* find : order) {
        auto* check = dynamic_cast<IConnectorOwnerCheck*>(registeredApi(*find));
        if (!check) continue;
        mergeOwners(owners, co_await check->userIsOwner());
    }
    co_return owners;
}

QCoro::Task<std::vector<std::pair<QString, bool>>> ConnectorRights::userIsOwner() {
    co_return co_await api_.userIsOwner();
}

QCoro::Task<bool> ConnectorRights::userIsAnyAdmin() {
    co_return co_await api_.userIsAnyAdmin();
}

// Reduces the connections to their ids and keeps the order in which the checks finished.
QCoro::Task<QStringList> ConnectorRights::getAdminTenants() {
    QStringList ids;
    const auto connections = co_await api_.getAdminTenants();
    for (const TenantInfo& connection : connections) ids.append(connection.tenantId);
    co_return ids;
}

}  // namespace corvanta
