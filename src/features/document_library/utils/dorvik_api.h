#pragma once

#include <QMap>
#include <functional>

#include "features/document_library/utils/connector_checks.h"
#include "features/document_library/utils/i_connector_api.h"
#include "models/library_selection_item.h"
#include "utils/auth/base_auth_config.h"

namespace corvanta {

class HttpClient;

// What the individual-storage connector API reads of the rest of the program.
struct DorvikApiServices {
    // The connection's authorised client (its token or Basic credentials, time-out, one
    // refresh); throws for a connection without one.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    // The connection of a tenant id; throws when none has it.
    std::function<TenantInfo(const QString& tenantId)> tenantById;
    // The registered libraries.
    std::function<std::vector<DocumentLibraryInfo>()> myLibraries;
};

// The individual-storage service's sites, libraries, sign-in configuration, library choices and
// the administrator and owner checks. Every call of a connection goes through its authorised
// client.
class DorvikApi : public IConnectorApi,
                  public IConnectorAdminCheck,
                  public IConnectorOwnerCheck,
                  public ILibrarySelectionSource {
public:
    explicit DorvikApi(DorvikApiServices services);

    QString key() const override { return QStringLiteral("dorvik"); }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    // Tries the first library path, and the older one when the service does not know the first;
    // the choice belongs to the call. Fails clearly when neither is known.
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

    // The sign-in configuration the service at `host` announces (no credentials sent).
    static QCoro::Task<BaseAuthConfig> getConfig(QString host, bool password);
    static DocumentLibraryInfo configBySelection(const LibrarySelectionItem& item);
    QCoro::Task<DocumentLibraryInfo> getConfigBySelection(
        const LibrarySelectionItem& item) override;
    QCoro::Task<std::vector<LibrarySelectionItem>> getLibrarySelectionItems(
        const QString& tenantId) override;
    // False for every answer but 200 with "globalDorvikAdmin" true; request failures raise.
    QCoro::Task<bool> isDorvikAdmin(TenantInfo tenant);
    QCoro::Task<bool> userIsAdmin(const TenantInfo& tenant) override;
    // Library id to owner flag, for every registered library of the kind; a failing connection
    // adds nothing.
    QCoro::Task<OwnerMap> userIsOwner() override;

private:
    QCoro::Task<std::vector<LibrarySelectionItem>> librarySelectionItems(QString tenantId);
    QCoro::Task<QByteArray> get(TenantInfo tenant, QString path);

    DorvikApiServices services_;
};

}  // namespace corvanta
