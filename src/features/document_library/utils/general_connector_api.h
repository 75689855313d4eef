#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "features/document_library/interfaces/document_library_services.h"
#include "features/document_library/utils/connector_checks.h"
#include "features/document_library/utils/i_connector_api.h"
#include "features/permissions/permission_cubit.h"
#include "models/document_libraries_state.h"

namespace corvanta {

// The connector APIs as the service registry holds them at the moment of asking; each answers
// null while its kind's API is not registered.
struct ConnectorApiLookup {
    std::function<IConnectorApi*()> sharePoint;
    std::function<IConnectorApi*()> dorvik;
    std::function<IConnectorApi*()> dracoon;
    std::function<IConnectorApi*()> personal;
    std::function<IConnectorApi*()> local;
    std::function<IConnectorApi*()> confluence;
    std::function<IConnectorApi*()> zoho;
    std::function<IConnectorApi*()> budibase;
};

// The one entry through which the program asks a connection for its sites and libraries, turns
// a library choice into a library, and learns the user's administrator and owner rights. It
// keeps nothing: the connector APIs are looked up at every call, the connections are read from
// the connection registry's current state.
class GeneralConnecorApi : public IGeneralConnectorApi {
public:
    using RegistryState = std::function<const DocumentLibrariesState&()>;
    GeneralConnecorApi(ConnectorApiLookup apis, RegistryState registry);

    // Connection key to connector API, built anew at every read; a kind whose API is not
    // registered yet stands with null. Keys are compared whole and case-sensitively.
    std::vector<std::pair<QString, IConnectorApi*>> connectorApis() const;
    IConnectorApi* apiFor(const QString& key) const;

    // Sites sorted by lower-cased display name; a key without an API answers no site. Provider
    // errors are thrown as they are.
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& connection) override;
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& connection) override;
    // The pickers' choices: individual storage and SharePoint only; other kinds answer none.
    QCoro::Task<std::vector<LibrarySelectionItem>> getLibrarySelectionItems(QString tenantId);
    // Throws "Unsupported connection type" for kinds without choices.
    QCoro::Task<DocumentLibraryInfo> getConfigBySelection(LibrarySelectionItem item);

    // Never fails: any problem is written to the debug console and answers false.
    QCoro::Task<bool> userIsAdmin(QString tenantId);
    // The cloud connections the user administers, checked side by side, in the order the checks
    // finished.
    QCoro::Task<std::vector<TenantInfo>> getAdminTenants();
    // The cloud connections one after the other until one answers true.
    QCoro::Task<bool> userIsAnyAdmin();
    // SharePoint, individual storage, personal drives, DRACOON, in this order; a later answer
    // for a library replaces an earlier one.
    QCoro::Task<OwnerMap> userIsOwner();

private:
    QCoro::Task<bool> checkAdmin(TenantInfo connection);

    ConnectorApiLookup apis_;
    RegistryState registry_;
};

// The permission holder's view of the general connector API.
class ConnectorRights : public IConnectorRights {
public:
    explicit ConnectorRights(GeneralConnecorApi& api) : api_(api) {}
    QCoro::Task<std::vector<std::pair<QString, bool>>> userIsOwner() override;
    QCoro::Task<bool> userIsAnyAdmin() override;
    QCoro::Task<QStringList> getAdminTenants() override;

private:
    GeneralConnecorApi& api_;
};

}  // namespace corvanta
