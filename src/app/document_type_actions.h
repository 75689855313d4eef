#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "features/document_types_management/widgets/document_types_services.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

class ServiceRegistry;

// The services of the document-type and tag screens, from the registry.
DocumentTypesServices documentTypesServicesOf(ServiceRegistry& registry);

// The document-type actions row of a header (properties dialog, smart upload): `type` in use,
// the `document` shown (its JSON is the export), create and copy hidden on request.
QWidget* documentTypeActionsRow(ServiceRegistry& registry, QWidget* parent,
                                std::optional<BackEndDocumentTypeResult> type,
                                std::optional<BackEndExternalDocumentResult> document,
                                bool hideCreateAndCopy,
                                std::function<void(BackEndDocumentTypeResult)> changed);

}  // namespace corvanta
