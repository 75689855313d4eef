// The operations of the document-type and tag editors: custom fields, deletes, values of
// documents, tag registration after plain uploads, tag history and value suggestions.
#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The answer is a bare flag under the mutation's own name, so there is nothing to select;
// deleteDocumentType reads exactly that key.
constexpr const char* kDeleteDocumentType =
    "mutation ($documentTypeId: Long!) { deleteDocumentType(documentTypeId:$documentTypeId) }";

// The nullable $tenantId feeds the argument globalTenantId: loadAllCustomFields sends null there
// when it asks by libraries, and the connection's id when it asks for one connection.
constexpr const char* kAllCustomFields =
    "query ($driveIds: [String!]!, $edit: Boolean!, $tenantId: String) { "
    "allCustomFields(driveIds: $driveIds, edit: $edit, globalTenantId: $tenantId) { "
    "customFieldId tenantId customFieldName driveId customFieldTypeENumber numberDisplayFormat "
    "mailOption customNumberPattern decimalDigits info createdTime isExifTag "
    "isAiImageLabelingTag exifKey customFieldSelectionItems { color id info order text } } }";

constexpr const char* kDeleteCustomField =
    "mutation ($cfId: Long!) { deleteCustomField(customFieldId: $cfId) }";

// The answer is a list of lists, one inner list of values for each document. The field name has to
// stay spelled as getCustomFieldValues reads it from the answer.
constexpr const char* kCustomFieldValues =
    "query ($docGuids: [String!]!) { customFieldValuesByDocuementGuid(docGuids: $docGuids) { "
    "value customFieldId documentGuid customField { tenantId customFieldName driveId type "
    "customFieldTypeENumber numberDisplayFormat mailOption customNumberPattern decimalDigits "
    "order folderGuid customFieldId required } } }";

// Both halves of an input pair are strings, so numeric field ids are written as text before they
// are sent.
constexpr const char* kSetCustomFieldValue =
    "mutation ($docId: String!, $input: [KeyValuePairOfStringAndStringInput!]!, "
    "$docLibId: String!, $markup: String) { setCustomFieldValue(documentGuid: $docId, "
    "documentLibraryGuid: $docLibId, input: $input, markup: $markup) }";

// The alias makes the answer arrive under "action" instead of the mutation's name. registerTags
// looks only at whether the answer is an error, so createdTime is selected but not read.
constexpr const char* kRegisterTags =
    "mutation registerTags($documentGuid: String!, $documentLibraryGuid: String!, "
    "$tags: [String!]!, $customfields: [KeyValuePairOfStringAndStringInput!]!, "
    "$filename: String!, $tenant: String!) { action: registerTags(input: {documentGuid: "
    "$documentGuid, customFields: $customfields, tags: $tags, filename: $filename, "
    "tenantId: $tenant, documentLibraryGuid: $documentLibraryGuid}) { createdTime } }";

// The revision selected here is the key by which groupTagHistory gathers the changes.
constexpr const char* kTagsHistory =
    "query ($documentId: String!) { tagsHistory(documentId: $documentId) { changedByUserUpn "
    "createdTime documentId customFieldId type customFieldName value revision changedByUser } }";

// The variable is spelled libaryId while the argument is libraryId; the variables built in
// getCustomFieldTagSuggestionsV2 must use the variable's spelling.
constexpr const char* kSuggestionsV2 =
    "query ($customFieldId: Long!, $docTypeId: Long!, $text: String!, $libaryId: String) { "
    "customFieldSuggestionsV2(customFieldId: $customFieldId, docTypeId: $docTypeId, "
    "text: $text, libraryId: $libaryId) { value mappedCustomField mappedValue } }";

// A list of the answer's data; an answer of another form fails the read.
const json& answerList(const graphql::GraphQLResult& result, const char* field) {
    // The object test comes first because at() needs an object that holds the field. A null answer
    // and a field of another type end in the same error.
    if (!result.data.is_object() || !result.data.contains(field) ||
        !result.data.at(field).is_array())
        throw BackendError(std::string("The backend answered no list ") + field);
    // The reference points into the result, so the caller must keep that result alive while it
    // walks the list.
    return result.data.at(field);
}

// The raised form of an error answer: the server's own message.
[[noreturn]] void raise(const graphql::GraphQLResult& result) {
    // Call this only after hasException() was true, since the exception is dereferenced without a
    // check.
    throw BackendError(result.exception->firstMessage().toStdString());
}

}  // namespace

// Gathers the ids of the connection's libraries and leaves the query to getDocumentTypesByDocLib.
// With L1 and L2 belonging to T1, asking for T1 sends both ids and T1 itself, which also brings
// the types that are connection-wide.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::getDocumentTypesByTenant(
    QString tenantId) {
    QStringList drives;
    const auto libraries = connections().cloudLibraries();
    for (const auto& library : libraries)
        if (library.tenantId == tenantId) drives.append(library.libraryId);
    // Built before the wait: GCC 12 cannot keep a braced temporary across it.
    QStringList tenants;
    tenants.append(tenantId);
    // The true is the "active" filter of the query; the drives may be an empty list when the
    // connection has no library.
    co_return co_await getDocumentTypesByDocLib(drives, true, tenants);
}

// Returns the backend's own flag, so false means that nothing was deleted. A type without an id,
// an unresolved connection, an error answer and an answer that is no flag all throw instead.
QCoro::Task<bool> BackendClient::deleteDocumentType(BackEndDocumentTypeResult type) {
    if (!type.documentTypeId) throw BackendError("The document type is not stored");
    // The type's own connection is preferred; its library is looked up only when that one is
    // missing or empty. Deleting through another connection would send the request with the wrong
    // client.
    std::optional<QString> tenant = type.tenantId;
    if ((!tenant || tenant->isEmpty()) && type.documentLibraryGuid)
        tenant = connections().tenantForDrive(*type.documentLibraryGuid);
    if (!tenant || tenant->isEmpty())
        throw BackendError("No connection holds the record's library");
    auto client = getClient(tenant);
    json variables = {{"documentTypeId", *type.documentTypeId}};
    const auto result =
        co_await runDocument(std::move(client), kDeleteDocumentType, std::move(variables));
    if (result.hasException()) raise(result);
    // value() may be called on an object only, hence the test before it. A missing field becomes
    // null and is caught by the flag check below.
    const json answer =
        result.data.is_object() ? result.data.value("deleteDocumentType", json()) : json();
    if (!answer.is_boolean()) throw BackendError("The backend answered no result of the delete");
    co_return answer.get<bool>();
}

// Passes on the fields alone and drops failedTenants, so a caller that must tell a failed
// connection from one without fields has to use loadAllCustomFields.
QCoro::Task<std::vector<BackEndcustomFieldResult>> BackendClient::editorGetAllCustomFields(
    bool edit, QStringList driveIds, std::optional<QString> tenantId) {
    co_return (co_await loadAllCustomFields(edit, std::move(driveIds), std::move(tenantId))).fields;
}

// Works in two steps: sort the wanted libraries by connection, then ask the connections one after
// the other and append their fields in that order. Libraries L1 and L2 of T1 and D1 of T2 make two
// queries, one with [L1, L2] and one with [D1].
QCoro::Task<BackendClient::AllCustomFields> BackendClient::loadAllCustomFields(
    bool edit, QStringList driveIds, std::optional<QString> tenantId) {
    // One query per connection: its client, its library ids (or the connection's own id).
    std::vector<std::pair<QString, QStringList>> groups;
    // A given connection id takes precedence: one query goes out with an empty library list, and
    // driveIds is not consulted.
    if (tenantId) {
        groups.emplace_back(*tenantId, QStringList());
    } else {
        const auto libraries = connections().cloudLibraries();
        for (const auto& library : libraries) {
            // An empty driveIds means no filter, not "no library".
            if (!driveIds.isEmpty() && !driveIds.contains(library.libraryId)) continue;
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == library.tenantId; });
            // Inserting may move the vector's storage, so the iterator is taken anew from insert()
            // before it is used. New groups go to the end, which keeps the connections in order of
            // first appearance.
            if (group == groups.end()) group = groups.insert(groups.end(), {library.tenantId, {}});
            group->second.append(library.libraryId);
        }
    }
    AllCustomFields all;
    for (const auto& group : groups) {
        // One connection that cannot be asked leaves the others' fields.
        std::shared_ptr<graphql::GraphQLClient> client;
        // Only getting the client is guarded here, because runDocument reports an error answer
        // through its result, which is checked further down.
        try {
            client = getClient(group.first);
        } catch (const std::exception& e) {
            qDebug().noquote() << "Exception occured" << e.what();
            all.failedTenants.append(group.first);
            continue;
        }
        json variables = {{"driveIds", textArray(group.second)},
                          {"edit", edit},
                          {"tenantId", tenantId ? json(tenantId->toStdString()) : json(nullptr)}};
        const auto result =
            co_await runDocument(std::move(client), kAllCustomFields, std::move(variables));
        if (result.hasException()) {
            qDebug().noquote() << "Exception occured" << result.exception->firstMessage();
            all.failedTenants.append(group.first);
            continue;
        }
        // An answer without an error but also without a list throws out of the whole load; it is
        // not counted among failedTenants.
        for (const json& entry : answerList(result, "allCustomFields"))
            all.fields.push_back(BackEndcustomFieldResult::fromBackEnd(entry));
    }
    co_return all;
}

// Unlike deleteDocumentType, an error answer is reported as false here. Exceptions remain for a
// field without an id and for a connection that gives no client.
QCoro::Task<bool> BackendClient::editorDeleteCustomField(BackEndcustomFieldResult field,
                                                         std::optional<QString> tenantId) {
    if (!field.customFieldId) throw BackendError("The custom field is not stored");
    auto client = getClient(tenantId);
    json variables = {{"cfId", *field.customFieldId}};
    const auto result =
        co_await runDocument(std::move(client), kDeleteCustomField, std::move(variables));
    if (result.hasException()) co_return false;
    // A backend that answers false has not deleted the field.
    const json answer =
        result.data.is_object() ? result.data.value("deleteCustomField", json()) : json();
    // Anything but a plain true counts as not deleted, including a missing field or a null.
    co_return answer.is_boolean() && answer.get<bool>();
}

// The map is keyed by the guid found in each value, not by the ids asked for, so a document
// without values gets no entry. An error answer gives an empty map, which looks the same as no
// values at all.
QCoro::Task<std::map<QString, std::vector<BackEndcustomFieldValueResult>>>
BackendClient::getCustomFieldValues(QStringList documentIds, std::optional<QString> tenantId) {
    std::map<QString, std::vector<BackEndcustomFieldValueResult>> values;
    auto client = getClient(tenantId);
    json variables = {{"docGuids", textArray(documentIds)}};
    const auto result =
        co_await runDocument(std::move(client), kCustomFieldValues, std::move(variables));
    if (result.hasException()) co_return values;
    for (const json& document : answerList(result, "customFieldValuesByDocuementGuid")) {
        if (!document.is_array()) throw BackendError("A document's values are not a list");
        for (const json& element : document) {
            auto value = BackEndcustomFieldValueResult::fromBackEnd(element);
            // The lookup by guid is finished before push_back moves the value out, so the key is
            // still whole when it is read.
            values[value.documentGuid].push_back(std::move(value));
        }
    }
    co_return values;
}

// True only if the backend confirms the write with a plain true. Without a document nothing is
// sent and the result is false; a failure to get the client still throws.
QCoro::Task<bool> BackendClient::setCustomFields(std::optional<QString> documentId,
                                                 QString libraryId, std::optional<QString> markup,
                                                 std::vector<std::pair<int, QString>> values,
                                                 std::optional<QString> tenantId) {
    if (!documentId) co_return false;
    // Started as an explicit array so that no values are sent as [] and not as null, which the
    // query's non-null list type would refuse.
    json input = json::array();
    for (const auto& entry : values) {
        const QString& value = entry.second;
        // The text "null" is written as an empty value: the entry (6, "null") becomes key "6" with
        // value "".
        input.push_back(
            {{"key", QString::number(entry.first).toStdString()},
             {"value", value == QLatin1String("null") ? std::string() : value.toStdString()}});
    }
    auto client = getClient(tenantId);
    json variables = {{"docId", documentId->toStdString()},
                      {"input", std::move(input)},
                      {"docLibId", libraryId.toStdString()},
                      {"markup", markup ? json(markup->toStdString()) : json(nullptr)}};
    const auto result =
        co_await runDocument(std::move(client), kSetCustomFieldValue, std::move(variables));
    if (result.hasException()) co_return false;
    // The backend answers false when it did not store the values.
    const json answer =
        result.data.is_object() ? result.data.value("setCustomFieldValue", json()) : json();
    co_return answer.is_boolean() && answer.get<bool>();
}

// Sends the tags of a document with an empty list of custom fields. The caller gets no value back:
// returning normally means that the backend answered without an error.
QCoro::Task<void> BackendClient::registerTags(QString documentId, QString fileName,
                                              QString libraryId, QStringList tags,
                                              QString tenantId) {
    auto client = getClient(tenantId);
    json variables = {{"documentGuid", documentId.toStdString()},
                      {"documentLibraryGuid", libraryId.toStdString()},
                      {"tags", textArray(tags)},
                      {"tenant", tenantId.toStdString()},
                      {"filename", fileName.toStdString()},
                      {"customfields", json::array()}};
    const auto result =
        co_await runDocument(std::move(client), kRegisterTags, std::move(variables));
    // The upload must learn that its document was not registered.
    if (result.hasException()) {
        // The log names the connection, which the exception raised next does not carry: it holds
        // the server's first message only.
        qDebug().noquote() << result.exception->toString() + QStringLiteral(" (") +
                                  connections().describe(tenantId) + u')';
        raise(result);
    }
}

// The connection is derived from the library and the optional id by libraryTenant. An error answer
// gives an empty history, while a malformed one throws.
QCoro::Task<BackendClient::TagHistory> BackendClient::getTagHistory(
    QString documentId, QString driveId, std::optional<QString> tenantId) {
    auto client = getClient(libraryTenant(driveId, tenantId));
    json variables = {{"documentId", documentId.toStdString()}};
    const auto result = co_await runDocument(std::move(client), kTagsHistory, std::move(variables));
    if (result.hasException()) co_return TagHistory{};
    co_return groupTagHistory(answerList(result, "tagsHistory"));
}

// Groups keep the order in which their revision first appears, and changes keep their order within
// a group. Revisions 3, 2, 3 with values a, b, c give (3: a, c) and (2: b); nothing is sorted by
// number.
BackendClient::TagHistory BackendClient::groupTagHistory(const json& changes) {
    TagHistory history;
    // Revision -> its place in `history`, so that long histories group in one pass.
    QHash<int, std::size_t> placeOf;
    for (const json& element : changes) {
        BackEndTagHistory change = BackEndTagHistory::fromJson(element);
        auto place = placeOf.constFind(change.revision);
        if (place == placeOf.cend()) {
            // The size is taken before the group is appended, so it is the index the group is
            // about to get. An index stays valid when the vector grows, which a pointer would not.
            place = placeOf.insert(change.revision, history.size());
            history.push_back({change.revision, {}});
        }
        history[*place].second.push_back(std::move(change));
    }
    return history;
}

// Splits values such as "Red,Blue" into pieces, keeps the pieces that contain the text and are not
// there yet, and sorts the lot without regard to case. Single values pass unfiltered: "plain"
// stays even for the text "zzz".
std::vector<BackEndTagSuggestion> BackendClient::splitSuggestions(
    std::vector<BackEndTagSuggestion> suggestions, const QString& text) {
    const QString needle = text.toLower();
    // A piece never holds a comma, so only the single values and the pieces already added can
    // equal one: they are kept in a set, the combined values leave the list.
    std::vector<BackEndTagSuggestion> out;
    // Combined values wait until all single ones are known, so a single value wins over an equal
    // piece wherever it stands in the list. From "Red,Blue" and "red" come "Blue" and "red", not
    // "Red".
    std::vector<BackEndTagSuggestion> combined;
    out.reserve(suggestions.size());
    QSet<QString> known;
    known.reserve(qsizetype(suggestions.size()));
    for (BackEndTagSuggestion& s : suggestions) {
        if (s.value.contains(QLatin1Char(','))) {
            combined.push_back(std::move(s));
        } else {
            known.insert(s.value.toLower());
            out.push_back(std::move(s));
        }
    }
    for (const BackEndTagSuggestion& whole : combined) {
        for (const QString& piece : whole.value.split(QLatin1Char(','))) {
            if (piece.isEmpty()) continue;
            const QString lower = piece.toLower();
            // An empty text is contained in every piece, so nothing is filtered out then. For the
            // text "Y", the value "x1,y1" leaves only "y1".
            if (!lower.contains(needle) || known.contains(lower)) continue;
            known.insert(lower);
            // Each piece inherits the mapped field and value of the combined value it came from.
            out.push_back({piece, whole.mappedCustomField, whole.mappedValue});
        }
    }
    // Sorted by the lower-cased value, each lowered once.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) keys.emplace_back(out[i].value.toLower(), i);
    // Stability matters for single values that differ only in case: their keys are equal and they
    // keep their incoming order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BackEndTagSuggestion> sorted;
    sorted.reserve(out.size());
    // Every index occurs once among the keys, so no suggestion is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(out[key.second]));
    return sorted;
}

// The text is used twice: the server gets it for its search, and splitSuggestions applies it again
// to the pieces. An error answer gives no suggestions, but a malformed element throws.
QCoro::Task<std::vector<BackEndTagSuggestion>> BackendClient::getCustomFieldTagSuggestionsV2(
    int customFieldId, int documentTypeId, QString text, std::optional<QString> tenantId,
    std::optional<QString> libraryId) {
    auto client = getClient(tenantId);
    json variables = {{"customFieldId", customFieldId},
                      {"docTypeId", documentTypeId},
                      {"text", text.toStdString()},
                      {"libaryId", libraryId ? json(libraryId->toStdString()) : json(nullptr)}};
    const auto result =
        co_await runDocument(std::move(client), kSuggestionsV2, std::move(variables));
    if (result.hasException()) co_return std::vector<BackEndTagSuggestion>{};
    std::vector<BackEndTagSuggestion> suggestions;
    for (const json& element : answerList(result, "customFieldSuggestionsV2"))
        suggestions.push_back(BackEndTagSuggestion::fromJson(element));
    co_return splitSuggestions(std::move(suggestions), text);
}

}  // namespace corvanta
