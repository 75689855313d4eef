// The document search, its suggestions and indexing state, and the saved search views.
#include <QDebug>

#include "models/search_view.h"
#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The fields of a search hit, once without and once with `lastModified`.
#define CORVANTA_HIT_VALUES                                                                    \
    "customFieldValues { customFieldId value documentGuid customField { info customFieldName " \
    "driveId customFieldId tenantId type customFieldTypeENumber numberDisplayFormat "          \
    "mailOption customNumberPattern decimalDigits required order } } "                         \
    "documentLibrary { siteName documentLibraryGuid tenantId } "
// Kept apart from the values block so that kSearch can put the last-edited fields, and once
// `lastModified`, between the two. Each block ends with a space because neighbouring literals are
// joined as they are, and two field names would otherwise run together.
#define CORVANTA_HIT_REST                                                                       \
    "markup originalFilename tagLastEditedByUserUPN isTaskBoardItem externalPath documentGuid " \
    "documentLibraryGuid documentName fileModified fileCreated webUrl isFolder "                \
    "documentType { documentTypeId name documentLibraryGuid description isActive "              \
    "documentLibrary { tenantId documentLibraryGuid tenantId } } "

// The names after `$` must match the keys that getSearchEngineV2Results puts into its variables;
// `index`, `size` and `order` are handed on as pageIndex, pageSize and sortInfo. A hit is selected
// on two levels: the entries of mappedDocuments, and the document that holds them, which alone
// asks for `lastModified`.
constexpr const char* kSearch =
    "query ($searchText: String!, $tags: [String!]!, $documentType: [String!]!, "
    "$docLibGuids: [String!]!, $tenantIds: [String!], $index: Int, $size: Int, "
    "$order: [OrderOperationInput!], $filterOperations: [FilterOperationInput!], "
    "$searchType: Int, $includeTaskItems: Boolean!, $myActivities: Boolean) { "
    "searchResultsV2Elastic(searchText: $searchText, tags: $tags, documentType: $documentType, "
    "docLibGuids: $docLibGuids, pageIndex: $index, pageSize: $size, sortInfo: $order, "
    "filterOperations: $filterOperations, tenantIds: $tenantIds, searchType: $searchType, "
    "includeTaskItems: $includeTaskItems, myActivities: $myActivities) { "
    "documents { mappedDocuments { " CORVANTA_HIT_VALUES
    "tagLastEditedByUser tagsLastEditedDateTime " CORVANTA_HIT_REST "} " CORVANTA_HIT_VALUES
    "tagLastEditedByUser tagsLastEditedDateTime lastModified " CORVANTA_HIT_REST
    "} totalItemsCount pageSize pageIndex } }";

#undef CORVANTA_HIT_VALUES
#undef CORVANTA_HIT_REST

// A document type as the lists read it; `library` is the library's selection.
#define CORVANTA_TYPE(library)                                                                     \
    "documentTypeId " library                                                                      \
    " name description "                                                                           \
    "customFieldDocumentTypes { group order required defaultValue workflowManaged "                \
    "isAiPredictionColumn isAiContectColumn isExifTag isAiImageLabelingTag exifKey isAiKeyColumn " \
    "dateFormat saveHistory dateFormat overallSearch mappedField customField { customFieldId "     \
    "tenantId customFieldName driveId customFieldTypeENumber numberDisplayFormat mailOption "      \
    "customNumberPattern decimalDigits order required type info isExifTag isAiImageLabelingTag "   \
    "exifKey customFieldSelectionItems { text color info id order } } } "                          \
    "namingTemplate isAiDetectionEnabled documentLibraryGuid pathTemplate isTenantGlobal "         \
    "aIActionType aIScanPageNumber isListType additionalTenants allowSubfolders tenantId "         \
    "isActive tagGroups { name guid order } "
// Used by the view queries and by the document type suggestions, so it stays defined until after
// the last of them.
#define CORVANTA_TYPE_L2 CORVANTA_TYPE("documentLibrary { tenantId documentLibraryGuid tenantId }")

#define CORVANTA_VIEW_DRIVES                                                            \
    "selectedDrives { lib { id webUrl name description } site { id webUrl displayName " \
    "description } } "
// Field names in these strings go to the backend exactly as spelled here, so tidying up a spelling
// changes the query.
#define CORVANTA_VIEW_COLUMNS                                                                  \
    "selectedAddtionalCustomFields { customFieldId tenantId customFieldName driveId "          \
    "customFieldTypeENumber numberDisplayFormat mailOption customNumberPattern decimalDigits " \
    "order required type info isExifTag isAiImageLabelingTag exifKey "                         \
    "customFieldSelectionItems { text color info id order } } "
// The names ending in JsonText are selected without subfields, as plain values. The document types
// nest the full type selection, so a field added to CORVANTA_TYPE also enlarges the three view
// requests.
#define CORVANTA_VIEW_REST                                                                       \
    "selectedTagsJsonText name editable isPrivate isFavorite tableSortOperationJsonText "        \
    "filterOperationsJsonText orderOperationsJsonText selectedDocumentTypes { " CORVANTA_TYPE_L2 \
    "} "

// `isPrivate` is selected here and again in the shared block; GraphQL merges a field repeated in
// this way.
constexpr const char* kSearchViews =
    "query ($driveIds: [String!]!) { searchViews(driveIds: $driveIds) { id "
    "isPrivate " CORVANTA_VIEW_DRIVES CORVANTA_VIEW_COLUMNS CORVANTA_VIEW_REST "} }";

// Selects the same fields as kSearchViews, so SearchView::fromResponseMap can read a saved view
// just like a loaded one.
constexpr const char* kCreateOrUpdateSearchView =
    "mutation ($input: CreateSearchViewInput!) { createOrUpdateSearchView(input: $input) { id "
    "isPrivate " CORVANTA_VIEW_DRIVES CORVANTA_VIEW_COLUMNS CORVANTA_VIEW_REST "} }";

// Carries only the view's id. No wanted state is sent, so the outcome is left to the backend.
constexpr const char* kSetSearchViewFavourite =
    "mutation ($id: Long!) { setSearchViewFavourite(searchViewId: $id) { id "
    "isPrivate " CORVANTA_VIEW_COLUMNS CORVANTA_VIEW_DRIVES CORVANTA_VIEW_REST "} }";

#undef CORVANTA_VIEW_DRIVES
#undef CORVANTA_VIEW_COLUMNS
#undef CORVANTA_VIEW_REST

constexpr const char* kDeleteSearchView =
    "mutation ($id: Long!) { deleteSearchView(searchViewId: $id) }";

constexpr const char* kCanMakePublic =
    "query ($driveIds: [String!]!) { checkIfUserIsAllowedToCreatePublicView(driveIds: $driveIds) }";

constexpr const char* kDocumentTypeSuggestions =
    "query ($docLibs: [String!]!, $docTypes: [String!]!, $text: String!) { "
    "searchDocumentTypeSuggestions(docLibGuids: $docLibs, documentTypes: $docTypes, "
    "searchText:$text) { " CORVANTA_TYPE_L2 "} }";

// `docTypes` and `tags` are both filled from the chosen chips, split by their kind with
// chipValues.
constexpr const char* kCustomFieldSuggestions =
    "query ($docLibs: [String!]!, $docTypes: [String!]!, $text: String!, $tags: [String!]!) { "
    "searchCustomFieldSuggestions(docLibGuids: $docLibs, documentTypes: $docTypes, "
    "searchText:$text, tags:$tags) { value customField { customFieldName driveId type "
    "customFieldTypeENumber numberDisplayFormat mailOption customNumberPattern decimalDigits "
    "order folderGuid customFieldId tenantId required isExifTag isAiImageLabelingTag exifKey "
    "customFieldSelectionItems { color text id order } } } }";

// The answer is an object that wraps the list, so getIndexingStatusByDriveIds has to unpack
// `driveIds` a second time below the root field.
constexpr const char* kIndexingStatus =
    "query ($driveIds: [String!]!) { indexingStatusByDriveIds(driveIds: $driveIds) { driveIds } }";

#undef CORVANTA_TYPE_L2
#undef CORVANTA_TYPE

// The values of the chips of one kind, in chip order.
json chipValues(const std::vector<BackEndQuickResult>& chips, TagType kind) {
    // Starts as an array so that no matching chip gives [] and not null: the queries declare these
    // variables as [String!]!, which refuses null.
    json out = json::array();
    for (const auto& chip : chips)
        if (chip.tagType == kind) out.push_back(chip.value.toStdString());
    return out;
}

// The answer's root field; an answer without it is an error of the backend.
const json& rootField(const graphql::GraphQLResult& result, const char* field) {
    // A field that is present but null passes, so callers still check the shape of what they get.
    // The returned reference points into `result`, which has to stay alive while it is read;
    // callers keep it in a local.
    if (!result.data.is_object() || !result.data.contains(field))
        throw BackendError(std::string("The backend answered without ") + field);
    return result.data.at(field);
}

// A temporary aggregate inside co_await is destroyed twice by GCC 12: variables are built
// outside the awaited expression.
json idVariables(int id) {
    // The doubled braces make an object of one pair: id 5 becomes {"id": 5}.
    return json{{"id", id}};
}

// Serves the calls whose caller has to learn that a change or a check failed. The search and the
// suggestions test hasException themselves and answer with nullopt or an empty list.
void raiseError(const graphql::GraphQLResult& result) {
    if (result.hasException()) throw BackendError(result.exception->firstMessage().toStdString());
}

}  // namespace

// Takes in libraries marked global too, unlike the groups built in getSearchViews.
QStringList BackendClient::driveIds() const {
    QStringList ids;
    for (const BackendLibrary& library : connections().cloudLibraries()) ids << library.libraryId;
    return ids;
}

// Gives nullopt when the backend reports an error. Throws BackendError when a drive alias cannot
// be resolved or the answer lacks its root field, so callers have to handle both.
QCoro::Task<std::optional<BackEndSearchResultV2>> BackendClient::getSearchEngineV2Results(
    SearchEngineQuery query) {
    json libraries = json::array();
    const QStringList cloud = driveIds();
    for (const QString& id : query.driveIds) {
        // An id containing "/me" is replaced by the first cloud library id that contains it as
        // text. With cloud ids "L1" and "abc/x/me", the query ids "L1" and "x/me" are sent as "L1"
        // and "abc/x/me".
        if (!id.contains(QLatin1String("/me"))) {
            libraries.push_back(id.toStdString());
            continue;
        }
        // A personal drive's alias stands for the cloud library that holds it.
        const auto it = std::find_if(cloud.cbegin(), cloud.cend(),
                                     [&id](const QString& c) { return c.contains(id); });
        // Dropping the id instead would search fewer libraries than were asked for, without the
        // user noticing.
        if (it == cloud.cend())
            throw BackendError("No cloud library holds the drive " + id.toStdString());
        libraries.push_back(it->toStdString());
    }
    // Stays null when no sorting was asked for, which the nullable `$order` allows; a sort list
    // that is present but empty goes out as [].
    json order = nullptr;
    if (query.sort) {
        order = json::array();
        for (const auto& key : *query.sort) order.push_back(json(key.toBackendJson()));
    }
    // Follows the same rule as the order: null for no filters, an array for a list that was given.
    json filters = nullptr;
    if (query.filterOperations) {
        filters = json::array();
        for (const auto& row : *query.filterOperations) filters.push_back(json(row.toWireJson()));
    }
    // Absent values follow the types declared in kSearch. `$tags` must not be null, so missing
    // tags become [], while `$tenantIds` may be null and does. An empty search text is sent as
    // "*". The enum is cast because `$searchType` is an Int.
    json variables = {
        {"searchText",
         query.searchText.isEmpty() ? std::string("*") : query.searchText.toStdString()},
        {"tags", query.tags ? textArray(*query.tags) : json::array()},
        {"documentType", textArray(query.documentTypes)},
        {"docLibGuids", std::move(libraries)},
        {"tenantIds", query.tenantIds ? textArray(*query.tenantIds) : json(nullptr)},
        {"index", query.pageIndex},
        {"size", query.pageSize},
        {"searchType", int(query.searchType)},
        {"includeTaskItems", query.includeTaskItems},
        {"myActivities", query.isMyActivities},
        {"order", std::move(order)},
        {"filterOperations", std::move(filters)},
    };
    // One request through the primary client covers the whole search; the connections to look in
    // travel as `tenantIds`.
    auto client = primaryClient();
    const auto result = co_await runDocument(std::move(client), kSearch, std::move(variables));
    if (result.hasException()) co_return std::nullopt;
    co_return BackEndSearchResultV2::fromBackEnd(rootField(result, "searchResultsV2Elastic"));
}

// Loads the views of one connection. An empty list means it has none, nullopt that they could not
// be loaded. Standard exceptions are caught and logged here, so getSearchViews can await several
// of these without one failing connection ending the others.
QCoro::Task<std::optional<std::vector<SearchView>>> BackendClient::loadSearchViewsForGroup(
    QStringList driveIds, QString tenantId) {
    try {
        auto client = getClient(tenantId);
        json variables = {{"driveIds", textArray(driveIds)}};
        const auto result =
            co_await runDocument(std::move(client), kSearchViews, std::move(variables));
        if (result.hasException()) {
            logger().w(QStringLiteral("The saved search views of the connection %1 could not be "
                                      "loaded")
                           .arg(connections().describe(tenantId)),
                       result.exception->toString());
            co_return std::nullopt;
        }
        const json& list = rootField(result, "searchViews");
        // Thrown to the handler at the end of this method, which logs it and lets the load end as
        // nullopt.
        if (!list.is_array()) throw BackendError("The backend answered no list of views");
        std::vector<SearchView> views;
        for (const json& entry : list) {
            // One view that cannot be read does not hide the connection's other views.
            try {
                views.push_back(SearchView::fromResponseMap(entry));
            } catch (const std::exception& e) {
                logger().w(QStringLiteral("A saved search view cannot be read"),
                           QString::fromUtf8(e.what()));
            }
        }
        co_return views;
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The saved search views of the connection %1 could not be "
                                  "loaded")
                       .arg(connections().describe(tenantId)),
                   QString::fromUtf8(e.what()));
    }
    // Reached only after the handler above, since the try block otherwise returns or throws.
    co_return std::nullopt;
}

namespace {

// Loads one connection's views and joins them to `answer` when they arrive; an id already
// joined keeps its first arrival.
QCoro::Task<void> joinGroup(QCoro::Task<std::optional<std::vector<SearchView>>> load,
                            std::shared_ptr<SearchViewsAnswer> answer) {
    // The load is already under way when it is passed in, as a QCoro task starts when its function
    // is called; here it is only waited for.
    auto views = co_await std::move(load);
    if (!views) {
        // A failed connection adds no views but marks the whole answer as incomplete, and the
        // views of the others are kept.
        answer->complete = false;
        co_return;
    }
    for (SearchView& view : *views) {
        // Compares by id across connections: if two of them deliver view 7, the one that arrived
        // first stays. Nothing is awaited between this check and the push, so on one event loop no
        // other group can add the same id in between.
        const bool known = std::any_of(answer->views.begin(), answer->views.end(),
                                       [&view](const SearchView& v) { return v.id == view.id; });
        if (!known) answer->views.push_back(std::move(view));
    }
}

}  // namespace

// Asks the connections side by side and merges their views. The views stand in order of arrival,
// so their order can differ from one call to the next. A caller should look at `complete` before
// taking a missing view as deleted.
QCoro::Task<SearchViewsAnswer> BackendClient::getSearchViews() {
    // The cloud libraries by connection, connections in order of first appearance.
    std::vector<std::pair<QString, QStringList>> groups;
    for (const BackendLibrary& library : connections().cloudLibraries()) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == library.tenantId; });
        if (it == groups.end()) {
            // The push may move the vector's storage and leave `it` dangling, so it is taken anew
            // right after.
            groups.push_back({library.tenantId, {}});
            it = std::prev(groups.end());
        }
        // The group exists even if its library is global and adds no id. With A on T1, a global G
        // on T1 and a global H on T2, the groups are T1 with [A] and T2 with an empty list, and T2
        // is still asked.
        if (!library.isGlobal) it->second << library.libraryId;
    }
    // Every request starts at once; each joins its views as it finishes.
    auto answer = std::make_shared<SearchViewsAnswer>();
    // The answer is shared with the running tasks, so it lives as long as any of them may still
    // write to it.
    std::vector<QCoro::Task<void>> running;
    // The ids and the tenant are copied into the task's parameters, so a load does not depend on
    // `groups` while it is suspended.
    for (const auto& [tenantId, ids] : groups)
        running.push_back(joinGroup(loadSearchViewsForGroup(ids, tenantId), answer));
    // Waiting in list order does not delay the later tasks, which are already running; it only
    // makes sure that all have finished.
    for (auto& task : running) co_await std::move(task);
    // Read only after the last wait, when neither `views` nor `complete` can change any more.
    co_return *answer;
}

// Picks the connection a view is stored on. The first selected library decides alone: if
// tenantForDrive finds nothing for it, the document types are not tried. Without a library the
// first document type's tenant counts, and an empty one is given as nullopt. A view with neither
// throws, so callers that accept such views have to test for it first.
std::optional<QString> BackendClient::saveConnectionOf(const SearchView& view) const {
    if (!view.selectedDrives.empty())
        return connections().tenantForDrive(view.selectedDrives.front().lib.id);
    if (!view.selectedDocumentTypes.empty()) {
        const auto& tenant = view.selectedDocumentTypes.front().tenantId;
        if (tenant && !tenant->isEmpty()) return tenant;
        return std::nullopt;
    }
    throw BackendError("A search view needs a library or a document type to be saved");
}

// Creates or changes a view and returns it as the backend answered it, so callers should go on
// with the result and not with their argument. A view without library and document type throws
// before anything is sent.
QCoro::Task<SearchView> BackendClient::updateOrCreateSearchView(SearchView view) {
    auto client = getClient(saveConnectionOf(view));
    json variables = {{"input", json(view.toRequestMap())}};
    const auto result =
        co_await runDocument(std::move(client), kCreateOrUpdateSearchView, std::move(variables));
    raiseError(result);
    co_return SearchView::fromResponseMap(rootField(result, "createOrUpdateSearchView"));
}

QCoro::Task<void> BackendClient::setSearchViewFavorite(SearchView view) {
    // Public and private views find their connection differently. A public view takes the tenant
    // of the cloud library that matches its first drive, or of its first document type. A private
    // one goes where saveConnectionOf would store it. Whatever remains unset goes to the primary
    // client.
    std::optional<QString> tenant;
    if (view.isPublic) {
        if (!view.selectedDrives.empty()) {
            for (const BackendLibrary& library : connections().cloudLibraries())
                if (library.libraryId == view.selectedDrives.front().lib.id) {
                    tenant = library.tenantId;
                    break;
                }
        } else if (!view.selectedDocumentTypes.empty()) {
            tenant = view.selectedDocumentTypes.front().tenantId;
        }
    } else if (!view.selectedDrives.empty() || !view.selectedDocumentTypes.empty()) {
        tenant = saveConnectionOf(view);
    }
    // The tenant of a public view's document type is taken over unchecked and may be empty, which
    // has to count as none for the choice below.
    if (tenant && tenant->isEmpty()) tenant.reset();
    auto client = tenant ? getClient(tenant) : primaryClient();
    const auto result =
        co_await runDocument(std::move(client), kSetSearchViewFavourite, idVariables(view.id));
    raiseError(result);
}

QCoro::Task<void> BackendClient::deleteSearchView(SearchView view) {
    // A view is deleted where it is stored: on the connection a save sends it to.
    std::optional<QString> tenant;
    // The test keeps saveConnectionOf from throwing for a view with neither library nor document
    // type; such a view is deleted through the primary client.
    if (!view.selectedDrives.empty() || !view.selectedDocumentTypes.empty())
        tenant = saveConnectionOf(view);
    auto client = tenant ? getClient(tenant) : primaryClient();
    const auto result =
        co_await runDocument(std::move(client), kDeleteSearchView, idVariables(view.id));
    raiseError(result);
}

QCoro::Task<bool> BackendClient::userCanMakeSearchViewPublic(QStringList driveIds,
                                                             std::optional<QString> tenantId) {
    // The tenant counts only when no drives are given. Drives ["d1"] with tenant "T2" ask the
    // primary client, no drives with "T2" ask T2, and a missing tenant means the primary client in
    // both cases.
    const bool primary = !tenantId || !driveIds.isEmpty();
    auto client = primary ? primaryClient() : getClient(tenantId);
    json variables = {{"driveIds", textArray(driveIds)}};
    const auto result =
        co_await runDocument(std::move(client), kCanMakePublic, std::move(variables));
    raiseError(result);
    const json& allowed = rootField(result, "checkIfUserIsAllowedToCreatePublicView");
    // Null or text is refused and not read as false, so the caller can tell a broken answer from a
    // denied permission.
    if (!allowed.is_boolean()) throw BackendError("The backend answered no yes or no");
    co_return allowed.get<bool>();
}

// Suggests document types for the typed text, narrowed by the chosen chips and libraries. An error
// reported by the backend gives an empty list, as does a root field that is null, but an answer
// without the root field throws.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> BackendClient::getDocumentTypeSuggestions(
    std::optional<QString> searchText, std::vector<BackEndQuickResult> chips,
    QStringList libraryIds) {
    // `$text` must not be null, so a missing search text goes out as an empty string.
    json variables = {{"docLibs", textArray(libraryIds)},
                      {"docTypes", chipValues(chips, TagType::documentType)},
                      {"text", searchText.value_or(QString()).toStdString()}};
    auto client = primaryClient();
    const auto result =
        co_await runDocument(std::move(client), kDocumentTypeSuggestions, std::move(variables));
    std::vector<BackEndDocumentTypeResult> types;
    if (result.hasException()) co_return types;
    const json& list = rootField(result, "searchDocumentTypeSuggestions");
    if (list.is_array())
        for (const json& entry : list)
            types.push_back(BackEndDocumentTypeResult::fromBackEnd(entry));
    co_return types;
}

// Turns the suggested field values into chips of the kind customField, which can be passed back in
// `chips` to narrow the next request. Errors are treated as in getDocumentTypeSuggestions.
QCoro::Task<std::vector<BackEndQuickResult>> BackendClient::getCustomFieldSuggestions(
    std::optional<QString> searchText, std::vector<BackEndQuickResult> chips,
    QStringList libraryIds) {
    json variables = {{"docLibs", textArray(libraryIds)},
                      {"docTypes", chipValues(chips, TagType::documentType)},
                      {"text", searchText.value_or(QString()).toStdString()},
                      {"tags", chipValues(chips, TagType::customField)}};
    auto client = primaryClient();
    const auto result =
        co_await runDocument(std::move(client), kCustomFieldSuggestions, std::move(variables));
    std::vector<BackEndQuickResult> out;
    if (result.hasException()) co_return out;
    const json& list = rootField(result, "searchCustomFieldSuggestions");
    if (!list.is_array()) co_return out;
    for (const json& entry : list) {
        BackEndQuickResult chip;
        // An entry that is no object, or has no `value`, is read as null and still yields a chip,
        // so the list keeps one chip per entry.
        const json value = entry.is_object() ? entry.value("value", json()) : json();
        if (value.is_null()) {
            // The word "null" stands for a missing value, both shown and sent back as a tag. No
            // multiTagItems are set for it.
            chip.text = chip.value = QStringLiteral("null");
        } else {
            // A value that is not text is written as JSON, so the number 12.5 becomes "12.5" and
            // true becomes "true".
            chip.text = chip.value = value.is_string()
                                         ? QString::fromStdString(value.get<std::string>())
                                         : QString::fromStdString(value.dump());
            // Splits the value at commas for the single tags and leaves out empty parts: "A,B,,C"
            // gives A, B and C, while the chip's text keeps the whole string. Blanks around a part
            // are not trimmed.
            std::vector<QString> items;
            for (const QString& part : chip.value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                items.push_back(part);
            chip.multiTagItems = std::move(items);
        }
        chip.tagType = TagType::customField;
        // The object test has to come first, because looking up the key with at() throws on
        // anything that is not an object.
        if (entry.is_object() && entry.contains("customField") &&
            !entry.at("customField").is_null())
            chip.customField = BackEndcustomFieldResult::fromBackEnd(entry.at("customField"));
        out.push_back(std::move(chip));
    }
    co_return out;
}

// Returns the drives the backend names as being indexed. Failures are logged and answered with an
// empty list, so callers need no handler but cannot tell a failure from nothing being indexed.
QCoro::Task<QStringList> BackendClient::getIndexingStatusByDriveIds(
    std::optional<QStringList> ids) {
    QStringList indexing;
    try {
        auto client = primaryClient();
        // Without ids all cloud libraries are asked about; a list that is given but empty is sent
        // as it is.
        json variables = {{"driveIds", textArray(ids.value_or(driveIds()))}};
        const auto result =
            co_await runDocument(std::move(client), kIndexingStatus, std::move(variables));
        // This and the two shape checks below throw into the method's own handler, so the three
        // cases are logged in one place.
        if (result.hasException())
            throw BackendError(result.exception->firstMessage().toStdString());
        const json& status = rootField(result, "indexingStatusByDriveIds");
        if (!status.is_object() || !status.contains("driveIds") ||
            !status.at("driveIds").is_array())
            throw BackendError("The backend answered no drive ids");
        for (const json& id : status.at("driveIds"))
            indexing << (id.is_string() ? QString::fromStdString(id.get<std::string>())
                                        : QString::fromStdString(id.dump()));
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getIndexingStatusByDriveIds"),
                   QString::fromUtf8(e.what()));
        // Drops ids collected before the error, so a caller does not get part of a list as if it
        // were whole.
        indexing.clear();
    }
    co_return indexing;
}

}  // namespace corvanta
