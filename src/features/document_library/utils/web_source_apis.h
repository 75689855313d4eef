#pragma once

// The connector APIs of the data sources whose every site is one library: Confluence, Zoho CRM
// and Budibase. Their listings write what went wrong to the debug console and then fail, so a
// library refresh keeps the connection's libraries when the service cannot be reached.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "features/document_library/utils/i_connector_api.h"

namespace corvanta {

class HttpClient;

struct WebSourceServices {
    // The connection's authorised client (token, one refresh, time-out); throws for an unknown
    // connection.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    // A client with a time-out that sends no credential of its own.
    std::function<HttpClient*()> plainClient;
    // The stored password (for Budibase: the API key) of a connection.
    std::function<QCoro::Task<std::optional<QString>>(QString tenantId)> password;
};

// One site per Atlassian site the user may reach.
class ConfluenceApi : public IConnectorApi {
public:
    ConfluenceApi(WebSourceServices services, QUrl apiRoot);
    QString key() const override { return QStringLiteral("confluence"); }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

private:
    WebSourceServices services_;
    QUrl apiRoot_;
};

// The connection's Zoho CRM organisation as its one site.
class ZohoApi : public IConnectorApi {
public:
    ZohoApi(WebSourceServices services, QUrl apiBaseUrl);
    QString key() const override { return QStringLiteral("zoho"); }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;
    const QUrl& apiBaseUrl() const { return apiBaseUrl_; }

private:
    WebSourceServices services_;
    QUrl apiBaseUrl_;
};

// The published Budibase applications of the installation the connection names.
class BudibaseApi : public IConnectorApi {
public:
    explicit BudibaseApi(WebSourceServices services);
    QString key() const override { return QStringLiteral("budibase"); }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

private:
    WebSourceServices services_;
};

// The host of a Budibase installation as the user typed it: a typed "http(s)://" and trailing
// slashes are dropped; blanks, paths, queries, user parts and bad host names give none.
std::optional<QString> budibaseHost(const QString& typed);

}  // namespace corvanta
