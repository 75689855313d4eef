#pragma once

#include <QString>
#include <optional>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// The document type an editor works on.
struct DocumentTypeEditState {
    BackEndDocumentTypeResult documentType;
    // None until the first change; then whether the current type may be saved.
    std::optional<bool> canSave;
    bool saving = false;

    // The type with a default group (order 0) and its groups sorted by order.
    static DocumentTypeEditState initial(const BackEndDocumentTypeResult& type);
    QString toString() const;
    bool operator==(const DocumentTypeEditState&) const = default;
};

}  // namespace corvanta
