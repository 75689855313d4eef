#pragma once

#include "features/document_library/utils/i_connector_api.h"

namespace corvanta {

class Volumes;

// The local disk: one site per mounted volume, at its first mount path. The registry makes each
// site a library of its own, so libraries are never asked for.
class LocalApi : public IConnectorApi {
public:
    explicit LocalApi(Volumes& volumes) : volumes_(volumes) {}
    QString key() const override { return QStringLiteral("local"); }
    QCoro::Task<std::vector<SharePointSite>> getSites(const TenantInfo& tenant) override;
    // Unsupported.
    QCoro::Task<std::vector<SharePointDocLibrary>> getDocumentLibraries(
        const SharePointSite& site, const TenantInfo& tenant) override;

private:
    Volumes& volumes_;
};

}  // namespace corvanta
