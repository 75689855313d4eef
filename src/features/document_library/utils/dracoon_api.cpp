/*
 * Lists DRACOON rooms as sites, presents each room as its own single library, and answers the
 * owner checks for DRACOON and for personal storage. Requests and connection lookups go through
 * the hooks in services_; the code tests them before use, and a missing one leads to an empty or
 * false result, except that listing rooms without a client raises. Both owner checks share
 * ownerLibrariesByTenant, which picks libraries by connection key and batches them by tenant id.
 * DracoonApi then asks a hook about each batch, while PersonalApi counts the picked libraries as
 * owned without asking.
 */
#include "features/document_library/utils/dracoon_api.h"

#include "features/storage/repositories/repository_errors.h"
#include "utils/auth/client/http_client.h"
#include "utils/json.h"

namespace corvanta {
namespace {

// The connection's server, without scheme.
QString dracoonHost(const TenantInfo& tenant) {
    // A connection without sign-in configuration gives an empty optional here, so it ends in the
    // same throw as an empty host.
    const std::optional<QString> host =
        tenant.authConfig ? tenant.authConfig->host : std::optional<QString>();
    if (!host || host->isEmpty()) throw std::runtime_error("The DRACOON connection has no host");
    return *host;
}

// Accepts text or a whole number, so 7 becomes "7"; a fraction, null or boolean raises with `what`
// in the message.
QString dracoonRoomText(const json& value, const char* what) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    throw std::runtime_error(std::string("A room has no ") + what);
}

}  // namespace

DracoonApi::DracoonApi(ConnectorApiServices services) : services_(std::move(services)) {}
DracoonApi::~DracoonApi() = default;

QCoro::Task<std::vector<SharePointSite>> DracoonApi::getSites(const TenantInfo& tenant) {
    // The call copies the connection into the by-value parameter of sites, which needs it across
    // several page requests.
    co_return co_await sites(tenant);
}

QCoro::Task<std::vector<SharePointSite>> DracoonApi::sites(TenantInfo tenant) {
    const QString host = dracoonHost(tenant);
    // The connection's own client: an expired token is renewed rather than refused.
    HttpClient* client =
        services_.connectionClient ? services_.connectionClient(tenant.tenantId) : nullptr;
    if (!client) throw std::runtime_error("The DRACOON connection has no client");
    std::vector<SharePointSite> sites;
    // The rooms come in pages; every page until the announced total, or one that adds nothing.
    while (true) {
        // The offset is the number of rooms collected so far. With 1200 rooms and full pages the
        // requests use 0, 500 and 1000, and the loop ends at 1200.
        const QUrl url(QStringLiteral("https://%1/api/v4/nodes?offset=%2&limit=500")
                           .arg(host)
                           .arg(sites.size()),
                       QUrl::StrictMode);
        const HttpResponse answer = co_await client->get(url);
        if (answer.status != 200)
            throw std::runtime_error("Error while loading sites " + std::to_string(answer.status));
        const auto body = parseJson(answer.body.toStdString());
        // The contains test must come before the indexing, because indexing a const JSON object
        // with a missing key is undefined.
        if (!body || !body->is_object() || !body->contains("items") || !(*body)["items"].is_array())
            throw std::runtime_error("The DRACOON rooms answer has no items");
        const json& items = (*body)["items"];
        for (const json& item : items) {
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
                !item.contains("id"))
                throw std::runtime_error("A DRACOON room has no id or name");
            SharePointSite site;
            // The host is put directly before the room's own id, which keeps rooms with equal
            // numbers on different servers apart.
            site.id = host + dracoonRoomText(item["id"], "id");
            site.displayName = dracoonRoomText(item["name"], "name");
            site.jsonObj = item;
            sites.push_back(std::move(site));
        }
        // Stays empty when the answer has no whole-number total; the loop then ends after this
        // page.
        std::optional<qint64> total;
        const auto range = body->find("range");
        if (range != body->end() && range->is_object() && range->contains("total") &&
            (*range)["total"].is_number_integer())
            total = (*range)["total"].get<qint64>();
        // The test for an empty page prevents an endless loop: if the total exceeds what the
        // service delivers, the offset would stop growing and the same page would be requested
        // again and again.
        if (items.empty() || !total || qint64(sites.size()) >= *total) break;
    }
    co_return sites;
}

// Needs no request: the site already holds the id and name, and the library's id equals the
// site's.
QCoro::Task<std::vector<SharePointDocLibrary>> DracoonApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo&) {
    SharePointDocLibrary library;
    library.id = site.id;
    library.name = site.displayName;
    co_return std::vector<SharePointDocLibrary>{library};
}

QCoro::Task<bool> DracoonApi::userIsAdmin(const TenantInfo& tenant) {
    // Calling an empty std::function would throw, so a missing hook is answered with false.
    if (!services_.checkTenantAdmin) co_return false;
    co_return co_await services_.checkTenantAdmin(tenant.tenantId);
}

// The libraries of registered connections whose key passes `wanted`, by tenant id in the order
// of first sight.
static std::vector<std::pair<QString, QStringList>> ownerLibrariesByTenant(
    const ConnectorApiServices& services, const std::function<bool(const QString&)>& wanted) {
    // Without both hooks no library can be matched to a connection, so there are no groups.
    if (!services.libraries || !services.connection) return {};
    std::vector<DocumentLibraryInfo> kept;
    for (const DocumentLibraryInfo& library : services.libraries()) {
        // Must come before the dereference of tenantId in the next step.
        if (!library.tenantId) continue;
        const std::optional<TenantInfo> connection = services.connection(*library.tenantId);
        if (connection && wanted(connection->keyText())) kept.push_back(library);
    }
    return libraryIdsByTenant(kept);
}

QCoro::Task<OwnerMap> DracoonApi::userIsOwner() {
    OwnerMap owners;
    if (!services_.checkDrivesOwner) co_return owners;
    const auto groups = ownerLibrariesByTenant(
        services_, [](const QString& key) { return key == QLatin1String("DRACOON"); });
    // Connections are asked one after another. Nothing is caught here, so an exception from the
    // hook ends the whole check.
    for (const auto& [tenantId, driveIds] : groups) {
        const auto answered = co_await services_.checkDrivesOwner(driveIds, tenantId);
        mergeOwners(owners, answered);
    }
    co_return owners;
}

// This and the two listings below are plain functions, not coroutines: the exception leaves the
// call itself, before there is a task to await.
QString PersonalApi::key() const {
    throw UnsupportedOperationError("key");
}

QCoro::Task<std::vector<SharePointSite>> PersonalApi::getSites(const TenantInfo&) {
    throw UnsupportedOperationError("getSites");
}

QCoro::Task<std::vector<SharePointDocLibrary>> PersonalApi::getDocumentLibraries(
    const SharePointSite&, const TenantInfo&) {
    throw UnsupportedOperationError("getDocumentLibraries");
}

QCoro::Task<OwnerMap> PersonalApi::userIsOwner() {
    OwnerMap owners;
    // Keys beginning with "OneDrive" match by prefix, while "GDRIVE" must match exactly; both
    // comparisons respect case.
    const auto groups = ownerLibrariesByTenant(services_, [](const QString& key) {
        return key.startsWith(QLatin1String("OneDrive")) || key == QLatin1String("GDRIVE");
    });
    for (const auto& group : groups)
        for (const QString& id : group.second) mergeOwners(owners, {{id, true}});
    co_return owners;
}

}  // namespace corvanta
