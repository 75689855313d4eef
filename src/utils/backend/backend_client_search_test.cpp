/*
 * Runs BackendClient's searches, saved views, suggestions and type lookups against a scripted
 * GraphQL peer and checks both ends of each exchange. A test sets the peer's scenario, runs a
 * client coroutine through runTask, then compares the returned value and the variables or
 * authorization header the peer recorded. The scenario has to be in place before the call that
 * depends on it. The fixture supplies two connections, T1 and T2, with their libraries, so that a
 * test can tell from the token or the driveIds which connection was used.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "models/search_view.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

// Builds one stored document. The library id goes in twice, on the document and in its nested
// documentLibrary, so the two cannot disagree. The type is fixed to 7, "Invoice", and the dates
// are fixed too, so a test that needs another value overwrites it afterwards.
json hit(const char* id, const char* lib, const char* tenant, const char* name,
         json values = json::array()) {
    return {{"documentGuid", id},
            {"documentLibraryGuid", lib},
            {"documentName", name},
            {"externalPath", "/drives/x/root:/Invoices"},
            {"fileCreated", "2024-03-05T14:30:00Z"},
            {"fileModified", "2024-03-06T10:00:00Z"},
            {"documentLibrary",
             {{"siteName", "Finance"}, {"documentLibraryGuid", lib}, {"tenantId", tenant}}},
            {"documentType", {{"documentTypeId", 7}, {"name", "Invoice"}}},
            {"customFieldValues", values}};
}

// Builds one custom-field value. The field id appears both outside and inside customField, and the
// name is derived from it: field 12 is named "F12". The kind is the type number the client reads
// to interpret the text.
json value(int field, int kind, const char* text) {
    return {{"value", text},
            {"customFieldId", field},
            {"customField",
             {{"customFieldId", field},
              {"customFieldName", "F" + std::to_string(field)},
              {"customFieldTypeENumber", kind}}}};
}

// Builds a document type holding exactly one custom field, number 12. The lookup by id later
// counts on that when it expects customFields to have size 1.
json typeRecord(int id, const char* name, const char* tenant) {
    return {
        {"documentTypeId", id},
        {"name", name},
        {"tenantId", tenant},
        {"isActive", true},
        {"customFieldDocumentTypes",
         {{{"order", 0},
           {"customField",
            {{"customFieldId", 12}, {"customFieldName", "Due"}, {"customFieldTypeENumber", 4}}}}}}};
}

class BackendSearchTest : public BackendPeerTest {
protected:
    // The base set-up runs first, before peer.host() is read for the setting.
    void SetUp() override {
        BackendPeerTest::SetUp();
        // The override sits in the shared ServiceSettings instance, so it has to be set before a
        // test's client sends its first request.
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        // Both connections belong to the same user name, so only the tenant, the connection name
        // and the token (tok-T1 or tok-T2) tell them apart.
        connections.list = {backendConnection("T1", "SP", "me@x.test", true),
                            backendConnection("T2", "DRACOON", "me@x.test", false)};
        connections.drives = {{"lib-1", "T1"}, {"lib-2", "T2"}};
        // The last value marks a global library. T2_ALL_ is the only one, which lets the tests
        // show where global libraries are left out (views) and where they are sent (indexing
        // status).
        connections.libraries = {{"lib-1", "T1", false},
                                 {"b!personal/me-drive", "T1", false},
                                 {"lib-2", "T2", false},
                                 {"T2_ALL_", "T2", true}};
    }
    // The requests of a root field, every one valid against the schema.
    std::vector<json> requestsOf(const std::string& field) {
        // The schema check covers each recorded request, not just those of the wanted field, and
        // uses EXPECT so that one invalid request does not stop the collection. The order of
        // peer.requests() is kept, so back() is the latest match.
        std::vector<json> out;
        for (const auto& r : peer.requests()) {
            EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
            // The added bracket keeps a field from matching a longer name that begins with it. A
            // body without a query counts as an empty text and is passed over.
            if (r["body"].value("query", std::string()).find(field + "(") != std::string::npos)
                out.push_back(r);
        }
        return out;
    }
    // These are fixture members, so they outlive the client that each test creates as a local.
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
};

}  // namespace

// The search sends what the query names as GraphQL variables (texts that look like GraphQL or
// JSON stay data) and reads real totals and pages.
TEST_F(BackendSearchTest, TheSearchSendsItsVariablesAndReadsPagesWithTotals) {
    BackendClient client(connections, tokens, clock);
    // Ids d0 to d64 lie in lib-1 and one more document, "odd", in lib-2. A search limited to T1's
    // drives must therefore count 65, not 66.
    json docs = json::array();
    for (int i = 0; i < 65; ++i)
        docs.push_back(hit(("d" + std::to_string(i)).c_str(), "lib-1", "T1",
                           ("Invoice " + std::to_string(i) + ".pdf").c_str(),
                           {value(12, 4, "2024-03-05"), value(13, 0, "Nordwind GmbH")}));
    docs.push_back(hit("odd", "lib-2", "T2", "Budget } $x \"quoted\".xlsx"));
    // Only d3 gets the unreadable date. It falls on page 0, so the first query, which reads page
    // 1, does not meet it.
    docs[3]["fileModified"] = "not a date";
    peer.setScenario({{"data", {{"searchDocuments", docs}}}});

    SearchEngineQuery query;
    // The short form "/me-drive" has to be resolved to the library whose id ends with it, so
    // "b!personal/me-drive" is what should arrive in docLibGuids.
    query.driveIds = {"lib-1", "/me-drive"};
    // Pages count from 0 and hold 60 hits: page 1 starts at d60 and has 65 - 60 = 5 files.
    query.pageIndex = 1;
    BackEndFilterOperation due;
    due.keyName = QStringLiteral("12");
    due.filterOperator = FilterOperator::between;
    due.value1 = QStringLiteral("2024-03-05T00:00:00");
    due.value2 = QStringLiteral("2024-03-31T23:59:00");
    // The display value is for showing only. It must not turn up in the filterOperations that are
    // sent.
    due.displayValue1 = QStringLiteral("shown only");
    due.customField = BackEndcustomFieldResult{};
    due.customField->customFieldId = 12;
    // The type number decides how the values are written: with 4, "2024-03-05T00:00:00" is sent as
    // "202403050000".
    due.customField->typeNumber = 4;
    query.filterOperations = std::vector<BackEndFilterOperation>{due};
    const auto page = runTask(client.getSearchEngineV2Results(query));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->totalItemsCount, 65);
    EXPECT_EQ(page->pageIndex, 1);
    ASSERT_EQ(page->files.size(), 5u);
    EXPECT_EQ(page->files[0].documentGuid, "d60");

    // Parts the query leaves out still have a defined form: no text becomes "*", no tags an empty
    // list, no tenants and no order null.
    auto sent = requestsOf("searchResultsV2Elastic").back()["body"]["variables"];
    EXPECT_EQ(sent["searchText"], "*");
    EXPECT_EQ(sent["docLibGuids"], json({"lib-1", "b!personal/me-drive"}));
    EXPECT_EQ(sent["tags"], json::array());
    EXPECT_TRUE(sent["tenantIds"].is_null());
    EXPECT_TRUE(sent["order"].is_null());
    EXPECT_EQ(sent["size"], 60);
    EXPECT_EQ(sent["filterOperations"], json({{{"combineOperator", 1},
                                               {"keyName", "12"},
                                               {"filterOperator", 4},
                                               {"value1", "202403050000"},
                                               {"value2", "202403312359"}}}));

    // A hit whose date cannot be read keeps the hit.
    query.pageIndex = 0;
    query.filterOperations.reset();
    // An empty sort list differs from an unset one: it is sent as [] where the query above sent
    // null.
    query.sort = std::vector<BackEndOrderOperation>{};
    const auto first = runTask(client.getSearchEngineV2Results(query));
    ASSERT_TRUE(first.has_value());
    // Index 3 of page 0 is d3, whose fileModified was overwritten above. The date is empty, yet
    // the hit keeps its place.
    EXPECT_FALSE(first->files[3].modifiedDate.has_value());
    EXPECT_EQ(requestsOf("searchResultsV2Elastic").back()["body"]["variables"]["order"],
              json::array());

    // Quotes, braces, "$", line breaks and 10,000 characters reach the peer as the text itself.
    const QString odd =
        QStringLiteral("Budget } $x \"quoted\"\n") + QString(10000, QLatin1Char('x'));
    query.searchText = odd;
    query.driveIds = {"lib-2"};
    runTask(client.getSearchEngineV2Results(query));
    EXPECT_EQ(requestsOf("searchResultsV2Elastic").back()["body"]["variables"]["searchText"],
              odd.toStdString());
    query.searchText = QStringLiteral("Budget } $x");
    const auto found = runTask(client.getSearchEngineV2Results(query));
    // Both conditions stand in one ASSERT, so the line below never reads a missing page or an
    // empty list. The single hit is "odd", the one document in lib-2.
    ASSERT_TRUE(found && found->files.size() == 1u);
    EXPECT_EQ(found->files[0].documentName, "Budget } $x \"quoted\".xlsx");
}

// Failures: an error answer is none, a "/me" drive no cloud library holds and a date that is
// no date fail before sending.
TEST_F(BackendSearchTest, SearchFailuresAreNoneOrRaisedBeforeSending) {
    BackendClient client(connections, tokens, clock);
    SearchEngineQuery query;
    query.driveIds = {"lib-1"};
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_FALSE(runTask(client.getSearchEngineV2Results(query)).has_value());
    // The failure is cleared here, so the exceptions below cannot come from the peer's error
    // answer.
    peer.setScenario(json::object());
    // The count is taken after the one search that was really sent. Comparing it again at the end
    // shows that neither of the two bad queries reached the peer.
    const auto before = requestsOf("searchResultsV2Elastic").size();
    query.driveIds = {"/me-unknown"};
    EXPECT_THROW(runTask(client.getSearchEngineV2Results(query)), std::exception);
    // A valid drive is put back so that the date is the only thing left to reject.
    query.driveIds = {"lib-1"};
    BackEndFilterOperation bad;
    bad.keyName = QStringLiteral("12");
    bad.value1 = QStringLiteral("yesterday");
    bad.customField = BackEndcustomFieldResult{};
    bad.customField->typeNumber = 5;
    query.filterOperations = std::vector<BackEndFilterOperation>{bad};
    EXPECT_THROW(runTask(client.getSearchEngineV2Results(query)), std::exception);
    EXPECT_EQ(requestsOf("searchResultsV2Elastic").size(), before);
}

// Views of two connections are joined without repeating an id; an unreadable view is left out
// alone; a failing connection makes the list incomplete; private views reach their owner only.
TEST_F(BackendSearchTest, ViewsOfAllConnectionsSkipOnlyWhatCannotBeRead) {
    BackendClient client(connections, tokens, clock);
    // The fields ending in JsonText hold JSON inside a string, so the client has to parse them a
    // second time. The broken variants below replace just one of those strings.
    const json input = {
        {"id", 0},
        {"name", "Open invoices"},
        {"isPrivate", true},
        {"selectedDocumentTypesIds", {7}},
        {"selectedDriveIds", {"lib-1"}},
        {"tableSortOperationJsonText",
         R"({"type":3,"keyName":"TagsEdited","desc":true,"name":null})"},
        {"selectedTagsJsonText", "[]"},
        {"filterOperationsJsonText",
         R"([{"combineOperator":1,"keyName":"12","filterOperator":1,"value1":"x","value2":"","displayValue1":null,"customField":null}])"},
        {"orderOperationsJsonText", "[]"},
        {"selectedAdditionalTagsIds", json::array()}};
    json stored = json::array();
    stored.push_back({{"id", 7},
                      {"owner", "me@x.test"},
                      {"connection", "SP"},
                      {"name", "Mine"},
                      {"isPrivate", true},
                      {"favoriteOf", {"me@x.test"}},
                      {"input", input}});
    // Another owner's private view on a connection the user can read: id 8 must be missing from
    // the result.
    stored.push_back({{"id", 8},
                      {"owner", "other@x.test"},
                      {"connection", "SP"},
                      {"name", "Theirs private"},
                      {"isPrivate", true},
                      {"input", input}});
    // Repeats id 7 on the other connection. Only one of the two may survive the join, and the test
    // does not fix which, so the lookup further down accepts either name.
    stored.push_back({{"id", 7},
                      {"owner", "me@x.test"},
                      {"connection", "DRACOON"},
                      {"name", "Same id"},
                      {"isPrivate", false},
                      {"input", input}});
    json broken = input;
    // This text cannot be parsed as JSON at all, whereas the next variant parses but holds an
    // operator number, 42, that the client does not know. Each must cost only its own view.
    broken["filterOperationsJsonText"] = "not json";
    stored.push_back({{"id", 9},
                      {"owner", "me@x.test"},
                      {"connection", "DRACOON"},
                      {"name", "Broken"},
                      {"isPrivate", false},
                      {"input", broken}});
    json unknownOperator = input;
    unknownOperator["filterOperationsJsonText"] =
        R"([{"combineOperator":1,"keyName":"12","filterOperator":42,"value1":"x"}])";
    stored.push_back({{"id", 10},
                      {"owner", "me@x.test"},
                      {"connection", "DRACOON"},
                      {"name", "Unknown op"},
                      {"isPrivate", false},
                      {"input", unknownOperator}});
    stored.push_back({{"id", 11},
                      {"owner", "me@x.test"},
                      {"connection", "DRACOON"},
                      {"name", "Readable"},
                      {"isPrivate", false},
                      {"input", input}});
    // Type 7 is supplied because the views refer to it in selectedDocumentTypesIds.
    peer.setScenario(
        {{"data", {{"searchViews", stored}, {"searchTypes", {typeRecord(7, "Invoice", "T1")}}}}});

    const SearchViewsAnswer answer = runTask(client.getSearchViews());
    // The flag reports connections that failed, not views that were skipped: it stays true
    // although views 9 and 10 are dropped.
    EXPECT_TRUE(answer.complete);
    std::vector<int> ids;
    for (const auto& v : answer.views) ids.push_back(v.id);
    // The order in which the connections' views are joined is not part of the check, so the ids
    // are sorted first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{7, 11}));
    const auto mine =
        std::find_if(answer.views.begin(), answer.views.end(),
                     [](const SearchView& v) { return v.name == "Mine" || v.name == "Same id"; });
    ASSERT_NE(mine, answer.views.end());
    // The sort operation comes out of tableSortOperationJsonText, so its presence shows that the
    // nested JSON was read.
    ASSERT_TRUE(mine->tableSortOperation.has_value());
    EXPECT_EQ(mine->tableSortOperation->keyName, "TagsEdited");
    // Each connection was asked for its own, non-global libraries.
    std::vector<json> asked;
    for (const auto& r : requestsOf("searchViews"))
        asked.push_back(r["body"]["variables"]["driveIds"]);
    // One request per connection is expected, in either order. The list with lib-2 alone shows
    // that the global T2_ALL_ was left out.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NE(std::find(asked.begin(), asked.end(), json({"lib-2"})), asked.end());

    // A connection whose views fail is named in the log, for the user to know which one to
    // look at; the console stays quiet.
    peer.reset();
    // One of the two connections is refused while the other still answers, so the result is
    // partial rather than empty.
    peer.setScenario({{"data", {{"searchViews", stored}}}, {"refuse", {{"searchViews", {1}}}}});
    QTemporaryDir dir;
    // The log goes to a temporary file for this one call. The path is cleared again before the
    // file is read and its directory removed.
    logger().setOutputPath(dir.filePath("log.txt"));
    const SearchViewsAnswer partial = runTask(client.getSearchViews());
    logger().setOutputPath(QString());
    EXPECT_FALSE(partial.complete);
    const QString log = QString::fromUtf8(readFile(dir.filePath("log.txt")));
    EXPECT_TRUE(log.contains(QRegularExpression(
        "The saved search views of the connection me@x.test, (SP|DRACOON) could not be loaded")))
        << log.toStdString();
}

// Save on the view's connection, favourite flip, delete where it is stored, and the public check's
// client.
TEST_F(BackendSearchTest, ViewWritesGoToTheViewsConnection) {
    BackendClient client(connections, tokens, clock);
    peer.setScenario({{"data", {{"searchTypes", {typeRecord(7, "Invoice", "T2")}}}}});
    SearchView view;
    view.name = QStringLiteral("Quote \" and { brace");
    BackEndDocumentTypeResult invoice;
    invoice.documentTypeId = 7;
    invoice.name = QStringLiteral("Invoice");
    invoice.tenantId = QStringLiteral("T2");
    // The view names no library, so the tenant of its document type is what leads the save to T2,
    // as the token below confirms.
    view.selectedDocumentTypes = {invoice};
    const SearchView created = runTask(client.updateOrCreateSearchView(view));
    EXPECT_GT(created.id, 0);
    EXPECT_EQ(created.name, view.name);
    EXPECT_TRUE(created.editable);
    EXPECT_EQ(requestsOf("createOrUpdateSearchView").back()["headers"]["authorization"],
              "Bearer tok-T2");

    runTask(client.setSearchViewFavorite(created));
    json stored = nullptr;
    // Reads the peer's stored views directly, without the client, so the check does not rest on
    // what the client reports about itself.
    for (const auto& v : peer.call("/searchViews", nullptr))
        if (v["id"] == created.id) stored = v;
    ASSERT_FALSE(stored.is_null());
    // The new view was nobody's favourite, so flipping it adds the user.
    EXPECT_EQ(stored["favoriteOf"], json({"me@x.test"}));

    // The delete goes where the view is stored: on the primary connection it would not be found.
    runTask(client.deleteSearchView(created));
    EXPECT_EQ(requestsOf("deleteSearchView").back()["headers"]["authorization"], "Bearer tok-T2");
    // The first delete removed the view, so repeating it raises an error instead of passing
    // silently.
    EXPECT_THROW(runTask(client.deleteSearchView(created)), std::exception);

    // A view with nothing set names no type or library from which a connection could be chosen.
    SearchView neither;
    EXPECT_THROW(runTask(client.updateOrCreateSearchView(neither)), std::exception);

    // With no library given, the tenant argument selects the connection. With lib-2 given below,
    // the same question is sent with the token of T1.
    EXPECT_TRUE(runTask(client.userCanMakeSearchViewPublic({}, QStringLiteral("T2"))));
    EXPECT_EQ(
        requestsOf("checkIfUserIsAllowedToCreatePublicView").back()["headers"]["authorization"],
        "Bearer tok-T2");
    runTask(client.userCanMakeSearchViewPublic({"lib-2"}, QStringLiteral("T2")));
    EXPECT_EQ(
        requestsOf("checkIfUserIsAllowedToCreatePublicView").back()["headers"]["authorization"],
        "Bearer tok-T1");
}

// Suggestions, indexing and types by id: what they send and read, and empty answers on errors.
TEST_F(BackendSearchTest, SuggestionsIndexingAndTypesByIdReadTheirAnswers) {
    BackendClient client(connections, tokens, clock);
    peer.setScenario(
        {{"data",
          {{"searchDocuments",
            {hit("d1", "lib-1", "T1", "a.pdf", {value(13, 8, "urgent,,audit")})}},
           {"searchTypes", {typeRecord(7, "Invoice", "T1"), typeRecord(8, "Contract", "T1")}}}},
         {"indexing", {"lib-2"}}});
    // Chips are sorted by tagType: a documentType chip ends up in docTypes, a customField chip in
    // tags.
    BackEndQuickResult typeChip;
    typeChip.tagType = TagType::documentType;
    typeChip.value = QStringLiteral("Invoice");
    BackEndQuickResult fieldChip;
    fieldChip.tagType = TagType::customField;
    fieldChip.value = QStringLiteral("other");
    const auto fields =
        runTask(client.getCustomFieldSuggestions(std::nullopt, {typeChip, fieldChip}, {"lib-1"}));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].value, "urgent,,audit");
    // The value keeps its text unchanged, while the split drops the empty piece between the two
    // commas and leaves two items.
    EXPECT_EQ(*fields[0].multiTagItems, (std::vector<QString>{"urgent", "audit"}));
    const auto sent = requestsOf("searchCustomFieldSuggestions").back()["body"]["variables"];
    // A missing search text is sent as an empty string, not as null.
    EXPECT_EQ(sent["text"], "");
    EXPECT_EQ(sent["docTypes"], json({"Invoice"}));
    EXPECT_EQ(sent["tags"], json({"other"}));
    const auto types =
        runTask(client.getDocumentTypeSuggestions(QStringLiteral("contr"), {}, {"lib-1"}));
    ASSERT_FALSE(types.empty());

    EXPECT_EQ(runTask(client.getIndexingStatusByDriveIds()), QStringList{"lib-2"});
    // Unlike the saved views, the indexing query asks for the libraries of both connections at
    // once, the global one included.
    EXPECT_EQ(requestsOf("indexingStatusByDriveIds").back()["body"]["variables"]["driveIds"],
              json({"lib-1", "b!personal/me-drive", "lib-2", "T2_ALL_"}));
    const auto byId = runTask(client.getDocumentTypesByIds({8}, QStringLiteral("T2")));
    // The peer holds types 7 and 8, and only the requested one may come back.
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[0].name, "Contract");
    EXPECT_EQ(byId[0].customFields.size(), 1u);

    // These four reads turn an error answer into an empty result, where the view writes tested
    // above raise an exception.
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_TRUE(runTask(client.getCustomFieldSuggestions(std::nullopt, {}, {})).empty());
    EXPECT_TRUE(runTask(client.getDocumentTypeSuggestions(std::nullopt, {}, {})).empty());
    EXPECT_TRUE(runTask(client.getIndexingStatusByDriveIds()).isEmpty());
    EXPECT_TRUE(runTask(client.getDocumentTypesByIds({8}, std::nullopt)).empty());
}
