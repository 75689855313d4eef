/*
 * Resolves the connection and library ids held by backend records against a registry state passed
 * in by the caller. A library is searched among the cloud libraries only, and the first match is
 * returned as a copy. A result of none from driveOf means that the type covers a whole connection,
 * whereas a failed search throws NotFoundError.
 */
#include "utils/backend/models/record_lookups.h"

#include "models/not_found_error.h"

namespace corvanta {
namespace {

// An absent id matches nothing, so callers need not test for it first.
std::optional<DocumentLibraryInfo> cloudLibrary(const DocumentLibrariesState& state,
                                                const std::optional<QString>& libraryId) {
    for (const DocumentLibraryInfo& library : state.cloudLibraries())
        if (libraryId && library.lib.id == *libraryId) return library;
    return std::nullopt;
}

}  // namespace

BackEndcustomFieldResult BackEndcustomFieldResult::newItem(const std::optional<QString>& driveId,
                                                           const std::optional<QString>& tenantId) {
    BackEndcustomFieldResult f;
    f.type = QStringLiteral("string");
    f.docLibId = driveId;
    f.tenantId = tenantId;
    f.isTemplate = false;
    f.isAiImageLabelingTag = false;
    return f;
}

BackEndcustomFieldResult newCustomField(const DocumentLibrariesState& registry,
                                        const std::optional<QString>& driveId,
                                        const std::optional<QString>& tenantId) {
    BackEndcustomFieldResult f = BackEndcustomFieldResult::newItem(driveId, tenantId);
    // The registry is asked only when a drive is given without a connection; with neither, the
    // field is left without a connection.
    if (!tenantId && driveId) f.tenantId = registry.getTenantForDrive(*driveId);
    return f;
}

TenantInfo tenantOf(const DocumentLibrariesState& registry, const BackEndcustomFieldResult& field) {
    // A library id decides alone: if it is not found, the look-up throws and does not fall back to
    // the field's tenantId.
    if (field.docLibId) {
        if (auto library = cloudLibrary(registry, field.docLibId))
            return registry.tenantOf(*library);
        throw NotFoundError("no connected library for the custom field");
    }
    if (field.tenantId) {
        for (const TenantInfo& t : registry.connectionList())
            if (t.tenantId.compare(*field.tenantId, Qt::CaseInsensitive) == 0) return t;
    }
    throw NotFoundError("no connection for the custom field");
}

std::optional<DocumentLibraryInfo> driveOf(const DocumentLibrariesState& registry,
                                           const BackEndDocumentTypeResult& type) {
    // Comes before the search, so a library id left on such a type cannot cause a failure.
    if (type.isTenantGlobal) return std::nullopt;
    if (auto library = cloudLibrary(registry, type.documentLibraryGuid)) return library;
    throw NotFoundError("no connected library for the document type");
}

TenantInfo tenantOf(const DocumentLibrariesState& registry, const BackEndDocumentTypeResult& type) {
    // Compares exactly, unlike the overload for fields: "tenant-a" does not find "Tenant-A".
    for (const TenantInfo& t : registry.connectionList())
        if (type.tenantId && t.tenantId == *type.tenantId) return t;
    throw NotFoundError("no connection for the document type");
}

TenantLibraryInfo tenantLibraryOf(const DocumentLibrariesState& registry,
                                  const BackEndDocumentTypeResult& type) {
    QString connection;
    if (type.tenantId) {
        // A connection id on the type is used without a look-up, so success here does not prove
        // that the registry knows it.
        connection = *type.tenantId;
    } else {
        const auto library = driveOf(registry, type);
        // Happens for a type of a whole connection without a tenantId, as driveOf then returns
        // none.
        if (!library) throw NotFoundError("no connection for the document type");
        connection = library->tenantIdText();
    }
    return {type.isTenantGlobal, connection, type.documentLibraryGuid};
}

}  // namespace corvanta
