// Document types of libraries, the gallery of templates, and the writes of the type editor.
#include "utils/backend/backend_client.h"
#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The fields of a document type every list reads, with the library's selection in between.
#define CORVANTA_TYPE_HEAD "documentTypeId name description "
// Adjacent string literals are joined with nothing in between, so the space at the end of each
// piece separates the field names: without it, mailOption and customNumberPattern would become one
// name. The block starts inside the selection of a document type and leaves that selection open,
// so each query closes it with its own braces.
#define CORVANTA_TYPE_TAIL                                                                         \
    "customFieldDocumentTypes { group order required defaultValue workflowManaged "                \
    "isAiPredictionColumn isAiContectColumn isExifTag isAiImageLabelingTag exifKey isAiKeyColumn " \
    "dateFormat saveHistory dateFormat overallSearch mappedField customField { customFieldId "     \
    "tenantId customFieldName driveId customFieldTypeENumber numberDisplayFormat mailOption "      \
    "customNumberPattern decimalDigits order required type info isExifTag isAiImageLabelingTag "   \
    "exifKey customFieldSelectionItems { text color info id order } } } "                          \
    "namingTemplate isAiDetectionEnabled documentLibraryGuid pathTemplate isTenantGlobal "         \
    "aIActionType aIScanPageNumber isListType additionalTenants allowSubfolders tenantId "         \
    "isActive tagGroups { name guid order } "

// The variable names here must equal the keys that loadDocumentTypesByDocLib puts in its JSON.
// Only $driveId is required; $active and $tenantIds may be null.
constexpr const char* kTypesByDrives =
    "query ($driveId: [String!]!, $active: Boolean, $tenantIds: [String!]) { "
    "documentTypesByDriveGuids(driveIds: $driveId, active: $active, tenantIds: $tenantIds) "
    "{ " CORVANTA_TYPE_HEAD "documentLibrary { tenantId } " CORVANTA_TYPE_TAIL "} }";

constexpr const char* kTemplates =
    "query { documentTypeTemplates { " CORVANTA_TYPE_HEAD
    "documentLibrary { tenantId documentLibraryGuid tenantId } " CORVANTA_TYPE_TAIL "} }";

// Here $driveId carries document type ids as Long values, not drives. getDocumentTypesByIds fills
// the key "driveId" to match, so renaming one side means renaming both.
constexpr const char* kTypesByIds =
    "query ($driveId: [Long!]!) { documentTypesByIds(documentTypeIds: $driveId) "
    "{ " CORVANTA_TYPE_HEAD
    "documentLibrary { tenantId documentLibraryGuid tenantId } " CORVANTA_TYPE_TAIL "} }";

#undef CORVANTA_TYPE_HEAD
#undef CORVANTA_TYPE_TAIL

constexpr const char* kUpdateDocumentType =
    "mutation ($input: UpdateDocumentTypeInput!) { updateDocumentType(input: $input) { "
    "documentTypeId } }";

// The mutation wraps its record: updateCustomField reads hasError first and takes the stored field
// from object, so both must stay in the selection.
constexpr const char* kUpdateCustomField =
    "mutation ($input: UpdateCustomFieldInput!) { updateCustomField(input: $input) { "
    "error { code description } hasError object { driveId customFieldId tenantId "
    "customFieldName customFieldTypeENumber numberDisplayFormat mailOption customNumberPattern "
    "decimalDigits order required type info isExifTag isAiImageLabelingTag exifKey "
    "customFieldSelectionItems { text color info id order } } } }";

// Sort key for the type lists. Lower case puts "alpha" before "Beta" and "Zeta", where a plain
// comparison would place the capitals first.
QString lowerName(const BackEndDocumentTypeResult& type) {
    return type.name.toLower();
}

}  // namespace

// The forgiving form of loadDocumentTypesByDocLib: whatever standard exception that one throws is
// logged and becomes an empty list. A caller that must tell a failure from a library without types
// has to call the loading method itself.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::getDocumentTypesByDocLib(
    QStringList driveIds, std::optional<bool> active, std::optional<QStringList> tenantIds) {
    try {
        co_return co_await loadDocumentTypesByDocLib(std::move(driveIds), active,
                                                     std::move(tenantIds));
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getting doc types"), QString::fromUtf8(e.what()));
    }
    co_return std::vector<BackEndDocumentTypeResult>{};
}

// Asks for the types of all given drives in one request, flattens the answer and sorts it by name.
// An error answer, or one that isn't a list, is thrown as BackendError for the caller to handle.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::loadDocumentTypesByDocLib(
    QStringList driveIds, std::optional<bool> active, std::optional<QStringList> tenantIds) {
    std::vector<BackEndDocumentTypeResult> types;
    logger().i(QStringLiteral("Document types of ") + driveIds.join(QLatin1Char(',')));
    // Only a missing list is filled with the tenants of all connections. A list that is present
    // but empty is sent as it is.
    if (!tenantIds) {
        tenantIds.emplace();
        for (const BackendConnection& c : connections().connections())
            tenantIds->append(c.tenantId);
    }
    auto client = getClient(std::nullopt);
    // An unset active flag goes out as JSON null, which is different from false: false asks for a
    // particular state, null names none.
    json variables = {{"active", active ? json(*active) : json(nullptr)},
                      {"driveId", textArray(driveIds)},
                      {"tenantIds", textArray(*tenantIds)}};
    const auto result =
        co_await runDocument(std::move(client), kTypesByDrives, std::move(variables));
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
    const json& lists = result.data.at("documentTypesByDriveGuids");
    if (!lists.is_array()) throw BackendError("The backend answered no list of document types");
    // The answer holds one inner list per drive. An entry that is not a list, such as null, is
    // skipped so that the other drives still count: [[A, B], null, [C]] gives A, B, C.
    for (const json& drive : lists) {
        if (!drive.is_array()) continue;
        for (const json& entry : drive)
            types.push_back(BackEndDocumentTypeResult::fromBackEnd(entry));
    }
    // The stable sort keeps types whose names differ only in case, or not at all, in the order the
    // server sent them.
    std::stable_sort(types.begin(), types.end(),
                     [](const auto& a, const auto& b) { return lowerName(a) < lowerName(b); });
    co_return types;
}

// Reads the templates in the server's order, without sorting. Failures are logged and read as an
// empty list, so nothing derived from std::exception leaves this method.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::loadDocumentTypeTemplates() {
    std::vector<BackEndDocumentTypeResult> types;
    try {
        auto client = getClient(std::nullopt);
        const auto result = co_await runDocument(std::move(client), kTemplates, json::object());
        if (result.hasException()) {
            logger().e(QStringLiteral("Error getting doc types"), result.exception->firstMessage());
            co_return types;
        }
        for (const json& entry : result.data.at("documentTypeTemplates"))
            types.push_back(BackEndDocumentTypeResult::fromBackEnd(entry));
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getting doc type templates"), QString::fromUtf8(e.what()));
        // An exception can come from the middle of the loop, when some entries are already
        // converted. Clearing the list means the caller gets the whole gallery or nothing, not a
        // part of it.
        types.clear();
    }
    co_return types;
}

// Reads types by their ids through the client chosen for tenantId. The order is the server's, not
// that of the ids passed in, and failures are logged and give an empty list as in
// loadDocumentTypeTemplates.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::getDocumentTypesByIds(
    std::vector<int> documentTypeIds, std::optional<QString> tenantId) {
    std::vector<BackEndDocumentTypeResult> types;
    try {
        auto client = getClient(tenantId);
        json variables = {{"driveId", documentTypeIds}};
        const auto result =
            co_await runDocument(std::move(client), kTypesByIds, std::move(variables));
        if (result.hasException()) {
            logger().e(QStringLiteral("Error getting doc types"), result.exception->firstMessage());
            co_return types;
        }
        for (const json& entry : result.data.at("documentTypesByIds"))
            types.push_back(BackEndDocumentTypeResult::fromBackEnd(entry));
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getting doc types"), QString::fromUtf8(e.what()));
        types.clear();
    }
    co_return types;
}

// Shared path of the editor's writes: settles the tenant, wraps the input as $input, runs the
// mutation and returns the tenant used together with the part of the answer under field. A missing
// tenant is thrown, while an error answer comes back as null JSON, so callers have two kinds of
// failure to handle.
QCoro::Task<std::pair<QString, json>> BackendClient::writeRecord(std::optional<QString> tenantId,
                                                                 std::optional<QString> driveId,
                                                                 const char* document, json input,
                                                                 const char* field) {
    std::optional<QString> tenant = tenantId;
    // An empty tenant counts as missing. The record's own tenant wins, and the drive is looked up
    // only when there is none: a record without tenant in a drive held by T2 is written to T2.
    if ((!tenant || tenant->isEmpty()) && driveId) tenant = connections().tenantForDrive(*driveId);
    if (!tenant || tenant->isEmpty())
        throw BackendError("No connection holds the record's library");
    auto client = getClient(tenant);
    json variables = {{"input", std::move(input)}};
    const auto result = co_await runDocument(std::move(client), document, std::move(variables));
    // value() throws on JSON that is not an object, so that is ruled out first. A missing field
    // also gives null, which both callers read as a refused write.
    if (result.hasException() || !result.data.is_object()) co_return std::pair(*tenant, json());
    co_return std::pair(*tenant, result.data.value(field, json()));
}

// The mutation answers only the id, so the returned record is the caller's own copy with the id
// and the tenant filled in. Changes the server makes to other fields do not show in it.
QCoro::Task<std::optional<BackEndDocumentTypeResult>> BackendClient::editDocumentType(
    BackEndDocumentTypeResult type) {
    const auto written =
        co_await writeRecord(type.tenantId, type.documentLibraryGuid, kUpdateDocumentType,
                             type.toEditorMap(), "updateDocumentType");
    const json& answer = written.second;
    // A missing or null id means the type was not stored. The check also keeps get<int>() below
    // from meeting a value of another kind.
    if (!answer.is_object() || !answer.value("documentTypeId", json()).is_number_integer())
        co_return std::nullopt;
    type.documentTypeId = answer.at("documentTypeId").get<int>();
    type.tenantId = written.first;
    co_return type;
}

// Unlike editDocumentType, this returns the field as the server answered it, built from object,
// and not the caller's copy. A refusal gives no value, but a library without a connection still
// throws from writeRecord.
QCoro::Task<std::optional<BackEndcustomFieldResult>> BackendClient::updateCustomField(
    BackEndcustomFieldResult field) {
    const auto written = co_await writeRecord(field.tenantId, field.docLibId, kUpdateCustomField,
                                              field.toEditorMap(), "updateCustomField");
    const json& answer = written.second;
    if (!answer.is_object()) co_return std::nullopt;
    if (answer.value("hasError", false)) {
        qDebug("An error occured while creating Custom Field");
        co_return std::nullopt;
    }
    // value() returns a temporary here, and binding it to a const reference keeps it alive until
    // the end of the method.
    const json& object = answer.value("object", json());
    if (!object.is_object()) co_return std::nullopt;
    co_return BackEndcustomFieldResult::fromBackEnd(object);
}

}  // namespace corvanta
