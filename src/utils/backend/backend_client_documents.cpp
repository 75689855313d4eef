// Document types and backend records of single documents: what a copy carries over.
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_document_selection.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {
namespace {

// This selection is spelled out on its own and does not share the text used for the type lists, so
// a field added there is not read here until it is added too. getDocumentTypeByDocId looks up the
// root field by its exact name.
constexpr const char* kDocumentTypeByDocId = R"(
query ($docId: String!) {
  documentTypeByDocIdComplete(docId: $docId) {
    documentTypeId
    documentLibrary {
      tenantId
    }
    name
    description
    customFieldDocumentTypes {
      group
      order
      required
      defaultValue
      workflowManaged
      isAiPredictionColumn
      isAiContectColumn
      isExifTag
      isAiImageLabelingTag
      exifKey
      isAiKeyColumn
      saveHistory
      dateFormat
      overallSearch
      mappedField
      customField {
        tenantId
        customFieldId
        customFieldName
        driveId
        customFieldTypeENumber
        numberDisplayFormat
        mailOption
        customNumberPattern
        decimalDigits
        order
        required
        type
        info
        isExifTag
        isAiImageLabelingTag
        exifKey
        customFieldSelectionItems {
          text
          color
          info
          id
          order
        }
      }
    }
    namingTemplate
    isAiDetectionEnabled
    documentLibraryGuid
    pathTemplate
    isTenantGlobal
    aIActionType
    aIScanPageNumber
    isListType
    additionalTenants
    allowSubfolders
    tenantId
    isActive
    tagGroups {
      name
      guid
      order
    }
  }
})";

// The documents themselves are read with the short selection, and the full one is applied to the
// documents mapped to them.
constexpr const char* kExternalDocument =
    "query ($documentIds: [String!]!) { externalDocument(documentIds: $documentIds) { "
    "mappedDocuments { " CORVANTA_FULL_DOCUMENT_SELECTION "} " CORVANTA_SHORT_DOCUMENT_SELECTION
    "} }";

// The variables are flat and the mutation builds the input object from them, partly under other
// names: $docId becomes documentId, $libId becomes documentLibraryGuid and $docType becomes
// documentTypeId. setDocumentTypByDocId must use the variable names as keys.
constexpr const char* kSetDocumentTypeByDocId = R"(
mutation ($customFields: [KeyValuePairOfStringAndStringInput!]!, $docId: String!, $libId: String!, $docType:Long!, $tags: [String!]!, $filename: String!, $tenantId: String!, $extracts: [TextExtractionInput!], $changedPredictionGuids: [String!], $correctPredictionGuids: [String!], $predictionMappingId: String, $originalFilename: String) {
  setDocumentTypeByDocId(input: {customFields: $customFields, documentId: $docId, documentLibraryGuid: $libId, documentTypeId: $docType, tenantId: $tenantId, tags: $tags, filename: $filename, extracts: $extracts, changedPredictionGuids: $changedPredictionGuids, correctPredictionGuids: $correctPredictionGuids, predictionMappingId: $predictionMappingId, originalFilename: $originalFilename})
})";

}  // namespace

// An error answer, a missing root field and a null type all read as no type, and nothing is
// logged. The caller therefore cannot tell a failed request from a document without a type.
QCoro::Task<std::optional<BackEndDocumentTypeResult>> BackendClient::getDocumentTypeByDocId(
    QString documentId, std::optional<QString> tenantId) {
    auto client = getClient(tenantId);
    json variables = {{"docId", documentId.toStdString()}};
    const auto result =
        co_await runDocument(std::move(client), kDocumentTypeByDocId, std::move(variables));
    if (result.hasException() || !result.data.is_object()) co_return std::nullopt;
    const auto it = result.data.find("documentTypeByDocIdComplete");
    if (it == result.data.end() || it->is_null()) co_return std::nullopt;
    co_return BackEndDocumentTypeResult::fromBackEnd(*it);
}

// The library id only selects the connection and is not sent. An error answer gives an empty list,
// while an answer without a list of documents throws. The result follows the server's list, so it
// can be shorter than documentIds and must not be matched to them by position.
QCoro::Task<std::vector<BackEndExternalDocumentResult>> BackendClient::getExternalDocumentsByIds(
    QString libraryId, QStringList documentIds, std::optional<QString> tenantId) {
    // The library's own connection, else that of the caller's connection's global library.
    auto client = getClient(libraryTenant(libraryId, tenantId));
    json variables = {{"documentIds", textArray(documentIds)}};
    const auto result =
        co_await runDocument(std::move(client), kExternalDocument, std::move(variables));
    if (result.hasException()) co_return std::vector<BackEndExternalDocumentResult>{};
    // The order matters: at() may only be reached once the data is known to be an object that
    // contains the key.
    if (!result.data.is_object() || !result.data.contains("externalDocument") ||
        !result.data.at("externalDocument").is_array())
        throw BackendError("The backend answered no documents");
    std::vector<BackEndExternalDocumentResult> documents;
    for (const json& entry : result.data.at("externalDocument"))
        documents.push_back(BackEndExternalDocumentResult::fromBackEnd(entry));
    co_return documents;
}

// Turns the assignment into the mutation's variables and sends it. The only value returned is
// true; an error answer is thrown, so callers learn of a failure by exception and not by false.
QCoro::Task<bool> BackendClient::setDocumentTypByDocId(DocumentTypeAssignment assignment) {
    // Starting from an array means that an assignment without usable values sends [] and not null,
    // which the non-null $customFields needs.
    json values = json::array();
    for (auto it = assignment.values.cbegin(); it != assignment.values.cend(); ++it) {
        // Empty values and the literal text "null" are left out of the request. From {3: "42", 4:
        // "null", 5: ""} only the pair with key "3" and value "42" remains.
        if (it.value().isEmpty() || it.value() == QLatin1String("null")) continue;
        values.push_back({{"key", QString::number(it.key()).toStdString()},
                          {"value", it.value().toStdString()}});
    }
    // A list that is not set is sent as null, and an empty one as [], so the server can tell the
    // two apart.
    const auto optionalTexts = [](const std::optional<QStringList>& list) {
        return list ? textArray(*list) : json(nullptr);
    };
    // The keys must match the variables declared in kSetDocumentTypeByDocId. extracts and
    // predictionMappingId have no source in the assignment and are sent as null each time.
    json variables = {
        {"docId", assignment.documentId.toStdString()},
        {"customFields", std::move(values)},
        {"libId", assignment.libraryId.toStdString()},
        {"docType", assignment.documentType.documentTypeId
                        ? json(*assignment.documentType.documentTypeId)
                        : json(nullptr)},
        {"tenantId", assignment.tenantId.toStdString()},
        {"tags", textArray(assignment.tags)},
        {"filename", assignment.fileName.toStdString()},
        {"extracts", nullptr},
        {"changedPredictionGuids", optionalTexts(assignment.changedPredictionGuids)},
        {"correctPredictionGuids", optionalTexts(assignment.correctPredictionGuids)},
        {"predictionMappingId", nullptr},
        {"originalFilename", assignment.originalFilename
                                 ? json(assignment.originalFilename->toStdString())
                                 : json(nullptr)},
    };
    // The connection follows the assignment's tenant as given. The library is not looked up here,
    // unlike in getExternalDocumentsByIds, so the caller has to pass the tenant that belongs to
    // the library.
    auto client = getClient(assignment.tenantId);
    const auto result =
        co_await runDocument(std::move(client), kSetDocumentTypeByDocId, std::move(variables));
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
    co_return true;
}

}  // namespace corvanta
