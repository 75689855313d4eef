/*
 * Asks three web services over HTTP which sites a connection can reach and presents each site as
 * one document library. A site listing runs as a coroutine: it picks a client, awaits the answer,
 * checks the status before parsing the body, and then builds the sites. An exception on that path
 * is logged and rethrown, so a caller gets a full list or a failure, not a partial list. The
 * library calls send no request and work from the site they are given. Confluence and Zoho go
 * through the connection's authorised client, while Budibase uses the plain client and puts the
 * stored key in a header itself.
 */
#include "features/document_library/utils/web_source_apis.h"

#include <QDebug>
#include <QRegularExpression>
#include <stdexcept>

#include "features/document_library/utils/connector_answers.h"
#include "utils/auth/client/http_client.h"
#include "utils/connector_settings.h"

namespace corvanta {

namespace {

// Runs a listing: a raised error is written to the console ("An error occurred: ") before it
// passes on; failures already written pass on as they are.
class SourceListingFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes both texts to the console but throws with `line` alone, so the service's error body does
// not end up in the exception text that callers see.
[[noreturn]] void failSourceListing(const QString& line,
                                    const std::optional<QString>& detail = {}) {
    qDebug().noquote() << line;
    if (detail) qDebug().noquote() << *detail;
    throw SourceListingFailure(line.toStdString());
}

// Call this from inside a catch handler: the bare `throw` rethrows the exception in flight with
// its real type, and with none in flight it would end the program.
[[noreturn]] void reportSourceError(const std::exception& e) {
    // The pointer cast gives null for other types. A match was already written by
    // failSourceListing, so it passes on without a second message.
    if (dynamic_cast<const SourceListingFailure*>(&e)) throw;
    qDebug().noquote() << QStringLiteral("An error occurred: ") + QString::fromUtf8(e.what());
    throw;
}

const HttpHeaders kAcceptJson{{"Accept", "application/json"}};

// Every application of the installation, asked with its API key.
HttpRequest applicationSearch(const QString& host, const QString& apiKey) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://") + host +
                       QStringLiteral("/api/public/v1/applications/search"));
    request.setHeader("x-budibase-api-key", apiKey.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.body = R"({"name":""})";
    return request;
}

QString sourceErrorBody(const HttpResponse& answer) {
    return QStringLiteral("Error body: ") + QString::fromUtf8(answer.body);
}

}  // namespace

// ---- Confluence ----

ConfluenceApi::ConfluenceApi(WebSourceServices services, QUrl apiRoot)
    : services_(std::move(services)), apiRoot_(serviceRoot(apiRoot.toString())) {}

QCoro::Task<std::vector<SharePointSite>> ConfluenceApi::getSites(const TenantInfo& tenant) {
    const QString tenantId = tenant.tenantId;
    std::vector<SharePointSite> sites;
    try {
        // Fetched inside the try block, so the exception for an unknown connection is logged like
        // the other failures.
        HttpClient* client = services_.connectionClient(tenantId);
        const HttpResponse answer = co_await client->get(
            QUrl(apiRoot_.toString() + QStringLiteral("oauth/token/accessible-resources")),
            kAcceptJson);
        if (answer.status != 200)
            failSourceListing(QStringLiteral("Failed to load confluence sites. Status code: ") +
                              QString::number(answer.status));
        const json body = jsonAnswer(answer, "Atlassian");
        // An empty array is a valid answer and lists no sites; an object or a plain value is a
        // failure.
        if (!body.is_array()) throw std::runtime_error("Atlassian answered no list of sites");
        for (const json& entry : body) {
            // A missing member fails the whole listing, even when earlier entries were good.
            sites.push_back(SharePointSite{memberText(entry, "id"), memberText(entry, "url"),
                                           memberText(entry, "name"), QString(), nullptr});
        }
    } catch (const std::exception& e) {
        reportSourceError(e);
    }
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> ConfluenceApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo&) {
    co_return std::vector<SharePointDocLibrary>{libraryOfSite(site, site.displayName)};
}

// ---- Zoho CRM ----

ZohoApi::ZohoApi(WebSourceServices services, QUrl apiBaseUrl)
    : services_(std::move(services)), apiBaseUrl_(serviceRoot(apiBaseUrl.toString())) {}

QCoro::Task<std::vector<SharePointSite>> ZohoApi::getSites(const TenantInfo& tenant) {
    const QString tenantId = tenant.tenantId;
    std::vector<SharePointSite> sites;
    try {
        HttpClient* client = services_.connectionClient(tenantId);
        const HttpResponse answer = co_await client->get(
            QUrl(apiBaseUrl_.toString() + QStringLiteral("crm/v2/org")), kAcceptJson);
        if (answer.status != 200)
            failSourceListing(QStringLiteral("Failed to load zoho sites. Status code: ") +
                                  QString::number(answer.status),
                              sourceErrorBody(answer));
        const json body = jsonAnswer(answer, "Zoho CRM");
        // The end iterator stands for "not found" both for a body that is no object and for a
        // missing member, so one test below covers both.
        const auto org = body.is_object() ? body.find("org") : body.end();
        // The order matters: the iterator may be dereferenced only after the end check, and
        // front() needs a non-empty array.
        if (org == body.end() || !org->is_array() || org->empty())
            throw std::runtime_error("Zoho CRM answered no organisation");
        const json& first = org->front();
        // With organisations 7001 and 7002 in the answer, 7001 becomes the site. It has no web
        // address, so that field stays empty.
        SharePointSite site{memberText(first, "id"), QString(), memberText(first, "company_name"),
                            QString(), nullptr};
        sites.push_back(std::move(site));
    } catch (const std::exception& e) {
        reportSourceError(e);
    }
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> ZohoApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo&) {
    co_return std::vector<SharePointDocLibrary>{libraryOfSite(site, QStringLiteral("CRM"))};
}

// ---- Budibase ----

std::optional<QString> budibaseHost(const QString& typed) {
    QString text = typed.trimmed();
    for (const QString& scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            text = text.mid(scheme.size());
            break;
        }
    }
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    // A host name or address with an optional port, nothing more.
    static const QRegularExpression host(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*)(:[0-9]{1,5})?$"));
    // The pattern is anchored at both ends, so text with a path or user part is refused as a
    // whole, not cut down to its host.
    if (text.isEmpty() || !host.match(text).hasMatch()) return std::nullopt;
    return text;
}

BudibaseApi::BudibaseApi(WebSourceServices services) : services_(std::move(services)) {}

QCoro::Task<std::vector<SharePointSite>> BudibaseApi::getSites(const TenantInfo& tenant) {
    // A coroutine does not keep a reference parameter alive while it is suspended, so code after a
    // co_await must read this copy, not `tenant`.
    const TenantInfo connection = tenant;
    std::vector<SharePointSite> sites;
    try {
        const auto host = budibaseHost(connection.login);
        if (!host) throw std::runtime_error("The connection names no Budibase host");
        // An empty result means no key is stored; the listing then fails before a request is sent.
        const auto key = co_await services_.password(connection.tenantId);
        if (!key) throw std::runtime_error("The connection has no stored API key");
        const HttpResponse answer =
            co_await services_.plainClient()->send(applicationSearch(*host, *key));
        if (answer.status != 200)
            failSourceListing(QStringLiteral("Failed to load budibase sites. Status code: ") +
                                  QString::number(answer.status),
                              sourceErrorBody(answer));
        const json body = jsonAnswer(answer, "Budibase");
        const auto data = body.is_object() ? body.find("data") : body.end();
        if (data == body.end() || !data->is_array())
            throw std::runtime_error("Budibase answered no list of applications");
        for (const json& app : *data) {
            // value() throws on anything but an object, hence the check before it. A missing
            // status reads as null, which differs from "published", so that entry is skipped
            // without an error.
            if (!app.is_object() || app.value("status", json()) != json("published")) continue;
            sites.push_back(SharePointSite{memberText(app, "_id"), QString(),
                                           memberText(app, "name"), QString(), nullptr});
        }
    } catch (const std::exception& e) {
        reportSourceError(e);
    }
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> BudibaseApi::getDocumentLibraries(
    const SharePointSite& site, const TenantInfo&) {
    co_return std::vector<SharePointDocLibrary>{
        libraryOfSite(site, QStringLiteral("Budibase App"))};
}

}  // namespace corvanta
