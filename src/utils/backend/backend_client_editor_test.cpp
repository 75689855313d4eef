// The editors' operations against the backend peer: what each sends, what it makes of the
// answers, and each error path.
#include <gtest/gtest.h>

#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// The outcome of a task as text: its value by `show`, or "throws".
template <class T, class Show>
std::string outcome(QCoro::Task<T> task, Show show) {
    // The exception is caught inside a coroutine of its own, so runTask only has to deliver an
    // optional. The task is a parameter and not a capture, because parameters live in the
    // coroutine's frame while captures would die with the lambda.
    auto wrapped = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    };
    const auto result = runTask(wrapped(std::move(task)));
    return result ? show(*result) : std::string("throws");
}

// Serves as the `show` of outcome, so that true, false and an exception can be compared as three
// distinct texts.
std::string boolText(bool b) {
    return b ? "true" : "false";
}

// One custom field as it sits in a document type. Its group "g" is the guid of the tag group that
// storedType adds, so the two must stay equal.
json placement(int id, const char* name, int kind = 0) {
    return {{"group", "g"},
            {"order", 0},
            {"required", true},
            {"customField",
             {{"customFieldId", id}, {"customFieldName", name}, {"customFieldTypeENumber", kind}}}};
}

// A document type as the peer stores it, with one field and one tag group. The connection is T1
// for all of them, whichever library the scenario lists them under.
json storedType(int id, const char* name, bool global = false) {
    return {{"documentTypeId", id},
            {"name", name},
            {"isTenantGlobal", global},
            {"tenantId", "T1"},
            {"pathTemplate", "P"},
            {"customFieldDocumentTypes", {placement(11, "Supplier")}},
            {"tagGroups", {{{"name", "G"}, {"guid", "g"}, {"order", 0}}}}};
}

class BackendEditorTest : public test::BackendClientPeerTest {
protected:
    BackendEditorTest() : BackendClientPeerTest(2000) {}
    // The base must be set up first; the connections and libraries are filled in afterwards for
    // the tests below.
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        // T1 and T2 get a client in these tests, while asking for one for "pc" throws, which the
        // delete of a custom field relies on.
        connections.list = {test::backendConnection("T1", "", "primary@x.test", true),
                            test::backendConnection("T2", "DRACOON", "other@x.test", false),
                            test::backendConnection("pc", "local", "me", false)};
        // Library to connection: T1 has two libraries so that grouping shows, T2 has one.
        connections.drives = {{"L1", "T1"}, {"L2", "T1"}, {"D1", "T2"}};
    }
    // Needs at least one request sent before, since back() has no meaning on an empty list.
    json lastRequest() { return peer.requests().back(); }
};

}  // namespace

// Types of libraries and connections, by ids and by connection; deletes of types answered by
// the backend's flag; a write with an id replaces that type.
TEST_F(BackendEditorTest, DocumentTypesListedDeletedAndReplaced) {
    peer.setScenario({{"data",
                       {{"documentTypesByDrive",
                         {{"L1", {storedType(1, "beta"), storedType(2, "Alpha")}},
                          {"D1", {storedType(3, "zeta")}},
                          {"", {storedType(4, "Receipt", true)}}}}}}});
    // The names are joined in the order received, so each comparison checks the order as well as
    // the content.
    const auto names = [](const std::vector<BackEndDocumentTypeResult>& types) {
        std::string out;
        for (const auto& t : types) out += t.name.toStdString() + ";";
        return out;
    };
    // The connection-wide type comes for the asked connection only, in a list of its own.
    EXPECT_EQ(names(runTask(
                  client.getDocumentTypesByDocLib({"L1", "D1"}, std::nullopt, QStringList{"T1"}))),
              "Alpha;beta;Receipt;zeta;");
    // Receipt belongs to T1, so asking with T2 leaves it out although L1 is a library of T1.
    EXPECT_EQ(
        names(runTask(client.getDocumentTypesByDocLib({"L1"}, std::nullopt, QStringList{"T2"}))),
        "Alpha;beta;");
    // An omitted filter travels as null, not as false.
    EXPECT_EQ(lastRequest()["body"]["variables"],
              json({{"active", nullptr}, {"driveId", {"L1"}}, {"tenantIds", {"T2"}}}));
    // Both libraries of T1 are sent, though only L1 has types, and the filter is now true.
    EXPECT_EQ(names(runTask(client.getDocumentTypesByTenant("T1"))), "Alpha;beta;Receipt;");
    EXPECT_EQ(lastRequest()["body"]["variables"],
              json({{"active", true}, {"driveId", {"L1", "L2"}}, {"tenantIds", {"T1"}}}));

    const auto byIds = runTask(client.getDocumentTypesByIds({4, 2}, QString("T2")));
    EXPECT_EQ(names(byIds), "Receipt;Alpha;") << "the server's order";
    // The ids of the types travel in a variable named driveId.
    EXPECT_EQ(lastRequest()["body"]["variables"], json({{"driveId", {4, 2}}}));
    EXPECT_EQ(lastRequest()["headers"]["authorization"], "Bearer tok-T2");
    ASSERT_EQ(byIds[0].customFields.size(), 1u);
    // The type keeps its own connection although it was read through T2; deleteDocumentType later
    // picks its client by this value.
    EXPECT_EQ(byIds[0].tenantId, "T1");

    // Edited as a copy, since byIds is still needed for the deletes.
    BackEndDocumentTypeResult edited = byIds[1];
    edited.name = "Alpha 2";
    // The same id coming back shows that the type was replaced and not added a second time.
    ASSERT_EQ(runTask(client.editDocumentType(edited))->documentTypeId, 2);
    EXPECT_EQ(names(runTask(client.getDocumentTypesByDocLib({"L1"}))), "Alpha 2;beta;Receipt;");

    EXPECT_EQ(outcome(client.deleteDocumentType(byIds[0]), boolText), "true");
    EXPECT_EQ(lastRequest()["body"]["variables"], json({{"documentTypeId", 4}}));
    // Only the deleted id 4 is gone; id 2 still carries its edited name.
    EXPECT_EQ(names(runTask(client.getDocumentTypesByIds({4, 2}, std::nullopt))), "Alpha 2;");
    // The backend's false, its error and a type never stored.
    EXPECT_EQ(outcome(client.deleteDocumentType(byIds[0]), boolText), "false");
    peer.setScenario({{"ops", {{"deleteDocumentType", {{"answer", "error"}}}}}});
    EXPECT_EQ(outcome(client.deleteDocumentType(byIds[1]), boolText), "throws");
    // A new item has no id, so this throws before any request, independent of the scenario's error
    // answer.
    EXPECT_EQ(outcome(client.deleteDocumentType(BackEndDocumentTypeResult::newItem()), boolText),
              "throws");
    // Checks every request of the test at once; a variable that does not fit its query would show
    // up here.
    for (const json& r : peer.requests()) EXPECT_TRUE(r["validationErrors"].empty()) << r.dump();
}

// All custom fields: one query per connection with its libraries, or one for a connection id;
// a failing group is skipped; deleting answers the backend's flag.
TEST_F(BackendEditorTest, CustomFieldsOfConnectionsAndTheirDelete) {
    // The fields are created through the client, so that the peer holds them and assigns the id
    // used for the delete below.
    auto made = BackEndcustomFieldResult::newItem(QString("L1"), QString("T1"));
    made.customFieldName = "Supplier";
    const auto supplier = runTask(client.updateCustomField(made));
    ASSERT_TRUE(supplier && supplier->customFieldId);
    // A field without a library, belonging to T2 as a whole.
    auto wide = BackEndcustomFieldResult::newItem(std::nullopt, QString("T2"));
    wide.customFieldName = "Region";
    ASSERT_TRUE(runTask(client.updateCustomField(wide)));
    const auto names = [](const std::vector<BackEndcustomFieldResult>& fields) {
        std::string out;
        for (const auto& f : fields) out += f.customFieldName.toStdString() + ";";
        return out;
    };
    peer.setScenario({{"data", {{"drives", {{"D1", "T2"}}}}}});
    // The fields follow the order of the connections: first those of T1, then those of T2.
    EXPECT_EQ(names(runTask(client.editorGetAllCustomFields(false, {}, std::nullopt))),
              "Supplier;Region;");
    const json seen = peer.requests();
    // The load sent two requests, so the one before the last is T1's, with both of its libraries
    // in a single query.
    const json first = seen[seen.size() - 2];
    EXPECT_EQ(first["body"]["variables"],
              json({{"driveIds", {"L1", "L2"}}, {"edit", false}, {"tenantId", nullptr}}));
    EXPECT_EQ(seen.back()["body"]["variables"]["driveIds"], json({"D1"}));
    EXPECT_EQ(seen.back()["headers"]["authorization"], "Bearer tok-T2");
    // Asked by connection id, the library list is empty and the id goes into the variable that was
    // null before.
    EXPECT_EQ(names(runTask(client.editorGetAllCustomFields(true, {}, QString("T2")))), "Region;");
    EXPECT_EQ(lastRequest()["body"]["variables"],
              json({{"driveIds", json::array()}, {"edit", true}, {"tenantId", "T2"}}));
    // The second connection's query fails: the first one's fields stay.
    peer.setScenario({{"fail", "graphql"},
                      {"failOperation", "allCustomFields"},
                      {"failTimes", 1},
                      {"data", {{"drives", {{"D1", "T2"}}}}}});
    // The single failure is used up by the first query, which is T1's even though D1 is named
    // first: groups follow the connections' libraries, not the order of the ids passed in. That
    // leaves T2's field.
    EXPECT_EQ(names(runTask(client.editorGetAllCustomFields(false, {"D1", "L1"}, std::nullopt))),
              "Region;");
    // The failure is spent, so the same call now brings both.
    EXPECT_EQ(names(runTask(client.editorGetAllCustomFields(false, {"D1", "L1"}, std::nullopt))),
              "Supplier;Region;");

    EXPECT_EQ(outcome(client.editorDeleteCustomField(*supplier, QString("T1")), boolText), "true");
    EXPECT_EQ(lastRequest()["body"]["variables"], json({{"cfId", *supplier->customFieldId}}));
    EXPECT_EQ(outcome(client.editorDeleteCustomField(*supplier, QString("T1")), boolText), "false")
        << "a field already gone";
    peer.setScenario({{"ops", {{"deleteCustomField", {{"answer", "error"}}}}}});
    // `wide` was never given the id the backend assigned, so this throws before sending. The error
    // answer alone would give false, as the next check shows.
    EXPECT_EQ(outcome(client.editorDeleteCustomField(wide, QString("T1")), boolText), "throws")
        << "a field never stored";
    // Some id is enough to get past the first check and reach the error answer.
    wide.customFieldId = 1;
    EXPECT_EQ(outcome(client.editorDeleteCustomField(wide, QString("T1")), boolText), "false");
    // No client can be had for this connection, and that exception is not turned into false.
    EXPECT_EQ(outcome(client.editorDeleteCustomField(wide, QString("pc")), boolText), "throws");
    for (const json& r : peer.requests()) EXPECT_TRUE(r["validationErrors"].empty()) << r.dump();
}

// Values written reach the document's values and its history, grouped by revision in the
// order of first appearance; awkward texts travel as variables only.
TEST_F(BackendEditorTest, ValuesHistoryAndAwkwardTexts) {
    // Quotes, braces, a dollar sign, a line break and a long tail would each break or alter a
    // query if the text were pasted into it.
    const QString awkward = QStringLiteral("\"quoted\" {braces} $var\nline <b>html</b> ") +
                            QString(1000, QLatin1Char('x'));
    EXPECT_FALSE(runTask(
        client.setCustomFields(std::nullopt, "L1", std::nullopt, {{5, "a"}}, std::nullopt)));
    EXPECT_TRUE(peer.requests().empty()) << "nothing is sent without a document";
    // Two fields in one write: one takes the awkward text, the other the word "null", which has to
    // arrive as an empty value.
    EXPECT_TRUE(runTask(client.setCustomFields(QString("doc-1"), "L1", QString("{\"ops\":[]}"),
                                               {{5, awkward}, {6, "null"}}, QString("T1"))));
    const json sent = lastRequest()["body"];
    EXPECT_EQ(sent["variables"]["input"], json({{{"key", "5"}, {"value", awkward.toStdString()}},
                                                {{"key", "6"}, {"value", ""}}}));
    EXPECT_EQ(sent["variables"]["markup"], "{\"ops\":[]}");
    // The query text must not contain any part of the value.
    EXPECT_EQ(sent["query"].get<std::string>().find("quoted"), std::string::npos);
    // A second write to field 5 only, so that the history below has two revisions.
    EXPECT_TRUE(runTask(
        client.setCustomFields(QString("doc-1"), "L1", std::nullopt, {{5, "b"}}, QString("T1"))));

    // doc-2 was never written to, so only doc-1 may appear in the map.
    const auto values = runTask(client.getCustomFieldValues({"doc-1", "doc-2"}, QString("T1")));
    ASSERT_EQ(values.size(), 1u) << "a document without values has no entry";
    ASSERT_EQ(values.at("doc-1").size(), 2u);
    // The later write replaced the value of field 5, while field 6 keeps its own entry, which
    // makes two.
    EXPECT_EQ(values.at("doc-1")[0].value, "b");

    // Without a connection id, the client is found through the library L1.
    const auto history = runTask(client.getTagHistory("doc-1", "L1", std::nullopt));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].first, 0);
    // Both fields of the first write share revision 0; the later write forms the second group.
    EXPECT_EQ(history[0].second.size(), 2u);
    EXPECT_EQ(history[0].second[0].value, awkward);
    EXPECT_EQ(history[1].second[0].changedByUserUpn, "primary@x.test");

    // Revisions as the server lists them: 3, 2, 3.
    const auto change = [](int revision, const char* value) {
        // Only revision and value vary; the rest fills the fields that the history query selects.
        return json{{"changedByUserUpn", "u"}, {"createdTime", "2026-01-02T10:00:00Z"},
                    {"documentId", "doc-9"},   {"customFieldId", 5},
                    {"type", "customField"},   {"customFieldName", "F"},
                    {"value", value},          {"revision", revision},
                    {"changedByUser", "U"}};
    };
    peer.setScenario(
        {{"data",
          {{"tagsHistory", {{"doc-9", {change(3, "a"), change(2, "b"), change(3, "c")}}}}}}});
    const auto grouped = runTask(client.getTagHistory("doc-9", "D1", std::nullopt));
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].first, 3);
    // "c" joins "a" in the group of revision 3, although revision 2 came in between.
    EXPECT_EQ(grouped[0].second[1].value, "c");
    EXPECT_EQ(lastRequest()["headers"]["authorization"], "Bearer tok-T2") << "the library's own";

    // Error paths: a failed write, a history answer with an error, an unknown library, an
    // answer of the wrong form.
    peer.setScenario({{"ops", {{"setCustomFieldValue", {{"answer", "error"}}}}}});
    // The write reports an error answer as false and does not throw.
    EXPECT_FALSE(runTask(
        client.setCustomFields(QString("doc-1"), "L1", std::nullopt, {{5, "c"}}, QString("T1"))));
    // A plain "false" is a refusal as much as an error is.
    peer.setScenario({{"ops", {{"setCustomFieldValue", {{"answer", "false"}}}}}});
    EXPECT_FALSE(runTask(
        client.setCustomFields(QString("doc-1"), "L1", std::nullopt, {{5, "c"}}, QString("T1"))));
    peer.setScenario({{"fail", "graphql"}});
    // Both reads turn an error answer into an empty result.
    EXPECT_TRUE(runTask(client.getTagHistory("doc-1", "L1", std::nullopt)).empty());
    EXPECT_TRUE(runTask(client.getCustomFieldValues({"doc-1"}, QString("T1"))).empty());
    // An entry without a revision cannot be grouped: this must throw and not pass for an empty
    // history.
    peer.setScenario({{"data", {{"tagsHistory", {{"doc-9", {{{"value", "no revision"}}}}}}}}});
    EXPECT_EQ(outcome(client.getTagHistory("doc-9", "D1", std::nullopt),
                      [](const auto&) { return std::string("read"); }),
              "throws");
    // A library that no connection holds leaves nobody to ask, which is an exception too.
    EXPECT_EQ(outcome(client.getTagHistory("doc-9", "nowhere", std::nullopt),
                      [](const auto&) { return std::string("read"); }),
              "throws");
}

// Registration of a plain upload: its variables, always an empty value list, and an error
// answer raised to the upload.
TEST_F(BackendEditorTest, RegisteringTagsOfAnUpload) {
    // The quotes in the file name have to survive the trip as they are.
    runTask(client.registerTags("doc-1", "Offer \"A\".pdf", "L1", {"urgent", "q1"}, "T1"));
    const json request = lastRequest();
    EXPECT_TRUE(request["validationErrors"].empty());
    // The whole object is compared, so an extra or missing variable fails as well.
    EXPECT_EQ(request["body"]["variables"], json({{"documentGuid", "doc-1"},
                                                  {"documentLibraryGuid", "L1"},
                                                  {"tags", {"urgent", "q1"}},
                                                  {"tenant", "T1"},
                                                  {"filename", "Offer \"A\".pdf"},
                                                  {"customfields", json::array()}}));
    EXPECT_NE(request["body"]["query"].get<std::string>().find("action: registerTags"),
              std::string::npos);
    peer.setScenario({{"ops", {{"registerTags", {{"answer", "error"}}}}}});
    // registerTags returns no value, and outcome needs one to put into its optional; this wrapper
    // supplies true when no exception came.
    const auto failed = [](BackendClient& c) -> QCoro::Task<bool> {
        co_await c.registerTags("doc-2", "x.pdf", "L1", {}, "T1");
        co_return true;
    };
    EXPECT_EQ(outcome(failed(client), boolText), "throws");
}

// Suggestions: combined values split into the pieces that hold the text, deduplicated
// without regard to case, sorted; the wire's variables and the mapped field's id.
TEST_F(BackendEditorTest, SuggestionsAreSplitAndSorted) {
    struct Case {
        std::vector<const char*> values;
        const char* text;
        const char* expected;
    };
    // By row: the single "red" suppresses the piece "Red"; "Y" matches "y1" but not "x1"; "a,,A"
    // yields one "a", without the empty piece and the repeat; a single value stays although it
    // does not match.
    for (const Case& c : std::vector<Case>{{{"Red,Blue", "red"}, "", "Blue;red;"},
                                           {{"x1,y1"}, "Y", "y1;"},
                                           {{"b", "a,,A"}, "", "a;b;"},
                                           {{"plain"}, "zzz", "plain;"}}) {
        // All inputs carry the same mapped field, so the check in the loop shows that split pieces
        // inherit it.
        std::vector<BackEndTagSuggestion> in;
        for (const char* v : c.values) in.push_back({v, 7, QString("m")});
        std::string out;
        for (const auto& s : BackendClient::splitSuggestions(in, c.text)) {
            out += s.value.toStdString() + ";";
            EXPECT_EQ(s.mappedCustomField, 7);
        }
        EXPECT_EQ(out, c.expected) << c.values.front();
    }
    // The suggestions are stored by custom field id, here 5, the id asked for below.
    peer.setScenario(
        {{"data",
          {{"suggestions",
            {{"5",
              {{{"value", "Nord,Süd"}, {"mappedCustomField", 9}, {"mappedValue", "L2"}},
               {{"value", "west"}, {"mappedCustomField", nullptr}}}}}}}}});
    const auto found =
        runTask(client.getCustomFieldTagSuggestionsV2(5, 10, "", QString("T1"), QString("L1")));
    // "Nord,Süd" gives two pieces and "west" stays single, which sorts to Nord, Süd, west.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].value, "Nord");
    EXPECT_EQ(found[0].mappedCustomField, 9);
    // A null mapped field is read as no value and not as 0.
    EXPECT_EQ(found[2].mappedCustomField, std::nullopt);
    EXPECT_EQ(lastRequest()["body"]["variables"],
              json({{"customFieldId", 5}, {"docTypeId", 10}, {"text", ""}, {"libaryId", "L1"}}));
    // An id beyond 32 bits is refused, never wrapped; an error answer gives none.
    peer.setScenario(
        {{"data",
          {{"suggestions", {{"5", {{{"value", "v"}, {"mappedCustomField", 5000000000}}}}}}}}});
    // 5000000000 is above 2147483647, the largest 32-bit int, so reading the element throws and no
    // list comes back.
    EXPECT_EQ(outcome(client.getCustomFieldTagSuggestionsV2(5, 10, "", QString("T1"), std::nullopt),
                      [](const auto& v) { return std::to_string(v.size()); }),
              "throws");
    // An error answer, in contrast, yields an empty list.
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_TRUE(
        runTask(client.getCustomFieldTagSuggestionsV2(5, 10, "", QString("T1"), std::nullopt))
            .empty());
}
