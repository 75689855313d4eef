// The task board holder against the backend peer: loads, moves, hiding, late answers and the
// CSV import.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "features/file_manager/utils/file_picker.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/utils/task_csv.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/task_board_fixtures.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/service_settings.h"
#include "utils/toast_sink.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::waitUntil;

namespace {

// Drive L1 offers a single document type, 1, with the fields 5 (Status), 6 (Title) and 7 (Ref).
// The boards, tasks and assertions below repeat these ids, so change them together.
json holderTypes() {
    const json status = test::taskBoardFieldJson(5, "Status", 7,
                                                 {{{"id", 51}, {"text", "Open"}, {"order", 0}},
                                                  {{"id", 52}, {"text", "Done"}, {"order", 1}}});
    const auto placed = [](json f) {
        return json{{"group", "g"}, {"order", 0}, {"required", false}, {"customField", f}};
    };
    return {{"L1",
             {{{"documentTypeId", 1},
               {"name", "Invoice"},
               {"tenantId", "T1"},
               {"pathTemplate", "P"},
               {"customFieldDocumentTypes",
                {placed(status), placed(test::taskBoardFieldJson(6, "Title", 0)),
                 placed(test::taskBoardFieldJson(7, "Ref", 0))}}}}}};
}

// Both boards built with this share type 1, status field 5 and title field 6, so the same tasks
// fit either. hiddenIds starts empty, which the hiding test relies on.
json holderBoard(int id, const char* name) {
    return {{"id", id},
            {"name", name},
            {"documentTypeId", 1},
            {"statusCustomFieldId", 5},
            {"titleCustomFieldId", 6},
            {"hiddenIds", ""},
            {"visibleCustomFields", json::array()},
            {"mappedDocumentTypeIds", json::array()}};
}

// A null status leaves the status entry out altogether instead of storing an empty one; that is
// how t3 becomes a task without a status. Only status may be null, as id and title go into the
// JSON unchecked.
json holderTask(const char* id, const char* status, const char* title) {
    json values = json::array();
    if (status)
        values.push_back({{"value", status},
                          {"customFieldId", 5},
                          {"documentGuid", id},
                          {"customField", test::taskBoardFieldJson(5, "Status", 7)}});
    values.push_back({{"value", title},
                      {"customFieldId", 6},
                      {"documentGuid", id},
                      {"customField", test::taskBoardFieldJson(6, "Title", 0)}});
    return {{"documentGuid", id},
            {"documentLibraryGuid", "L1"},
            {"documentName", ""},
            {"isTaskBoardItem", true},
            {"documentLibrary", {{"documentLibraryGuid", "L1"}, {"tenantId", "T1"}}},
            {"documentType", {{"documentTypeId", 1}, {"name", "Invoice"}}},
            {"customFieldValues", values}};
}

class RecordedToasts : public ToastSink {
public:
    void showToast(const Toast& toast) override { shown.push_back(toast); }
    // Message and title are joined, so one comparison covers both and a toast that fills only one
    // of them reads as that text.
    QStringList texts() const {
        QStringList out;
        for (const auto& t : shown) out << t.message + t.title;
        return out;
    }
    std::vector<Toast> shown;
};

class PickedFile : public FilePicker {
public:
    // Answers with whatever the test put in picked. Left empty, the import takes it as nothing
    // chosen and ends quietly.
    QCoro::Task<QStringList> pickFiles(bool) override { co_return picked; }
    QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override {
        co_return std::nullopt;
    }
    QStringList picked;
};

class TaskBoardHolderTest : public test::BackendClientPeerTest {
protected:
    TaskBoardHolderTest() : BackendClientPeerTest(5000) {}
    // The connection, the drive mapping and the scenario are in place before the holder exists, so
    // its first request already finds them. Drive L1 has to belong to T1, as the fixture tasks
    // say.
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.list = {test::backendConnection("T1", "SP", "primary@x.test", true)};
        connections.drives = {{"L1", "T1"}};
        notifications.setSink(&toasts);
        peer.setScenario(scenario());
        TaskBoardServices services;
        services.backend = &client;
        services.notifications = &notifications;
        services.files = &picker;
        cubit = std::make_unique<TaskBoardCubit>(std::move(services));
    }
    // Builds a fresh scenario at each call, so overrides from an earlier call are not carried
    // over. The update is shallow: a "data" key in extra would replace all of the boards, types
    // and tasks, not add to them.
    json scenario(json extra = json::object()) {
        json s = {{"data",
                   {{"documentTypesByDrive", holderTypes()},
                    {"taskBoards", {holderBoard(1, "First"), holderBoard(2, "Second")}},
                    {"taskItems",
                     {holderTask("t1", "Open", "b"), holderTask("t2", "Done", "a"),
                      holderTask("t3", nullptr, "c")}}}}};
        s.update(extra);
        return s;
    }
    // The end of loadBoards does not mean the tasks are there, hence the wait for the three tasks
    // of the scenario. A failed ASSERT leaves only this helper; the calling test goes on.
    void loadAll() {
        runTask(cubit->loadBoards());
        ASSERT_TRUE(waitUntil(
            [this] { return !cubit->state().itemsLoading && cubit->state().items.size() == 3; }));
    }
    // The reference points into the holder's task list, so use it before the list changes. A
    // missing id throws, which fails the test instead of comparing against nothing.
    const BackEndExternalDocumentResult& item(const char* id) {
        for (const auto& t : cubit->state().items)
            if (t.documentGuid == id) return t;
        throw std::runtime_error("no such task");
    }
    QString statusOf(const char* id) {
        const QString* v = taskValue(item(id), 5);
        return v ? *v : QStringLiteral("<none>");
    }
    // Counts the recorded requests whose query text contains the name. It is a substring match, so
    // a longer name containing it counts too.
    int calls(const char* field) {
        int n = 0;
        for (const json& r : peer.requests())
            if (r.contains("body") && r["body"].value("query", "").find(field) != std::string::npos)
                ++n;
        return n;
    }

    // The holder is given raw pointers to the notifications and the picker. Members are destroyed
    // in reverse order, so cubit must stay declared last to go first.
    RecordedToasts toasts;
    InAppNotificationUtils notifications;
    PickedFile picker;
    std::unique_ptr<TaskBoardCubit> cubit;
};

}  // namespace

// A load asked for while one runs runs once more afterwards, so a board made meanwhile shows.
TEST_F(TaskBoardHolderTest, ALoadAskedDuringALoadRunsAgain) {
    // The delay keeps the first load waiting for its answer while the second is asked for.
    peer.setScenario(scenario({{"taskOps", {{"taskBoardsByDriveGuids", {{"delayMs", 300}}}}}}));
    auto first = cubit->loadBoards();
    EXPECT_TRUE(cubit->state().loading);
    runTask(cubit->loadBoards(false));  // returns at once
    runTask(std::move(first));
    EXPECT_FALSE(cubit->state().loading);
    // One request for the first load and one for the rerun. Two requests by the time the first
    // task ends show that the rerun belongs to it.
    EXPECT_EQ(calls("taskBoardsByDriveGuids"), 2);
    EXPECT_EQ(cubit->state().boards.size(), 2u);
    ASSERT_TRUE(cubit->state().selectedBoard);
    EXPECT_EQ(cubit->state().selectedBoard->name, "First");
}

// A move shows at once and is saved; a refused save moves the task back and says so; a task
// without a status gets it locally as well.
TEST_F(TaskBoardHolderTest, MovesAreSavedOrUndone) {
    loadAll();
    // t1 already has a status, Open, that is overwritten; t3 below has none, so its value must be
    // added.
    runTask(cubit->updateTaskCustomfieldValue("Done", item("t1")));
    EXPECT_EQ(statusOf("t1"), "Done");
    runTask(cubit->updateTaskCustomfieldValue("Open", item("t3")));
    EXPECT_EQ(statusOf("t3"), "Open");
    EXPECT_TRUE(toasts.shown.empty());
    // What the backend holds now.
    runTask(cubit->loadItems());
    // After the reload these values come from the backend, so they prove the saves and not just
    // the local change made before.
    EXPECT_EQ(statusOf("t1"), "Done");
    EXPECT_EQ(statusOf("t3"), "Open");

    // t2 starts as Done, so asking for Open and still finding Done shows the undo.
    peer.setScenario(scenario({{"ops", {{"setCustomFieldValue", {{"answer", "error"}}}}}}));
    runTask(cubit->updateTaskCustomfieldValue("Open", item("t2")));
    EXPECT_EQ(statusOf("t2"), "Done") << "moved back";
    ASSERT_EQ(toasts.shown.size(), 1u);
    EXPECT_EQ(toasts.shown[0].kind, Toast::Kind::error);
    // An empty value writes nothing.
    const int writes = calls("setCustomFieldValue");
    // The refused save above is already in the count, so an equal count means that this call sent
    // no request.
    runTask(cubit->updateTaskCustomfieldValue("", item("t2")));
    EXPECT_EQ(calls("setCustomFieldValue"), writes);
}

// Hiding is saved with the board, so it survives a reload; a refused save undoes it.
TEST_F(TaskBoardHolderTest, HiddenTasksAreSavedWithTheBoard) {
    loadAll();
    runTask(cubit->toogleItemVisibility("t1"));
    EXPECT_EQ(cubit->state().selectedBoard->hiddenItems, QStringList{"t1"});
    runTask(cubit->loadBoards(false));
    EXPECT_EQ(cubit->state().selectedBoard->hiddenItems, QStringList{"t1"}) << "still hidden";
    // The first board is the selected one; its empty hiddenIds has become the text "t1" on the
    // backend's side.
    EXPECT_EQ(peer.taskBoards()["boards"][0]["hiddenIds"], "t1");

    peer.setScenario(scenario({{"taskOps", {{"updateTaskBoard", {{"answer", "error"}}}}}}));
    // Loads the boards of the new scenario before the refused change, so the undo is checked
    // against what the backend holds.
    runTask(cubit->loadBoards(false));
    runTask(cubit->toogleItemVisibility("t2"));
    EXPECT_FALSE(cubit->state().selectedBoard->hiddenItems.contains("t2")) << "undone";
    EXPECT_EQ(toasts.shown.size(), 1u);
}

// Only the newest task load counts: a slow answer for the board left behind is dropped.
TEST_F(TaskBoardHolderTest, ALateAnswerDoesNotReplaceTheNewestTasks) {
    json items = scenario()["data"]["taskItems"];
    json second = holderTask("s1", "Open", "second");
    // The first search is answered after 600 ms, the second at once, so the answers arrive in the
    // opposite order to the questions.
    peer.setScenario(scenario({{"searchDelays", {600, 0}}}));
    runTask(cubit->loadBoards(false));
    const TaskBoard first = *cubit->state().selectedBoard;
    auto slow = cubit->loadItems();
    cubit->selectTaskBoard(cubit->state().boards[1]);
    runTask(std::move(slow));
    ASSERT_TRUE(waitUntil([this] { return !cubit->state().itemsLoading; }, 5000));
    EXPECT_EQ(cubit->state().selectedBoard->name, "Second");
    // One search from loadItems and one from selecting the second board. The loadBoards(false)
    // above must send none, or it would use up the 600 ms delay.
    EXPECT_EQ(calls("searchResultsV2Elastic"), 2);
    // Give the slow answer time to arrive: it must change nothing.
    const auto before = cubit->state().items;
    // The condition never holds, so this simply waits 800 ms, longer than the 600 ms delay of the
    // slow answer.
    test::waitUntil([] { return false; }, 800);
    EXPECT_EQ(cubit->state().items, before);
    EXPECT_FALSE(cubit->state().itemsLoading);
}

// The import: the whole file is checked first; rows are created in order; one reload and one
// message at the end.
TEST_F(TaskBoardHolderTest, ImportsTasksFromCsv) {
    QTemporaryDir dir;
    const auto file = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        test::writeFile(path, bytes);
        return path;
    };
    // created is the growth of the backend's task list, not its size; an empty toast means that no
    // message at all may show.
    struct Case {
        const char* name;
        QByteArray bytes;
        int created;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"header only", "markup;Title\r\n", 0, ""},
        {"unknown column", "markup;Nope\r\nx;y\r\n", 0,
         "A tag with the name Nope does not exist. Import canceled."},
        {"long row", "markup;Title\r\nx;y\r\na;b;c\r\n", 0,
         "Line 3 has more cells than the header. Nothing was imported."},
        {"countless cells", "markup;Title\r\n" + QByteArray(1 << 20, ';'), 0,
         "Line 2 has more than 256 cells. Nothing was imported."},
        // One byte over the size limit, every row of it valid: refused before it is read.
        {"too large",
         "markup;Title\r\n" + QByteArray(kTaskCsvMaxBytes - 14, 'x').replace(0, 3, "a;b") + "\n", 0,
         "The file is larger than 20 MB. Nothing was imported."},
        {"bad encoding", "markup;Title\r\n\xC3\x28;x\r\n", 0,
         "The file is not UTF-8 text. Save it as UTF-8 CSV and try again. Nothing was imported."},
        {"three rows",
         "markup;Title;Status;Ref\r\none;A;Open;007\r\ntwo;B;Done;1e3\r\nthree;C;;x\r\n", 3,
         "Tasks imported: 3"},
    };
    loadAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        // The backend keeps its tasks from case to case, so each case is measured from its own
        // start.
        const int before = int(peer.taskBoards()["tasks"].size());
        runTask(cubit->importTasksFromFile(file("tasks.csv", c.bytes)));
        const json tasks = peer.taskBoards()["tasks"];
        EXPECT_EQ(int(tasks.size()) - before, c.created);
        if (c.toast.isEmpty())
            EXPECT_TRUE(toasts.shown.empty());
        else
            EXPECT_EQ(toasts.texts(), QStringList{c.toast});
    }
    // The three rows in file order, with their cells as written and the description.
    const json tasks = peer.taskBoards()["tasks"];
    ASSERT_GE(tasks.size(), 3u);
    // Created tasks are appended in file order, so the third from the end is the first row.
    const json& one = tasks[tasks.size() - 3];
    EXPECT_EQ(one["markup"], "[{\"insert\":\"one\\n\"}]");
    // Stays false when field 7 is missing, so a dropped cell fails as well as a changed one.
    bool ref = false;
    for (const json& v : one["customFieldValues"])
        if (v["customFieldId"] == 7) ref = v["value"] == "007";
    EXPECT_TRUE(ref) << "cells keep their text";
    // Three from the scenario plus three imported. The import starts this reload without waiting
    // for it, so the count has to be polled.
    EXPECT_TRUE(waitUntil([this] { return cubit->state().items.size() == 6; }))
        << "the tasks are loaded once the import ended";
}

// The file is read on a thread of its own: the window's loop runs meanwhile and shows the share
// read; Cancel stops the reading, and nothing is imported or said.
TEST_F(TaskBoardHolderTest, ImportReadsTheFileOffTheWindowsThreadWithProgress) {
    // 18 MB in 9,000 rows and a quote never closed at the end: read whole, then refused.
    QByteArray bytes = "markup;Title\r\n";
    // 2,004 bytes a row, 18,036,000 for 9,000 rows: below the 20 MB limit, so the size check does
    // not end the import early.
    const QByteArray row = QByteArray(2000, 'x') + ";t\r\n";
    for (int i = 0; i < 9000; ++i) bytes += row;
    bytes += "\"open\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    test::writeFile(path, bytes);
    loadAll();
    const int before = int(peer.taskBoards()["tasks"].size());
    std::vector<int> percents;
    QObject::connect(cubit.get(), &TaskBoardCubit::importProgressChanged, cubit.get(), [&] {
        // A total of 0 marks the reading phase; once rows are being created the total is their
        // number. The first test guards against the progress being cleared at the end.
        if (cubit->importProgress() && cubit->importProgress()->total == 0)
            percents.push_back(cubit->importProgress()->readPercent);
    });
    bool ended = false;
    bool loopRanMeanwhile = false;
    // The timer can fire only when the event loop turns. If reading blocked this thread, the
    // import would end first and the flag would stay false.
    QTimer::singleShot(0, cubit.get(), [&] { loopRanMeanwhile = !ended; });
    runTask(cubit->importTasksFromFile(path));
    ended = true;
    EXPECT_TRUE(loopRanMeanwhile) << "the window's loop waited for the file";
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(toasts.texts(),
              QStringList{"The quote opened on line 9002 is never closed. Nothing was imported."});
    EXPECT_FALSE(cubit->importProgress());

    // Cancelled while reading: no message, nothing created, a new import can start.
    toasts.shown.clear();
    percents.clear();
    // The handler connected earlier is still active and runs first, so percents is filled by the
    // first share reported and this one cancels right then. Later signals cancel again.
    QObject::connect(cubit.get(), &TaskBoardCubit::importProgressChanged, cubit.get(), [&] {
        if (!percents.empty()) cubit->cancelImport();
    });
    // The same file as before: if the cancel were ignored, the message about the open quote would
    // show up here.
    runTask(cubit->importTasksFromFile(path));
    EXPECT_FALSE(percents.empty());
    EXPECT_TRUE(toasts.shown.empty()) << toasts.texts().join(' ').toStdString();
    EXPECT_FALSE(cubit->importProgress());
    EXPECT_EQ(int(peer.taskBoards()["tasks"].size()), before);
}

// A refused row is reported, the others are created; a stop keeps what was created.
TEST_F(TaskBoardHolderTest, ImportReportsRefusalsAndStops) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    test::writeFile(path, "Title\r\na\r\nb\r\nc\r\n");
    loadAll();
    // One of the three creations is refused; the rows after it must still be tried, which gives 2
    // and 1.
    peer.setScenario(
        scenario({{"taskOps", {{"createTaskBoardItem", {{"answer", "error"}, {"at", 2}}}}}}));
    runTask(cubit->importTasksFromFile(path));
    EXPECT_EQ(toasts.texts(), QStringList{"2 tasks imported, 1 failed."});

    toasts.shown.clear();
    peer.setScenario(scenario({{"taskOps", {{"createTaskBoardItem", {{"delayMs", 150}}}}}}));
    loadAll();
    QObject::connect(cubit.get(), &TaskBoardCubit::importProgressChanged, cubit.get(), [this] {
        // Progress reaches 1 after the first row's answer, and the import looks at the cancel flag
        // before each row, so exactly one task is created.
        if (cubit->importProgress() && cubit->importProgress()->done == 1) cubit->cancelImport();
    });
    picker.picked = {path};
    runTask(cubit->importTasksCsv());
    EXPECT_EQ(toasts.texts(), QStringList{"Import cancelled: 1 tasks imported."});
    // The new scenario starts again from its three tasks, and one was created before the stop.
    EXPECT_EQ(peer.taskBoards()["tasks"].size(), 4u);
    // A pipe is refused unread.
    toasts.shown.clear();
    // /dev/null exists and can be opened, but it is a device and not a regular file.
    runTask(cubit->importTasksFromFile(QStringLiteral("/dev/null")));
    EXPECT_EQ(toasts.texts(), QStringList{"Only a regular file can be imported."});
}
