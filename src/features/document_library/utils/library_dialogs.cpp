/*
 * Picks and orders the entries the library dialogs show, working on the given state or lists and
 * returning copies. The three list functions pair each match with a lower-cased text key and leave
 * the ordering to sortedByTextKey, so a key is built once per entry and not at each comparison.
 * Keys compare by character code, not by the rules of a language, so "ä" comes after "z".
 */
#include "features/document_library/utils/library_dialogs.h"

#include <algorithm>

namespace corvanta {

std::vector<TenantInfo> requiredLogins(const AuthState& auth, const DocumentLibrariesState& state) {
    std::vector<TenantInfo> out;
    for (const auto& [id, credential] : auth.credentials) {
        if (!credential.signInRequired) continue;
        const auto& connections = state.connectionList();
        // The ids must match in case too. The result follows the order of the credentials, not
        // that of the connections.
        const auto it = std::find_if(connections.begin(), connections.end(),
                                     [&](const TenantInfo& t) { return t.tenantId == id; });
        if (it != connections.end()) out.push_back(*it);
    }
    return out;
}

std::vector<DocumentLibraryInfo> librariesOfConnection(const DocumentLibrariesState& state,
                                                       const QString& tenantId) {
    std::vector<std::pair<QString, DocumentLibraryInfo>> keyed;
    for (const DocumentLibraryInfo& library : state.myLibraries)
        if (library.tenantId == tenantId)
            keyed.emplace_back((library.site.displayName + u' ' + library.lib.name).toLower(),
                               library);
    return sortedByTextKey(std::move(keyed));
}

std::vector<SharePointSite> filterSites(const std::vector<SharePointSite>& sites,
                                        const QString& query) {
    const QString q = query.toLower();
    std::vector<std::pair<QString, SharePointSite>> keyed;
    keyed.reserve(sites.size());
    for (const SharePointSite& site : sites) {
        const QString name = site.displayName.toLower();
        // A missing description counts as empty text and can't match a query. A site found by its
        // description is still sorted by its name.
        if (q.isEmpty() || name.contains(q) ||
            site.description.value_or(QString()).toLower().contains(q))
            keyed.emplace_back(name, site);
    }
    return sortedByTextKey(std::move(keyed));
}

std::vector<SharePointDocLibrary> filterLibraries(
    const std::vector<SharePointDocLibrary>& libraries, const QString& query) {
    const QString q = query.toLower();
    std::vector<std::pair<QString, SharePointDocLibrary>> keyed;
    for (const SharePointDocLibrary& library : libraries) {
        const QString name = library.name.toLower();
        // An empty query is contained in every name, so it keeps all libraries.
        if (name.contains(q)) keyed.emplace_back(name, library);
    }
    return sortedByTextKey(std::move(keyed));
}

}  // namespace corvanta
