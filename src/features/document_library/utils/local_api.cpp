/*
 * Answers the site listing from the mounted volumes and refuses the library listing with an error.
 */
#include "features/document_library/utils/local_api.h"

#include "features/storage/repositories/repository_errors.h"
#include "platform_implementation/volumes.h"

namespace corvanta {

QCoro::Task<std::vector<SharePointSite>> LocalApi::getSites(const TenantInfo&) {
    std::vector<SharePointSite> sites;
    for (const Volume& volume : volumes_.volumes()) {
        // A volume without a mount path has no front() to read.
        if (volume.mountPaths.isEmpty()) continue;
        const QString path = volume.mountPaths.front();
        sites.push_back(SharePointSite{path, path, path, std::nullopt, nullptr});
    }
    co_return sites;
}

QCoro::Task<std::vector<SharePointDocLibrary>> LocalApi::getDocumentLibraries(const SharePointSite&,
                                                                              const TenantInfo&) {
    throw UnsupportedOperationError("getDocumentLibraries");
    // Makes the function a coroutine, so the error is kept in the task and raised when it is
    // awaited.
    co_return {};
}

}  // namespace corvanta
