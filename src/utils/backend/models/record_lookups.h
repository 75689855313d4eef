#pragma once

// The backend records name their connection and library by id; these look them up in the
// connection registry's state. Each throws NotFoundError when what it needs is not there.
#include <QString>
#include <optional>

#include "models/document_libraries_state.h"
#include "models/library_selection_item.h"
#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// A new unsaved field; its connection is the given one, else the owner of the drive.
BackEndcustomFieldResult newCustomField(const DocumentLibrariesState& registry,
                                        const std::optional<QString>& driveId,
                                        const std::optional<QString>& tenantId = std::nullopt);
// The connection of the field's library (`docLibId`, cloud libraries only), else the one whose
// id equals `tenantId` ignoring case.
TenantInfo tenantOf(const DocumentLibrariesState& registry, const BackEndcustomFieldResult& field);

// None for a type of a whole connection, else the cloud library of `documentLibraryGuid`.
std::optional<DocumentLibraryInfo> driveOf(const DocumentLibrariesState& registry,
                                           const BackEndDocumentTypeResult& type);
// The connection whose id equals `tenantId` exactly.
TenantInfo tenantOf(const DocumentLibrariesState& registry, const BackEndDocumentTypeResult& type);
// Its connection (`tenantId`, else the drive's) and library.
TenantLibraryInfo tenantLibraryOf(const DocumentLibrariesState& registry,
                                  const BackEndDocumentTypeResult& type);

}  // namespace corvanta
