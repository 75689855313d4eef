#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

#include "features/document_library/utils/connector_checks.h"
#include "features/document_library/utils/general_connector_api.h"
#include "features/document_library/utils/i_connector_api.h"
#include "models/share_point_tenant.h"

namespace corvanta {

class HttpClient;
struct HttpResponse;

// What the Microsoft Graph connector API is handed at start-up.
struct SharePointApiServices {
    // The connection's authorised client (token, one refresh, time-out, busy-service waits);
    // throws for an unknown connection.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    // A client with a time-out and no token of its own, for the Resource Manager.
    std::function<HttpClient*()> plainClient;
    QUrl graphRoot;
    QUrl resourceManagerRoot;
    GeneralConnecorApi::RegistryState registry;
    // The backend's owner flags of these libraries of the connection; empty on failure.
    std::function<QCoro::Task<OwnerMap>(QStringList libraryIds, QString tenantId)> drivesOwner;
};

// Sites and document libraries (drives) of a Microsoft connection, its library choices, the
// tenants its user is a guest in, and its administrator and owner checks. Every Graph listing
// follows the service's next-page links on the Graph origin.
class SharePointApi : public IConnectorApi,
                      public IConnectorAdminCheck,
                      public IConnectorOwnerCheck,
                      public ILibrarySelectionSource {
public:
    // The role template of the tenant's Global Administrator.
    static constexpr const char* kGlobalAdminRole = "62e90394-69f5-4237-9190-012177145e10";

    explicit SharePointApi(SharePointApiServices services);

    QString key() const override { return QStringLiteral("SP"); }
    // Throws "Error while loading sites …" for a status other than 200 or an error answer.
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDrivesBySiteId(QString siteId,
                                                                     TenantInfo tenant);
    QCoro::Task<SharePointSite> getSiteById(QString siteId, TenantInfo tenant);
    QCoro::Task<std::vector<LibrarySelectionItem>> getLibrarySelectionItems(
        const QString& tenantId) override;
    QCoro::Task<DocumentLibraryInfo> getConfigBySelection(
        const LibrarySelectionItem& item) override;
    // The library a deep link names, read through the primary connection. Ids that are not
    // plain Graph ids are refused before anything is sent.
    QCoro::Task<DocumentLibraryInfo> loadDocumentLibraryInfo(QString driveId, QString siteId);
    QCoro::Task<std::vector<SharePointTenant>> getGuestAccounts(TenantInfo tenant,
                                                                QString managementToken);

    QCoro::Task<bool> userIsAdmin(const TenantInfo& connection) override;
    QCoro::Task<OwnerMap> userIsOwner() override;

    // A Graph site or drive id: letters, digits and . , - _ ! only, and no "..".
    static bool isPlainId(const QString& id);

private:
    // Every page of a Graph collection; throws on a status other than 200 when `strict`.
    QCoro::Task<std::vector<json>> collect(QString tenantId, QString path, QString failure);
    QCoro::Task<HttpResponse> graphGet(const QString& tenantId, const QUrl& url);
    QUrl graphUrl(const QString& pathAndQuery) const;

    SharePointApiServices services_;
};

}  // namespace corvanta
