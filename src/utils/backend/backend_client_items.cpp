// What the properties dialog asks besides the document records: stored values that must not
// read as "none" on a failure, subscriptions, attached documents and task items.
#include <QDebug>

#include "utils/backend/backend_client.h"
#include "utils/backend/backend_document_selection.h"

namespace corvanta {
namespace {

// Fetches values, subscription state and attached documents over four fixed GraphQL documents. A
// method picks the client of a tenant, awaits runDocument and passes the answer through shared
// checks that raise BackendError for a reported error or a missing root field. Stored values and
// subscriptions let that error reach the caller. Mapped documents catch it, log it and answer an
// empty optional instead.
constexpr const char* kItemValues =
    "query ($docGuids: [String!]!) { customFieldValuesByDocuementGuid(docGuids: $docGuids) { "
    "value customFieldId documentGuid customField { tenantId customFieldName driveId type "
    "customFieldTypeENumber numberDisplayFormat mailOption customNumberPattern decimalDigits "
    "order folderGuid customFieldId required } } }";
constexpr const char* kSubscriptionStatus =
    "query ($documentId: String!) { documentSubscriptionStatus(documentId: $documentId) { "
    "hasError error { code description } object } }";
constexpr const char* kChangeSubscription =
    "mutation ($documentId: String!) { changeDocumentSubscription(documentId: $documentId) { "
    "hasError error { code description } object } }";
constexpr const char* kMappedDocuments =
    "query ($input: String!) { mappedDocuments(documentId: $input) "
    "{ " CORVANTA_SHORT_DOCUMENT_SELECTION "} }";
// Precondition: the result carries an exception, since the pointer is followed unchecked. Callers
// test hasException() first.
[[noreturn]] void raiseItemAnswer(const graphql::GraphQLResult& result) {
    throw BackendError(result.exception->firstMessage().toStdString());
}

// The root field of an answer; raises when the answer has none.
const json& itemAnswer(const graphql::GraphQLResult& result, const char* field) {
    if (!result.data.is_object() || !result.data.contains(field))
        throw BackendError(std::string("The backend answered no ") + field);
    // The reference points into the caller's result, so that result must stay alive as long as the
    // field is read. The callers here hold it in a local for that reason.
    return result.data.at(field);
}

// The boolean `object` of a subscription answer.
bool subscriptionObject(const graphql::GraphQLResult& result, const char* field) {
    // A reported error is raised before the shape checks, so the backend's own message wins over
    // the generic "answered no" text.
    if (result.hasException()) raiseItemAnswer(result);
    const json& answer = itemAnswer(result, field);
    // A null or non-boolean object raises instead of reading as false, so a returned false is one
    // the backend really sent.
    if (!answer.is_object() || !answer.contains("object") || !answer.at("object").is_boolean())
        throw BackendError("The backend answered no subscription state");
    return answer.at("object").get<bool>();
}

}  // namespace

QCoro::Task<std::map<QString, std::vector<BackEndcustomFieldValueResult>>>
BackendClient::loadCustomFieldValues(QStringList documentIds, std::optional<QString> tenantId) {
    auto client = getClient(tenantId);
    json variables = {{"docGuids", textArray(documentIds)}};
    const auto result = co_await runDocument(std::move(client), kItemValues, std::move(variables));
    if (result.hasException()) raiseItemAnswer(result);
    const json& documents = itemAnswer(result, "customFieldValuesByDocuementGuid");
    if (!documents.is_array()) throw BackendError("The backend answered no list of values");
    std::map<QString, std::vector<BackEndcustomFieldValueResult>> values;
    // The answer is a list of lists, one inner list per document. Null inner lists are skipped, so
    // a document without values has no key in the map; callers should look it up with find rather
    // than at.
    for (const json& document : documents) {
        if (document.is_null()) continue;
        if (!document.is_array()) throw BackendError("A document's values are not a list");
        for (const json& element : document) {
            auto value = BackEndcustomFieldValueResult::fromBackEnd(element);
            // Grouping uses the guid inside the value, not its position in the answer. The map key
            // is copied before push_back moves the value, because std::move alone moves nothing.
            values[value.documentGuid].push_back(std::move(value));
        }
    }
    co_return values;
}

QCoro::Task<bool> BackendClient::getSubscriptionStatus(QString documentId, QString driveId,
                                                       std::optional<QString> tenantId) {
    // The drive decides the tenant here; a drive that no connection holds throws before a request
    // is made.
    auto client = getClient(libraryTenant(driveId, tenantId));
    json variables = {{"documentId", documentId.toStdString()}};
    const auto result =
        co_await runDocument(std::move(client), kSubscriptionStatus, std::move(variables));
    co_return subscriptionObject(result, "documentSubscriptionStatus");
}

// The mutation carries only the document id and no wanted state, so callers must take the new
// state from the returned bool rather than assume it.
QCoro::Task<bool> BackendClient::changeSubscriptionStatus(QString documentId, QString driveId,
                                                          std::optional<QString> tenantId) {
    auto client = getClient(libraryTenant(driveId, tenantId));
    json variables = {{"documentId", documentId.toStdString()}};
    const auto result =
        co_await runDocument(std::move(client), kChangeSubscription, std::move(variables));
    co_return subscriptionObject(result, "changeDocumentSubscription");
}

QCoro::Task<std::optional<std::vector<BackEndExternalDocumentResult>>>
BackendClient::getMappedDocuments(QString documentId, std::optional<QString> tenantId) {
    // The try also spans getClient and the reading of entries, so those failures end as nullopt
    // too.
    try {
        auto client = getClient(tenantId);
        json variables = {{"input", documentId.toStdString()}};
        const auto result =
            co_await runDocument(std::move(client), kMappedDocuments, std::move(variables));
        if (result.hasException()) {
            qDebug().noquote() << result.exception->toString() + QStringLiteral(" (") +
                                      connections().describe(tenantId.value_or(QString())) + u')';
            co_return std::nullopt;
        }
        const json& list = itemAnswer(result, "mappedDocuments");
        // nullopt means the answer could not be had, while an empty list gives an engaged, empty
        // vector. An entry whose reading throws discards the entries read before it.
        if (!list.is_array()) co_return std::nullopt;
        std::vector<BackEndExternalDocumentResult> documents;
        for (const json& entry : list)
            documents.push_back(BackEndExternalDocumentResult::fromBackEnd(entry));
        co_return documents;
    } catch (const std::exception& e) {
        qCritical().noquote() << "Mapped documents of" << documentId << "failed:" << e.what();
    }
    co_return std::nullopt;
}

}  // namespace corvanta
