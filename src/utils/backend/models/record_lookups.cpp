// What the backend records look up in the registered connection registry.
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/models/library_selection_item.h"
#include "features/document_library/models/not_found_error.h"
#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {
namespace {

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
    if (!tenantId && driveId)
        f.tenantId = DocumentLibrariesCubit::registeredState().getTenantForDrive(*driveId);
    f.isTemplate = false;
    f.isAiImageLabelingTag = false;
    return f;
}

TenantInfo BackEndcustomFieldResult::tenantInfo() const {
    const auto& state = DocumentLibrariesCubit::registeredState();
    if (docLibId) {
        if (auto library = cloudLibrary(state, docLibId)) return library->tenantInfo();
        throw NotFoundError("no connected library for the custom field");
    }
    if (tenantId) {
        for (const TenantInfo& t : state.connectionList())
            if (t.tenantId.compare(*tenantId, Qt::CaseInsensitive) == 0) return t;
    }
    throw NotFoundError("no connection for the custom field");
}

std::optional<DocumentLibraryInfo> BackEndDocumentTypeResult::drive() const {
    if (isTenantGlobal) return std::nullopt;
    if (auto library = cloudLibrary(DocumentLibrariesCubit::registeredState(), documentLibraryGuid))
        return library;
    throw NotFoundError("no connected library for the document type");
}

TenantInfo BackEndDocumentTypeResult::tenantInfo() const {
    for (const TenantInfo& t : DocumentLibrariesCubit::registeredState().connectionList())
        if (tenantId && t.tenantId == *tenantId) return t;
    throw NotFoundError("no connection for the document type");
}

TenantLibraryInfo BackEndDocumentTypeResult::tenantLibraryInfo() const {
    QString connection;
    if (tenantId) {
        connection = *tenantId;
    } else {
        const auto library = drive();
        if (!library) throw NotFoundError("no connection for the document type");
        connection = library->tenantIdText();
    }
    return {isTenantGlobal, connection, documentLibraryGuid};
}

}  // namespace corvanta
