// The task-board operations against the backend peer: what each sends (its log), what it makes
// of the answers, and its error paths.
#include <gtest/gtest.h>

#include "models/task_board.h"
#include "peers/backend/backend_peer.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/task_board_fixtures.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Wraps a field in the record by which a document type lists it. Group, order and required are the
// same for each field, so the order a test expects has to come from the board's own
// visibleCustomFields, not from here.
json boardPlacement(json field) {
    return {{"group", "g"}, {"order", 0}, {"required", false}, {"customField", std::move(field)}};
}

// An invoice type of library L1 with a select status, and a connection-wide receipt type with a
// text status.
json boardTypes() {
    // Type 7 with two options makes this a select field: a board with it as status must report
    // dropdownItems and answer false to isStringStatusField(). Field 8 of the receipt type, with
    // type 0 and no options, is the opposite case.
    const json status =
        test::taskBoardFieldJson(5, "Status", 7,
                                 {{{"id", 51}, {"text", "Open"}, {"order", 0}},
                                  {{"id", 52}, {"text", "Approved"}, {"order", 1}}});
    const json invoice = {
        {"documentTypeId", 1},
        {"name", "Invoice"},
        {"tenantId", "T1"},
        {"pathTemplate", "P"},
        {"customFieldDocumentTypes",
         {boardPlacement(status), boardPlacement(test::taskBoardFieldJson(6, "Title", 0)),
          boardPlacement(test::taskBoardFieldJson(7, "Amount", 2))}}};
    const json receipt = {{"documentTypeId", 2},
                          {"name", "Receipt"},
                          {"tenantId", "T1"},
                          {"isTenantGlobal", true},
                          {"pathTemplate", "P"},
                          {"customFieldDocumentTypes",
                           {boardPlacement(test::taskBoardFieldJson(8, "Stage", 0)),
                            boardPlacement(test::taskBoardFieldJson(6, "Title", 0))}}};
    return {{"L1", {invoice}}, {"", {receipt}}};
}

// The numbers tie the board to the types above: type 1 is the invoice, fields 5 and 6 are its
// status and title, and mapped type 2 is the receipt. The visible fields are listed with order 3
// before order 1, so a reader that kept the incoming sequence would fail the first test.
json boardSeed() {
    return {{"id", 1},
            {"name", "Approval"},
            {"documentTypeId", 1},
            {"statusCustomFieldId", 5},
            {"titleCustomFieldId", 6},
            {"hiddenIds", nullptr},
            {"visibleCustomFields",
             {{{"customFieldId", 7}, {"order", 3}}, {{"customFieldId", 5}, {"order", 1}}}},
            {"mappedDocumentTypeIds", {2}}};
}

class BackendTaskBoardTest : public test::BackendClientPeerTest {
protected:
    // The client's own time limit: the peer's answer of 12,000 tasks takes seconds on a busy
    // machine, and no case here waits for a silent peer.
    BackendTaskBoardTest() = default;
    // The base fixture goes first, because it supplies the peer that takes the scenario in the
    // last step. T1 and T2 are cloud connections with the libraries L1 and D1; pc is local and
    // must stay out of the board query's tenantIds.
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.list = {test::backendConnection("T1", "SP", "primary@x.test", true),
                            test::backendConnection("T2", "DRACOON", "other@x.test", false),
                            test::backendConnection("pc", "local", "me", false)};
        connections.drives = {{"L1", "T1"}, {"D1", "T2"}};
        peer.setScenario(scenario());
    }
    json scenario(json extra = json::object()) {
        json s = {{"data",
                   {{"documentTypesByDrive", boardTypes()},
                    {"taskBoards", {boardSeed()}},
                    {"rawBoards", {{{"id", 99}, {"name", "unreadable"}}}}}}};
        // The merge is shallow: a top-level key in extra replaces the whole entry. Passing taskOps
        // adds to the scenario, but passing data would drop the types and boards above instead of
        // extending them.
        s.update(extra);
        return s;
    }
    // Needs at least one recorded request, since back() on an empty array is undefined. Call it
    // straight after the operation under test, because the next operation's request takes its
    // place.
    json lastRequest() { return peer.requests().back(); }
    // Uses EXPECT and a default board rather than ASSERT, because gtest's ASSERT macros return
    // without a value and so do not compile in a function that returns one.
    TaskBoard firstBoard() {
        auto boards = runTask(client.loadTaskBoard());
        EXPECT_FALSE(boards.empty());
        return boards.empty() ? TaskBoard{} : boards.front();
    }
};

// Tells whether a task ends in an exception derived from std::exception; the task's own result is
// discarded. It separates the deletes, which raise on an error answer, from loads and saves, which
// answer empty.
template <class T>
bool raises(QCoro::Task<T> task) {
    // The task is handed over as a parameter, not a capture, so it lives in the coroutine's own
    // frame until the await has finished. Catching inside the coroutine means runTask receives a
    // plain bool.
    auto wrapped = [](QCoro::Task<T> t) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (const std::exception&) {
            co_return true;
        }
        co_return false;
    };
    return runTask(wrapped(std::move(task)));
}

}  // namespace

// The boards of every cloud library and connection: the record read, an unreadable one left
// out, and the query valid for the backend's schema.
TEST_F(BackendTaskBoardTest, BoardsAreReadAndAnUnreadableOneIsLeftOut) {
    const auto boards = runTask(client.loadTaskBoard());
    // Two records are served, the seeded board and raw board 99 with nothing but an id and a name.
    // A size of 1 shows that the bad record costs only itself, not the whole answer.
    ASSERT_EQ(boards.size(), 1u);
    const TaskBoard& b = boards.front();
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(b.name, "Approval");
    EXPECT_TRUE(b.hiddenItems.isEmpty());
    ASSERT_TRUE(b.visibleCustomFields);
    ASSERT_EQ(b.visibleCustomFields->size(), 2u);
    // Field 5 has order 1 and field 7 has order 3, so Status comes first although the seed lists
    // it second. The name is not in the board record; it is resolved from the document type.
    EXPECT_EQ(b.visibleCustomFields->at(0).customField.customFieldName, "Status");
    EXPECT_EQ(b.visibleCustomFields->at(1).order, 3);
    // The board record names no library. This one follows from its document type, which is served
    // under L1, a library of T1.
    EXPECT_EQ(b.libraryInfo, (TenantLibraryInfo{false, "T1", QString("L1")}));
    ASSERT_EQ(b.smartUploadDocumentTypes.size(), 1u);
    EXPECT_EQ(b.smartUploadDocumentTypes[0].name, "Receipt");
    ASSERT_TRUE(b.statusCustomField && b.statusCustomField->dropdownItems);
    EXPECT_EQ(b.statusCustomField->dropdownItems->size(), 2u);
    EXPECT_FALSE(b.isStringStatusField());
    const json request = lastRequest();
    EXPECT_TRUE(request["validationErrors"].empty()) << request["validationErrors"].dump();
    // Both cloud libraries and both cloud connections are asked for in one query; the local
    // connection pc appears in neither list.
    EXPECT_EQ(request["body"]["variables"],
              json({{"driveId", {"L1", "D1"}}, {"tenantIds", {"T1", "T2"}}}));
    // An error answer gives no boards.
    peer.setScenario(scenario({{"taskOps", {{"taskBoardsByDriveGuids", {{"answer", "error"}}}}}}));
    EXPECT_TRUE(runTask(client.loadTaskBoard()).empty());
}

// A board without id is created and answered with the backend's id; saving it again updates
// it; its delete raises the backend's error for a board that is gone.
TEST_F(BackendTaskBoardTest, BoardsAreCreatedUpdatedAndDeleted) {
    TaskBoard board = firstBoard();
    // The missing id is what turns the save into a create: it goes out as a null taskBoardId, and
    // the answer must carry the new id that the later steps use.
    board.id.reset();
    board.name = "Second";
    board.visibleCustomFields.reset();
    const auto created = runTask(client.editTaskBoard(board));
    ASSERT_TRUE(created && created->id);
    const json input = lastRequest()["body"]["variables"]["input"];
    EXPECT_TRUE(lastRequest()["validationErrors"].empty());
    EXPECT_TRUE(input["taskBoardId"].is_null());
    EXPECT_EQ(input["hiddenIds"], "");
    // Visible fields that are not set are sent as an empty list, not as null.
    EXPECT_EQ(input["visibleCustomFields"], json::array());
    EXPECT_EQ(input["mappedDocumentTypeIds"], json({2}));
    EXPECT_EQ(lastRequest()["headers"]["authorization"], "Bearer tok-T1");

    TaskBoard hidden = *created;
    hidden.hiddenItems = QStringList{"a", "b"};
    // The copy keeps the id from the create, so this save is an update. The count of 2 below is
    // the seeded board plus the created one; a second create would have made it 3.
    ASSERT_TRUE(runTask(client.editTaskBoard(hidden)));
    auto boards = runTask(client.loadTaskBoard());
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[1].hiddenItems, (QStringList{"a", "b"}));

    EXPECT_FALSE(raises(client.deleteTaskBoard(*created)));
    EXPECT_EQ(lastRequest()["body"]["variables"], json({{"id", *created->id}}));
    EXPECT_EQ(runTask(client.loadTaskBoard()).size(), 1u);
    // The same delete again reaches a board that no longer exists, and the error comes through to
    // the caller.
    EXPECT_TRUE(raises(client.deleteTaskBoard(*created)));
    // A refused save answers nothing.
    peer.setScenario(scenario({{"taskOps", {{"updateTaskBoard", {{"answer", "error"}}}}}}));
    // The board loaded from the seed has id 1, so the save takes the update path, the one the
    // scenario refuses. The failure shows as an empty optional, not as an exception.
    EXPECT_FALSE(runTask(client.editTaskBoard(boards[0])));
}

// Tasks are created without a file ("null" values left out), found by the board's search,
// moved by their status value, given documents and an AI text, and deleted.
TEST_F(BackendTaskBoardTest, TasksAreCreatedFoundMovedAndDeleted) {
    const TaskBoard board = firstBoard();
    // Three values go in and two are sent: field 6 holds the text "null" and is dropped, while
    // "007" keeps its zeros because values travel as text. The field ids become string keys.
    std::vector<std::pair<int, QString>> values{{5, "Open"}, {6, "null"}, {7, "007"}};
    const auto id = runTask(client.createNewTaskBoardItem("L1", "T1", QString("[]"), values, 1));
    ASSERT_TRUE(id);
    const json input = lastRequest()["body"]["variables"]["input"];
    EXPECT_EQ(input["filename"], "");
    EXPECT_EQ(input["customFieldValues"],
              json({{{"key", "5"}, {"value", "Open"}}, {{"key", "7"}, {"value", "007"}}}));

    // No library is passed here, yet the search below names L1, the board's own library. The
    // document type is sent by name, not by id.
    auto loaded = runTask(client.loadTaskBoardItems(board, {}));
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(loaded.items[0].documentGuid, *id);
    EXPECT_FALSE(loaded.items[0].hasDocument);
    const json search = lastRequest()["body"]["variables"];
    EXPECT_EQ(search["size"], 10000);
    EXPECT_EQ(search["includeTaskItems"], true);
    EXPECT_EQ(search["documentType"], json({"Invoice"}));
    EXPECT_EQ(search["docLibGuids"], json({"L1"}));

    // The status is set by the option's text, not by its id 52. Reading the task back through the
    // board's search shows that the peer stored it.
    ASSERT_TRUE(runTask(client.setCustomFields(*id, "L1", std::nullopt, {{5, "Approved"}}, "T1")));
    loaded = runTask(client.loadTaskBoardItems(board, {"L1"}));
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(*taskValue(loaded.items[0], 5), "Approved");

    EXPECT_TRUE(runTask(client.mapDocumentToTaskId("doc-9", "a.pdf", *id, "L1", "T1")));
    EXPECT_FALSE(runTask(client.mapDocumentToTaskId("doc-9", "a.pdf", "missing", "L1", "T1")))
        << "a refused mapping is not reported as done";
    loaded = runTask(client.loadTaskBoardItems(board, {}));
    // One mapping was accepted and one refused, so exactly one document is attached.
    ASSERT_TRUE(loaded.items[0].mappedDocuments);
    EXPECT_EQ(loaded.items[0].mappedDocuments->size(), 1u);

    const auto text = runTask(client.generateTextForTask(QString("T1"), *id));
    ASSERT_TRUE(text);
    // The text must mention the status set by the move above, so this step depends on that one.
    EXPECT_TRUE(text->contains("Approved"));
    EXPECT_FALSE(runTask(client.generateTextForTask(QString("T1"), "missing")));

    EXPECT_TRUE(runTask(client.deleteTaskBoardItem(*id)));
    // Deleting a task twice raises, whereas mapping to or generating a text for a missing task
    // only answers false or nothing.
    EXPECT_TRUE(raises(client.deleteTaskBoardItem(*id)));
    EXPECT_TRUE(runTask(client.loadTaskBoardItems(board, {})).items.empty());

    // The second create refused: nothing for it, the others stored.
    peer.setScenario(
        scenario({{"taskOps", {{"createTaskBoardItem", {{"answer", "error"}, {"at", 2}}}}}}));
    // The three creates give stored, refused, stored. The create at the top of the test does not
    // count towards "at": 2, or the first one here would be refused.
    EXPECT_TRUE(runTask(client.createNewTaskBoardItem("L1", "T1", std::nullopt, values, 1)));
    EXPECT_FALSE(runTask(client.createNewTaskBoardItem("L1", "T1", std::nullopt, values, 1)));
    EXPECT_TRUE(runTask(client.createNewTaskBoardItem("L1", "T1", std::nullopt, values, 1)));
    for (const json& r : peer.requests()) EXPECT_TRUE(r["validationErrors"].empty());
}

// A text status field offers the values its tasks hold; a board of more than 10,000 tasks
// answers the first 10,000 and says how many there are.
TEST_F(BackendTaskBoardTest, StatusOptionsAndTheTaskLimit) {
    TaskBoard board = firstBoard();
    // A copy of the seed turned into a board of the receipt type. Title field 6 can stay because
    // both types have it, but visible fields 5 and 7 belong only to the invoice type, so that list
    // is emptied.
    json receiptBoard = boardSeed();
    receiptBoard["id"] = 2;
    receiptBoard["documentTypeId"] = 2;
    receiptBoard["statusCustomFieldId"] = 8;
    receiptBoard["mappedDocumentTypeIds"] = json::array();
    receiptBoard["visibleCustomFields"] = json::array();
    // The board loaded before this call stays in use below; its id 1 is the one that receives the
    // 12,000 bulk tasks.
    peer.setScenario(
        {{"data",
          {{"documentTypesByDrive", boardTypes()}, {"taskBoards", {boardSeed(), receiptBoard}}}},
         {"taskBulk", {{"board", 1}, {"count", 12000}, {"statuses", {"Open"}}}}});
    const auto boards = runTask(client.loadTaskBoard());
    ASSERT_EQ(boards.size(), 2u);
    const TaskBoard& receipts = boards[1];
    EXPECT_TRUE(receipts.isStringStatusField());
    // The receipt type is valid for the whole connection, so the board is marked global and names
    // no library.
    EXPECT_EQ(receipts.libraryInfo, (TenantLibraryInfo{true, "T1", std::nullopt}));
    std::vector<std::pair<int, QString>> values{{8, "To check"}, {6, "R-1"}};
    ASSERT_TRUE(runTask(client.createNewTaskBoardItem("L1", "T1", std::nullopt, values, 2)));
    values = {{8, "Booked"}, {6, "R-2"}};
    ASSERT_TRUE(runTask(client.createNewTaskBoardItem("L1", "T1", std::nullopt, values, 2)));
    // The tasks were created as "To check" and then "Booked", but the options come back
    // alphabetically. "Open", held by the bulk tasks of board 1, must not leak in.
    EXPECT_EQ(runTask(client.getTaskBoardStatusOptions(receipts)),
              (QStringList{"Booked", "To check"}));
    EXPECT_TRUE(lastRequest()["validationErrors"].empty());

    const auto many = runTask(client.loadTaskBoardItems(board, {}));
    // The list stops at the search size of 10,000, while the total still gives the peer's full
    // count, so a caller can tell that 2,000 tasks are not shown.
    EXPECT_EQ(many.items.size(), 10000u);
    EXPECT_EQ(many.totalItemsCount, 12000);
}
