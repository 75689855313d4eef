/*
 * Reads sites, drives, roles and guest tenants over HTTP and turns the JSON into the program's
 * models. Listings run through collect, which walks the pages with the connection's own client and
 * returns raw entries for the callers to convert; single objects go through graphGet directly. The
 * guest tenants come from the Resource Manager with a separate client and token. Failures surface
 * as exceptions from the awaited task, so an empty list is not a sign of an error. Ids put into a
 * path must pass isPlainId first, and the owner check sends its questions through a callback
 * instead of Graph.
 */
#include "features/document_library/utils/share_point_api.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <stdexcept>

#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/connector_settings.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

constexpr const char* kGraphSiteSelect = "$select=webUrl,displayName,id,description";
constexpr const char* kGraphDriveSelect = "$select=webUrl,name,id,description";

// Parsing with exceptions turned off yields a discarded value for broken JSON, so bad text and a
// bare array or string end in the same error. The end pointer comes from the size, not from a
// terminator.
json graphAnswerObject(const HttpResponse& answer) {
    json body = json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(),
                            nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw std::runtime_error("Microsoft Graph answered something that is not a JSON object");
    return body;
}

// The text ends in a space for the detail to follow, as in "Error while loading sites 403". With
// an empty detail it is the prefix that collect completes.
QString graphSitesFailure(const QString& detail) {
    return QStringLiteral("Error while loading sites ") + detail;
}

}  // namespace

// graphUrl appends "v1.0/" straight to the root's text, so both roots are brought into one form
// here, once, before a request is built from them.
SharePointApi::SharePointApi(SharePointApiServices services) : services_(std::move(services)) {
    services_.graphRoot = serviceRoot(services_.graphRoot.toString());
    services_.resourceManagerRoot = serviceRoot(services_.resourceManagerRoot.toString());
}

// Ids are put into request paths without encoding, so characters that would end a path segment,
// such as a slash, "?", "#" or "%", must not match. Dots are needed, since a site id can hold a
// host name, and so ".." takes a second check: "a..b" matches the pattern and is still refused. An
// empty id fails because the pattern wants at least one character.
bool SharePointApi::isPlainId(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.,!_-]+$"));
    return plain.match(id).hasMatch() && !id.contains(QStringLiteral(".."));
}

QUrl SharePointApi::graphUrl(const QString& pathAndQuery) const {
    return QUrl(services_.graphRoot.toString() + QStringLiteral("v1.0/") + pathAndQuery);
}

// The url is held by reference while the request runs, so the caller must keep it alive until the
// answer. The callers here await the call directly, which does that. The tenant id is read only
// before the first suspension.
QCoro::Task<HttpResponse> SharePointApi::graphGet(const QString& tenantId, const QUrl& url) {
    HttpClient* client = services_.connectionClient(tenantId);
    // Brace-built headers stay outside the awaited expression (GCC cannot build them there).
    const HttpHeaders headers{{"Content-Type", "application/json"}};
    co_return co_await client->get(url, headers);
}

// Asks page after page until no further link is given. The first bad page throws and drops what
// was gathered, so a caller gets the whole listing or an error. The failure text is a prefix that
// receives the status or the error object.
QCoro::Task<std::vector<json>> SharePointApi::collect(QString tenantId, QString path,
                                                      QString failure) {
    PageLinkGuard guard(services_.graphRoot);
    QUrl url = graphUrl(path);
    // Holds the address of the page being read as text, so the next link can be compared with it.
    QString followed = url.toString();
    QSet<QString> seen;
    std::vector<json> entries;
    for (;;) {
        const HttpResponse answer = co_await graphGet(tenantId, url);
        if (answer.status != 200)
            throw std::runtime_error((failure + QString::number(answer.status)).toStdString());
        const json body = graphAnswerObject(answer);
        // An error object counts as a failure even under status 200.
        if (body.contains("error"))
            throw std::runtime_error(
                (failure + QString::fromStdString(body["error"].dump())).toStdString());
        // An empty array is a valid empty page, while a missing "value" is not and must not pass
        // for zero entries.
        const auto value = body.find("value");
        if (value == body.end() || !value->is_array())
            throw std::runtime_error("Microsoft Graph answered a collection without \"value\"");
        // Tells whether this page brought anything new. If page one holds a and b and page two
        // holds b and c, the result is a, b, c. A page with only b, or with nothing, leaves this
        // false, and the guard is told so.
        bool addedNew = false;
        for (const json& entry : *value) {
            const auto id = entry.is_object() ? entry.find("id") : entry.end();
            // An entry without a text id cannot be recognised as a repeat, so it is kept and
            // counts as new.
            if (entry.is_object() && id != entry.end() && id->is_string()) {
                const QString key = QString::fromStdString(id->get<std::string>());
                if (seen.contains(key)) continue;
                seen.insert(key);
            }
            addedNew = true;
            entries.push_back(entry);
        }
        std::optional<QString> given;
        const auto link = body.find("@odata.nextLink");
        if (link != body.end() && link->is_string())
            given = QString::fromStdString(link->get<std::string>());
        const auto next = PageLinkGuard::next(followed, given, addedNew);
        if (!next) break;
        // The link comes out of an answer, and the next request carries the connection's
        // authorisation, so it passes through the guard before it is requested.
        url = guard.follow(*next);
        followed = *next;
    }
    co_return entries;
}

QCoro::Task<std::vector<SharePointSite>> SharePointApi::getSites(const TenantInfo& tenant) {
    const QString tenantId = tenant.tenantId;
    const auto entries = co_await collect(
        tenantId, QStringLiteral("sites?search=*&") + QLatin1String(kGraphSiteSelect),
        graphSitesFailure({}));
    std::vector<SharePointSite> sites;
    sites.reserve(entries.size());
    for (const json& entry : entries) sites.push_back(SharePointSite::fromJson(entry));
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> SharePointApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo& tenant) {
    // Copies, because both arguments are references and the name is read again after the first
    // suspension.
    const QString siteId = site.id;
    const QString name = site.displayName;
    const TenantInfo connection = tenant;
    auto libraries = co_await getDrivesBySiteId(siteId, connection);
    for (const SharePointDocLibrary& library : libraries)
        logger().d(name + QLatin1Char(' ') + library.name + QStringLiteral(" - ") + library.id);
    co_return libraries;
}

QCoro::Task<std::vector<SharePointDocLibrary>> SharePointApi::getDrivesBySiteId(QString siteId,
                                                                                TenantInfo tenant) {
    // Thrown inside the coroutine, so the refusal reaches whoever awaits the task, like the other
    // errors.
    if (!isPlainId(siteId)) throw std::invalid_argument("Not a site id: " + siteId.toStdString());
    const auto entries =
        co_await collect(tenant.tenantId,
                         QStringLiteral("sites/") + siteId + QStringLiteral("/drives?") +
                             QLatin1String(kGraphDriveSelect),
                         QStringLiteral("Error while loading libraries "));
    std::vector<SharePointDocLibrary> libraries;
    libraries.reserve(entries.size());
    for (const json& entry : entries) libraries.push_back(SharePointDocLibrary::fromJson(entry));
    co_return libraries;
}

// A single object has no pages, so this makes the status and error checks itself instead of using
// collect.
QCoro::Task<SharePointSite> SharePointApi::getSiteById(QString siteId, TenantInfo tenant) {
    if (!isPlainId(siteId)) throw std::invalid_argument("Not a site id: " + siteId.toStdString());
    const HttpResponse answer = co_await graphGet(
        tenant.tenantId, graphUrl(QStringLiteral("sites/") + siteId + QLatin1Char('?') +
                                  QLatin1String(kGraphSiteSelect)));
    if (answer.status != 200)
        throw std::runtime_error(graphSitesFailure(QString::number(answer.status)).toStdString());
    const json body = graphAnswerObject(answer);
    if (body.contains("error"))
        throw std::runtime_error(
            graphSitesFailure(QString::fromStdString(body["error"].dump())).toStdString());
    co_return SharePointSite::fromJson(body);
}

QCoro::Task<std::vector<LibrarySelectionItem>> SharePointApi::getLibrarySelectionItems(
    const QString& tenantId) {
    const QString id = tenantId;
    const TenantInfo connection = services_.registry().getTenantById(id);
    std::vector<LibrarySelectionItem> items;
    const auto sites = co_await getSites(connection);
    // Items carry the tenant id as the caller spelt it, not the connection's own spelling. The
    // second id stays empty, since a site id is enough for getConfigBySelection to find the
    // library.
    for (const SharePointSite& site : sites)
        items.push_back({id, site.id, QString(), site.displayName, site.description});
    co_return items;
}

QCoro::Task<DocumentLibraryInfo> SharePointApi::getConfigBySelection(
    const LibrarySelectionItem& item) {
    // A copy, because the item is a reference and is still needed after the requests.
    const LibrarySelectionItem choice = item;
    const TenantInfo connection = services_.registry().getTenantById(choice.tenantId);
    SharePointSite site = co_await getSiteById(choice.id1, connection);
    auto drives = co_await getDrivesBySiteId(choice.id1, connection);
    // The first drive listed stands for the site, so a site without drives has to fail before
    // front() is read.
    if (drives.empty()) throw std::runtime_error("The site has no document library");
    co_return DocumentLibraryInfo{drives.front(), std::move(site), choice.tenantId};
}

QCoro::Task<DocumentLibraryInfo> SharePointApi::loadDocumentLibraryInfo(QString driveId,
                                                                        QString siteId) {
    if (!isPlainId(siteId) || !isPlainId(driveId))
        throw std::invalid_argument("The link names no valid site and library");
    // A link carries no tenant, so the primary connection is used and its id goes into the result.
    const auto primary = services_.registry().getPrimaryTenant();
    if (!primary) throw std::runtime_error("No cloud connection");
    const TenantInfo connection = *primary;
    const HttpResponse siteAnswer = co_await graphGet(
        connection.tenantId, graphUrl(QStringLiteral("sites/") + siteId + QLatin1Char('?') +
                                      QLatin1String(kGraphSiteSelect)));
    const HttpResponse driveAnswer = co_await graphGet(
        connection.tenantId, graphUrl(QStringLiteral("drives/") + driveId + QLatin1Char('?') +
                                      QLatin1String(kGraphDriveSelect)));
    co_return DocumentLibraryInfo{SharePointDocLibrary::fromJson(graphAnswerObject(driveAnswer)),
                                  SharePointSite::fromJson(graphAnswerObject(siteAnswer)),
                                  connection.tenantId};
}

QCoro::Task<std::vector<SharePointTenant>> SharePointApi::getGuestAccounts(
    TenantInfo tenant, QString managementToken) {
    // The Resource Manager takes its own token, so the header is set here on a client that adds
    // none.
    HttpClient* client = services_.plainClient();
    const QUrl url(services_.resourceManagerRoot.toString() +
                   QStringLiteral("tenants?api-version=2020-01-01"));
    const HttpHeaders authorization{{"Authorization", "Bearer " + managementToken.toUtf8()}};
    const HttpResponse answer = co_await client->get(url, authorization);
    const json body = graphAnswerObject(answer);
    const auto value = body.find("value");
    if (value == body.end() || !value->is_array())
        throw std::runtime_error("The Resource Manager answered no list of tenants");
    std::vector<SharePointTenant> tenants;
    for (const json& entry : *value) {
        // An entry without its id, name or domain fails the list: a shortened list would pass
        // for the whole one.
        SharePointTenant guest;
        try {
            guest = SharePointTenant::fromJson(entry);
        } catch (const std::exception& error) {
            // The number counts from one: after two good entries the failing one is reported as
            // tenant 3.
            throw std::runtime_error("The Resource Manager listed tenant " +
                                     std::to_string(tenants.size() + 1) +
                                     " without a required text: " + error.what());
        }
        // Overwrites whatever login the entry carried with that of the asking connection.
        guest.upn = tenant.login;
        tenants.push_back(std::move(guest));
    }
    co_return tenants;
}

// All pages are gathered before the search, so a role on a later page is found too.
QCoro::Task<bool> SharePointApi::userIsAdmin(const TenantInfo& connection) {
    const QString tenantId = connection.tenantId;
    const auto roles =
        co_await collect(tenantId, QStringLiteral("me/memberOf?$select=displayName,roleTemplateId"),
                         QStringLiteral("Error while loading roles "));
    for (const json& role : roles) {
        // Comparing JSON values lets a null, missing or non-text role template simply differ
        // instead of throwing.
        if (role.is_object() && role.value("roleTemplateId", json()) == json(kGlobalAdminRole))
            co_return true;
    }
    co_return false;
}

QCoro::Task<OwnerMap> SharePointApi::userIsOwner() {
    const DocumentLibrariesState& state = services_.registry();
    std::vector<DocumentLibraryInfo> libraries;
    for (const DocumentLibraryInfo& library : state.cloudLibraries()) {
        // A library whose connection is gone or of another kind is left out and gets no entry in
        // the result.
        const auto connection = state.tryTenantOf(library);
        if (connection && connection->keyText() == QLatin1String(ConnectionKey::sharePoint))
            libraries.push_back(library);
    }
    const auto groups = libraryIdsByTenant(libraries);
    // All groups are asked side by side; each answer is copied in as it arrives.
    auto owners = std::make_shared<OwnerMap>();
    // Everything the coroutine needs arrives as a parameter by value and so lives in its own
    // frame; captures would live only as long as the lambda.
    auto one = [](std::function<QCoro::Task<OwnerMap>(QStringList, QString)> ask, QStringList ids,
                  QString tenantId, std::shared_ptr<OwnerMap> into) -> QCoro::Task<void> {
        mergeOwners(*into, co_await ask(std::move(ids), std::move(tenantId)));
    };
    std::vector<QCoro::Task<void>> running;
    // Without a callback no question is sent and the result is empty.
    if (services_.drivesOwner) {
        for (const auto& [tenantId, ids] : groups)
            running.push_back(one(services_.drivesOwner, ids, tenantId, owners));
    }
    // QCoro tasks start running when they are created, so awaiting them in turn collects the
    // results without making the requests wait for one another.
    for (auto& task : running) co_await std::move(task);
    co_return *owners;
}

}  // namespace corvanta
