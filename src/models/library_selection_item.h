#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "models/document_library_info.h"
#include "models/tenant_info.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// One entry of the library-selection pickers. A SharePoint item is a site (id1 = site id, id2
// empty); an individual-storage item is a library of a site (id1 = library id, id2 = site id).
struct LibrarySelectionItem {
    QString tenantId;
    QString id1;
    QString id2;
    QString title;
    std::optional<QString> info;

    bool operator==(const LibrarySelectionItem&) const = default;
    QString toString() const;
    ordered_json toJson() const;
};

// The choice of a whole connection (isTenantItem) or of one of its libraries.
struct TenantLibraryInfo {
    bool isTenantItem = false;
    QString tenantId;
    std::optional<QString> docLibId;

    bool operator==(const TenantLibraryInfo&) const = default;

    // Its connection and library are found in the connection registry's state:
    // DocumentLibrariesState::tenantOf and libraryOf.

    QString toString() const;
    ordered_json toJson() const;
};

CORVANTA_WRITTEN_RECORD_FUNCTIONS(LibrarySelectionItem)
CORVANTA_WRITTEN_RECORD_FUNCTIONS(TenantLibraryInfo)
std::size_t qHash(const LibrarySelectionItem& item, std::size_t seed = 0);
std::size_t qHash(const TenantLibraryInfo& item, std::size_t seed = 0);

}  // namespace corvanta
