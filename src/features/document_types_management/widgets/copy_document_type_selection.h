#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

#include "features/document_types_management/widgets/document_types_services.h"
#include "utils/backend/models/back_end_document_type.h"

class QWidget;

namespace corvanta {

class CorvantaDialog;

// Asks how a type is copied: its tags made anew, or its existing tags reused (then its library
// stays); the editor opens with that copy and the dialog closes with what it stored.
CorvantaDialog* makeCopyDocumentTypeSelectionDialog(
    QWidget* context, const DocumentTypesServices& services, BackEndDocumentTypeResult type,
    std::shared_ptr<std::optional<BackEndDocumentTypeResult>> result);
QCoro::Task<std::optional<BackEndDocumentTypeResult>> showCopyDocumentTypeSelectionDialog(
    QWidget* context, DocumentTypesServices services, BackEndDocumentTypeResult type);

}  // namespace corvanta
