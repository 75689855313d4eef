/*
 * Talks to the individual-storage service over HTTPS and turns its positional JSON rows into
 * sites, libraries, picker entries and owner flags. Calls for a connection take the host from its
 * configuration and the client from services_, while getConfig works from a bare host with a
 * client of its own. Picker entries come from a walk over the sites, awaiting the libraries of one
 * site after another. The listings raise on a failed answer, isDorvikAdmin answers false for a
 * status other than 200, and userIsOwner skips a failing connection and goes on.
 */
#include "features/document_library/utils/dorvik_api.h"

#include <algorithm>

#include "features/auth/config/auth_configs.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/json.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The library listing's paths: the current one, and the one of older services.
const QString kLibraryPath = QStringLiteral("/dorvik/api/CcListMandsCorvanta/");
const QString kOlderLibraryPath = QStringLiteral("/dorvik/api/CcListMands/");

// A missing and an empty host both raise here, before a URL without a host could be built.
QString hostOf(const TenantInfo& tenant) {
    const auto host = AuthConfigs::ofConnection(tenant).host;
    if (!host || host->isEmpty())
        throw std::runtime_error("The connection " + tenant.tenantId.toStdString() +
                                 " has no service host");
    return *host;
}

// Strings come without quotes, everything else as its JSON text: 42 gives "42" and null gives
// "null". librarySelectionItems relies on that "null" to recognise a library without an id.
QString textOf(const json& v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
}

// The word in `what` ends up in the error text, for example "The service's site list is not a
// list".
json arrayOf(const QByteArray& body, const char* what) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_array())
        throw std::runtime_error(std::string("The service's ") + what + " is not a list");
    return std::move(*parsed);
}

// Used by the site and library listings; the configuration, admin and owner calls build their own
// requests without the APILevel header.
HttpRequest getRequest(const QString& host, const QString& path) {
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://") + host + path);
    request.setHeader("APILevel", "1");
    return request;
}

}  // namespace

DorvikApi::DorvikApi(DorvikApiServices services) : services_(std::move(services)) {}

// Both parameters are taken by value because the coroutine reads them around a suspension, when a
// caller's temporaries may be gone.
QCoro::Task<QByteArray> DorvikApi::get(TenantInfo tenant, QString path) {
    HttpClient* client = services_.connectionClient(tenant.tenantId);
    const HttpResponse answer = co_await client->send(getRequest(hostOf(tenant), path));
    if (answer.status != 200)
        throw HttpStatusError(answer,
                              QStringLiteral("Error while loading sites %1").arg(answer.status));
    co_return answer.body;
}

QCoro::Task<std::vector<SharePointSite>> DorvikApi::getSites(const TenantInfo& tenant) {
    // The copy is made before the first suspension, so the coroutine does not depend on how long
    // the caller's object lives.
    const TenantInfo connection = tenant;
    const json rows =
        arrayOf(co_await get(connection, QStringLiteral("/dorvik/api/cclistownstbs")), "site list");
    std::vector<SharePointSite> sites;
    for (const json& row : rows) {
        // Two elements are the minimum; further ones are accepted and stay available through
        // jsonObj.
        if (!row.is_array() || row.size() < 2)
            throw std::runtime_error("A site row lacks its id or name");
        SharePointSite site;
        site.id = textOf(row[0]);
        site.displayName = textOf(row[1]);
        site.jsonObj = row;
        sites.push_back(std::move(site));
    }
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> DorvikApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo& tenant) {
    const TenantInfo connection = tenant;
    // Encoding keeps the id inside one path segment: "a/b" is sent as "a%2Fb".
    const QString siteId = QString::fromLatin1(QUrl::toPercentEncoding(site.id));
    HttpClient* client = services_.connectionClient(connection.tenantId);
    const QString host = hostOf(connection);
    HttpResponse answer = co_await client->send(getRequest(host, kLibraryPath + siteId));
    // Only a 404 leads to the older path. Another failure, such as 500, keeps its answer and is
    // raised by the status check further down.
    if (answer.status == 404)
        answer = co_await client->send(getRequest(host, kOlderLibraryPath + siteId));
    // Still 404 at this point means that both paths were refused, which gets a message naming the
    // site.
    if (answer.status == 404)
        throw HttpStatusError(
            answer, QStringLiteral("The service lists no libraries of site %1").arg(site.id));
    if (answer.status != 200)
        throw HttpStatusError(
            answer, QStringLiteral("Error while loading libraries %1").arg(answer.status));
    std::vector<SharePointDocLibrary> libraries;
    for (const json& row : arrayOf(answer.body, "library list")) {
        if (!row.is_array()) throw std::runtime_error("A library row is not a list");
        // A position past the end of a short row reads as "null", the same text a JSON null gives,
        // so short rows do not raise.
        const auto element = [&row](std::size_t i) {
            return i < row.size() ? textOf(row[i]) : QStringLiteral("null");
        };
        // The entry with the id "_ALL_" is left out for all callers. A row whose id is null stays
        // in this list under the id "null" and is dropped later by librarySelectionItems.
        if (element(14) == QLatin1String("_ALL_")) continue;
        SharePointDocLibrary library;
        library.id = element(14);
        library.name = element(1);
        // Elements 12 and 13, say "Mandant" and "Nord", become "Mandant - Nord".
        library.description = element(12) + QStringLiteral(" - ") + element(13);
        library.isGlobalLibrary = false;
        libraries.push_back(std::move(library));
    }
    co_return libraries;
}

// Static and independent of services_, so it can run for a host that has no connection yet. The
// client lives in the coroutine frame and so outlasts the awaited request. Any 2xx status is
// accepted, unlike the exact 200 the other calls want.
QCoro::Task<BaseAuthConfig> DorvikApi::getConfig(QString host, bool password) {
    HttpClient client;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://") + host + QStringLiteral("/dorvik/api/config"));
    const HttpResponse answer = co_await client.send(std::move(request));
    if (answer.status < 200 || answer.status > 299) throw HttpStatusError(answer);
    auto parsed = parseJson(answer.body.toStdString());
    // The order of the tests matters: the object check must precede the indexing. Indexing a
    // missing "scope" on this non-const object inserts null, which is no array, so an absent scope
    // and a wrong one end in the same throw.
    if (!parsed || !parsed->is_object() || !parsed->contains("clientId") ||
        !(*parsed)["scope"].is_array())
        throw std::runtime_error("The service's configuration lacks \"clientId\" or \"scope\"");
    QStringList scopes;
    for (const json& scope : (*parsed)["scope"]) scopes.append(textOf(scope));
    co_return AuthConfigs::dorvikWithConfig(textOf((*parsed)["clientId"]), scopes, host, password);
}

// Reverses what librarySelectionItems stored: id1 is the library and id2 the site. No request is
// made, so the library's name stays unset.
DocumentLibraryInfo DorvikApi::configBySelection(const LibrarySelectionItem& item) {
    DocumentLibraryInfo info;
    info.lib.id = item.id1;
    info.site.id = item.id2;
    info.site.description = QString();
    info.tenantId = item.tenantId;
    return info;
}

QCoro::Task<DocumentLibraryInfo> DorvikApi::getConfigBySelection(const LibrarySelectionItem& item) {
    co_return configBySelection(item);
}

// A plain function, not a coroutine: the call copies the id into the by-value parameter of
// librarySelectionItems, which keeps it across suspensions.
QCoro::Task<std::vector<LibrarySelectionItem>> DorvikApi::getLibrarySelectionItems(
    const QString& tenantId) {
    return librarySelectionItems(tenantId);
}

// An unknown tenant id, or a failure at a single site, ends the whole listing with an exception;
// no partial list is returned.
QCoro::Task<std::vector<LibrarySelectionItem>> DorvikApi::librarySelectionItems(QString tenantId) {
    const TenantInfo connection = services_.tenantById(tenantId);
    const std::vector<SharePointSite> sites = co_await getSites(connection);
    std::vector<LibrarySelectionItem> items;
    for (const SharePointSite& site : sites) {
        const auto libraries = co_await getDocumentLibraries(site, connection);
        for (const SharePointDocLibrary& library : libraries) {
            if (library.id == QLatin1String("null") || library.isGlobalLibrary != false) continue;
            LibrarySelectionItem item;
            // The id is kept as the caller wrote it, not in the spelling stored in the connection.
            item.tenantId = tenantId;
            item.id1 = library.id;
            item.id2 = site.id;
            item.title = library.name;
            item.info = site.displayName;
            items.push_back(std::move(item));
        }
    }
    // Orders by lower-cased "site library", so "beta Gamma" comes before "Zeta alpha". Entries
    // with equal keys keep the order in which the service listed them.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return (a.info.value_or(QString()) + QLatin1Char(' ') + a.title).toLower() <
               (b.info.value_or(QString()) + QLatin1Char(' ') + b.title).toLower();
    });
    co_return items;
}

QCoro::Task<bool> DorvikApi::isDorvikAdmin(TenantInfo tenant) {
    HttpClient* client = services_.connectionClient(tenant.tenantId);
    HttpRequest request;
    request.url =
        QUrl(QStringLiteral("https://") + hostOf(tenant) + QStringLiteral("/dorvik/GetAdminCheck"));
    const HttpResponse answer = co_await client->send(std::move(request));
    // A refusal such as 403 counts as "not an administrator", but a 200 whose body is no object
    // raises.
    if (answer.status != 200) co_return false;
    auto parsed = parseJson(answer.body.toStdString());
    if (!parsed || !parsed->is_object()) throw std::runtime_error("The admin check is no object");
    const auto flag = parsed->find("globalDorvikAdmin");
    // The type test comes before get, which would throw on a non-boolean; the text "true"
    // therefore counts as false.
    co_return flag != parsed->end() && flag->is_boolean() && flag->get<bool>();
}

// Hands the reference to a by-value parameter, so the running check owns its copy of the
// connection.
QCoro::Task<bool> DorvikApi::userIsAdmin(const TenantInfo& tenant) {
    return isDorvikAdmin(tenant);
}

QCoro::Task<OwnerMap> DorvikApi::userIsOwner() {
    // The libraries of the kind, grouped by connection in order of first sight.
    std::vector<DocumentLibraryInfo> kept;
    // tenantById throws for a library whose connection is unknown. Catching inside the loop drops
    // that library alone and keeps the rest.
    for (const DocumentLibraryInfo& library : services_.myLibraries()) {
        try {
            if (services_.tenantById(library.tenantIdText()).keyText() == QLatin1String("dorvik"))
                kept.push_back(library);
        } catch (const std::exception&) {
        }
    }
    const auto groups = libraryIdsByTenant(kept);
    OwnerMap owners;
    for (const auto& group : groups) {
        const QString& tenantId = group.first;
        const QStringList& ids = group.second;
        // The try block sits inside the loop, so an exception from one connection is logged and
        // the next connection is still asked.
        try {
            const TenantInfo connection = services_.tenantById(tenantId);
            json body = json::array();
            // Ids go out as JSON strings in one array for the connection, for example ["5","L2"].
            for (const QString& id : ids) body.push_back(id.toStdString());
            HttpRequest request;
            request.method = "POST";
            request.url = QUrl(QStringLiteral("https://") + hostOf(connection) +
                               QStringLiteral("/dorvik/GetDorvikPermissions"));
            request.body = QByteArray::fromStdString(body.dump());
            request.setHeader("Content-Type", "application/json");
            const HttpResponse answer =
                co_await services_.connectionClient(tenantId)->send(std::move(request));
            // Another status moves on to the next connection without a log line.
            if (answer.status != 200) continue;
            for (const json& entry : arrayOf(answer.body, "owner list")) {
                if (!entry.is_object() || !entry.contains("driveId") ||
                    !entry["isOwner"].is_boolean())
                    throw std::runtime_error("An owner entry lacks its library or flag");
                // A numeric driveId 5 turns into "5" and so matches the text ids of the libraries.
                // If an id is answered twice, the later flag replaces the earlier one.
                mergeOwners(owners, {{textOf(entry["driveId"]), entry["isOwner"].get<bool>()}});
            }
        } catch (const std::exception& error) {
            logger().d(QStringLiteral("Exception while loading permissions: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
    }
    co_return owners;
}

}  // namespace corvanta
