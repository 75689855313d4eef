#pragma once

#include <QMap>
#include <functional>
#include <optional>

#include "features/document_library/utils/connector_checks.h"
#include "features/document_library/utils/i_connector_api.h"

namespace corvanta {

class HttpClient;

// What the connector APIs of DRACOON and the personal drives read of the rest of the program,
// asked at every call.
struct ConnectorApiServices {
    // The connection's authorised client: it sends the stored token and renews an expired one.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    // The registered libraries (`myLibraries`) and the connection of each (exact tenant id).
    std::function<std::vector<DocumentLibraryInfo>()> libraries;
    std::function<std::optional<TenantInfo>(const QString& tenantId)> connection;
    // The backend's administrator and owner queries of a connection.
    std::function<QCoro::Task<bool>(QString tenantId)> checkTenantAdmin;
    std::function<QCoro::Task<std::vector<std::pair<QString, bool>>>(QStringList driveIds,
                                                                     QString tenantId)>
        checkDrivesOwner;
};

// A DRACOON connection offers its rooms as sites, each with one library: the connection's host
// followed by the room's node number.
class DracoonApi : public IConnectorApi, public IConnectorAdminCheck, public IConnectorOwnerCheck {
public:
    explicit DracoonApi(ConnectorApiServices services);
    ~DracoonApi() override;

    QString key() const override { return QStringLiteral("DRACOON"); }
    // Every room, page after page; throws "Error while loading sites <status>" on a refusal.
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

    QCoro::Task<bool> userIsAdmin(const TenantInfo& tenant) override;
    QCoro::Task<OwnerMap> userIsOwner() override;

private:
    QCoro::Task<std::vector<SharePointSite>> sites(TenantInfo tenant);

    ConnectorApiServices services_;
};

// The personal drives (OneDrive, Google Drive): one library each from the sign-in, owned by the
// user. No listing of their own.
class PersonalApi : public IConnectorApi, public IConnectorOwnerCheck {
public:
    explicit PersonalApi(ConnectorApiServices services) : services_(std::move(services)) {}

    // The kind serves several keys: asking for one is an error.
    QString key() const override;
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

    QCoro::Task<OwnerMap> userIsOwner() override;

private:
    ConnectorApiServices services_;
};

}  // namespace corvanta
