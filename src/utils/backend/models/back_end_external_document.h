#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/json.h"
#include "utils/record_declarations.h"

namespace corvanta {

// The backend's record of one document (also a search hit).
struct BackEndExternalDocumentResult {
    QString documentGuid;
    QString documentLibraryGuid;
    // False for a task-board item without a file of its own.
    bool hasDocument = true;
    std::vector<BackEndcustomFieldValueResult> customFieldValues;
    std::optional<BackEndDocumentTypeSmallResult> docType;
    std::optional<QString> documentName;
    std::optional<QString> siteName;
    std::optional<QString> externalPath;
    std::optional<QDateTime> createdDate;
    std::optional<QDateTime> modifiedDate;
    // Never set by the backend's answers.
    std::optional<QDateTime> lastChangeDate;
    std::optional<QString> webUrl;
    std::optional<QString> tagLastEditedByUser;
    std::optional<QString> tagLastEditedByUserUPN;
    std::optional<QDateTime> tagsLastEditedDateTime;
    bool isFolder = false;
    std::optional<QString> markup;
    std::optional<BackEndDocumentLibaryResultResult> library;
    std::optional<QString> originalFilename;
    std::optional<std::vector<BackEndExternalDocumentResult>> mappedDocuments;
    std::optional<QDateTime> lastModified;

    // Reads the server's form; a missing or mistyped value of a required kind throws.
    static BackEndExternalDocumentResult fromBackEnd(const json& j);
    ordered_json toJson() const;
    QString toString() const;
    bool operator==(const BackEndExternalDocumentResult&) const = default;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(BackEndExternalDocumentResult)

}  // namespace corvanta
