#pragma once

// What the general connector API asks of a connector API beyond its listing: the administrator
// and owner checks and the library choices of the pickers. A connector API implements the ones
// its kind offers; the general API finds them by casting the registered `IConnectorApi`.
#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "models/document_library_info.h"
#include "models/library_selection_item.h"
#include "models/tenant_info.h"

namespace corvanta {

// Library id to "the signed-in user owns it", in the order the answers came; a library no check
// answered is absent.
using OwnerMap = std::vector<std::pair<QString, bool>>;

// Copies `from` into `into`: an entry under a library id already present replaces that entry's
// value in place, a new one is appended.
void mergeOwners(OwnerMap& into, const OwnerMap& from);

// The connection's user administers it. May throw; the general API turns failures into false.
class IConnectorAdminCheck {
public:
    virtual ~IConnectorAdminCheck() = default;
    virtual QCoro::Task<bool> userIsAdmin(const TenantInfo& connection) = 0;
};

// The libraries of this kind that the signed-in user owns.
class IConnectorOwnerCheck {
public:
    virtual ~IConnectorOwnerCheck() = default;
    virtual QCoro::Task<OwnerMap> userIsOwner() = 0;
};

// The choosable libraries of a connection and the library record of a choice.
class ILibrarySelectionSource {
public:
    virtual ~ILibrarySelectionSource() = default;
    virtual QCoro::Task<std::vector<LibrarySelectionItem>> getLibrarySelectionItems(
        const QString& tenantId) = 0;
    virtual QCoro::Task<DocumentLibraryInfo> getConfigBySelection(
        const LibrarySelectionItem& item) = 0;
};

// The elements of `items` by `keyOf`: keys in the order of their first element, each list in
// the order of `items`. One pass.
template <class T, class KeyOf>
std::vector<std::pair<QString, std::vector<T>>> groupBy(const std::vector<T>& items, KeyOf keyOf) {
    std::vector<std::pair<QString, std::vector<T>>> groups;
    QHash<QString, size_t> at;
    for (const T& item : items) {
        const QString key = keyOf(item);
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            found = at.insert(key, groups.size());
            groups.emplace_back(key, std::vector<T>{});
        }
        groups[*found].second.push_back(item);
    }
    return groups;
}

// The ids of `libraries` by their connection's tenant id, connections in the order of first
// sight: the batches of the owner checks.
inline std::vector<std::pair<QString, QStringList>> libraryIdsByTenant(
    const std::vector<DocumentLibraryInfo>& libraries) {
    std::vector<std::pair<QString, QStringList>> out;
    for (const auto& [tenantId, group] :
         groupBy(libraries, [](const DocumentLibraryInfo& l) { return l.tenantIdText(); })) {
        QStringList ids;
        for (const DocumentLibraryInfo& library : group) ids.append(library.lib.id);
        out.emplace_back(tenantId, std::move(ids));
    }
    return out;
}

}  // namespace corvanta
