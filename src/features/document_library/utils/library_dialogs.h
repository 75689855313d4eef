#pragma once

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "features/auth/cubit/auth_state.h"
#include "models/document_libraries_state.h"

namespace corvanta {

// The values in the order of their text keys (stable for equal keys).
template <class T>
std::vector<T> sortedByTextKey(std::vector<std::pair<QString, T>> keyed) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

// The connections whose sign-in must be repeated: for each stored credential that requires a new
// sign-in, the registry connection with exactly its id; credentials without a connection are
// left out.
std::vector<TenantInfo> requiredLogins(const AuthState& auth, const DocumentLibrariesState& state);

// The connected libraries of one connection, by lower-cased site name, a blank and library name.
std::vector<DocumentLibraryInfo> librariesOfConnection(const DocumentLibrariesState& state,
                                                       const QString& tenantId);

// The sites whose lower-cased name or description contains the lower-cased query (one piece),
// sorted by lower-cased name.
std::vector<SharePointSite> filterSites(const std::vector<SharePointSite>& sites,
                                        const QString& query);
// The libraries whose lower-cased name contains the lower-cased query, sorted by lower-cased name.
std::vector<SharePointDocLibrary> filterLibraries(
    const std::vector<SharePointDocLibrary>& libraries, const QString& query);

}  // namespace corvanta
