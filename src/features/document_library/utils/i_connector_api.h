#pragma once

// One connector API per connection kind: the sites and document libraries a connection offers.
// Each is created once at start-up and registered in the service registry; the general connector
// API picks one by the connection's key.
#include <qcoro/qcorotask.h>
#include <QString>
#include <vector>

#include "models/document_library_info.h"
#include "models/tenant_info.h"

namespace corvanta {

class IConnectorApi {
public:
    virtual ~IConnectorApi() = default;
    // The connection key this API serves ("SP", "dorvik", "DRACOON", ...).
    virtual QString key() const = 0;
    // Provider errors are thrown.
    virtual QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) = 0;
    virtual QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) = 0;
};

}  // namespace corvanta
