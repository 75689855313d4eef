// The properties dialog's holder against the backend peer: what a load asks, what a save sends
// and how it ends, late answers of a left item, moves over folder listings and result pages.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QSignalSpy>
#include <QTest>

#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "features/properties/cubit/properties_view/properties_view_cubit.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

class PropertiesHolderTest : public test::BackendClientPeerTest {
protected:
    PropertiesHolderTest() : BackendClientPeerTest(3000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.drives = {{"L1", "T1"}};
        repo = std::make_shared<test::PropertiesRepository>();
        repo->files["f1"] = test::propertiesFile("f1", "Invoice 1.pdf");
    }

    // Loads a closed dialog started without waiting end while the client they use still lives.
    void TearDown() override { QTest::qWait(300); }

    PropertiesServices services(bool local = false) {
        PropertiesServices s;
        s.backend = &client;
        s.repository = [this](const QString& id, const std::optional<QString>&) {
            return id == QLatin1String("L1") ? std::shared_ptr<IFileManagerRepository>(repo)
                                             : nullptr;
        };
        s.isLocal = [local](const auto&, const auto&) { return local; };
        s.downloadForViewing =
            [this](FileManagerFile f,
                   std::shared_ptr<IFileManagerRepository>) -> QCoro::Task<std::optional<QString>> {
            downloads.append(f.id);
            if (downloadDelayMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(downloadDelayMs));
            co_return QStringLiteral("/tmp/") + f.id;
        };
        s.queueUpload = [this](AttachmentUpload u,
                               std::function<void(std::optional<FileManagerFile>)> done) {
            uploads.push_back(u);
            uploadDone.push_back(std::move(done));
        };
        s.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); };
        s.addFileToItem = [this](QString item, int board, BackEndExternalDocumentResult record) {
            boardFiles.append(
                QStringLiteral("%1:%2:%3").arg(item).arg(board).arg(record.documentGuid));
        };
        return s;
    }

    // Root fields of the GraphQL requests since the last reset, in order.
    std::vector<std::string> operations() {
        std::vector<std::string> out;
        for (const json& r : peer.requests()) {
            const std::string q = r["body"].value("query", std::string());
            for (const char* f :
                 {"documentTypeByDocIdComplete", "externalDocument", "documentSubscriptionStatus",
                  "mappedDocuments", "customFieldValuesByDocuementGuid", "setCustomFieldValue",
                  "createTaskBoardItem", "changeDocumentSubscription", "openAiGenerateTextForTask",
                  "mapDocumentToTaskItem"})
                if (q.find(std::string(f) + "(") != std::string::npos) out.push_back(f);
        }
        return out;
    }
    json lastVariables(const char* field) {
        json found;
        for (const json& r : peer.requests())
            if (r["body"].value("query", std::string()).find(std::string(field) + "(") !=
                std::string::npos)
                found = r["body"]["variables"];
        return found;
    }
    static json seeded() {
        return {{"completeDocumentTypes",
                 {{"f1", test::propertiesType()}, {"f2", test::propertiesType()}}},
                {"documents",
                 {{"f1", test::propertiesRecord("f1", "L1", "Invoice 1.pdf")},
                  {"f2", test::propertiesRecord("f2", "L1", "Invoice 2.pdf")}}},
                {"customFieldValues",
                 {{"f1",
                   {{{"customFieldId", 11},
                     {"value", "ACME"},
                     {"documentGuid", "f1"},
                     {"customField",
                      {{"customFieldId", 11},
                       {"customFieldName", "Customer"},
                       {"customFieldTypeENumber", 0}}}},
                    {{"customFieldId", 12},
                     {"value", "Unknown"},
                     {"documentGuid", "f1"},
                     {"customField",
                      {{"customFieldId", 12},
                       {"customFieldName", "Status"},
                       {"customFieldTypeENumber", 7}}}},
                    {{"customFieldId", 13},
                     {"value", "1st of May"},
                     {"documentGuid", "f1"},
                     {"customField",
                      {{"customFieldId", 13},
                       {"customFieldName", "Due date"},
                       {"customFieldTypeENumber", 4}}}}}}}}};
    }
    std::unique_ptr<PropertiesViewCubit> opened(
        PropertiesArgs args, bool local = false,
        std::unique_ptr<PropertiesNavigation> nav = nullptr) {
        auto cubit =
            std::make_unique<PropertiesViewCubit>(std::move(args), services(local), std::move(nav));
        runTask(cubit->init());
        return cubit;
    }
    static PropertiesArgs fileArgs() {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        a.file = test::propertiesFile("f1", "Invoice 1.pdf");
        return a;
    }

    std::shared_ptr<test::PropertiesRepository> repo;
    QStringList downloads;
    int downloadDelayMs = 0;
    std::vector<AttachmentUpload> uploads;
    std::vector<std::function<void(std::optional<FileManagerFile>)>> uploadDone;
    QStringList boardFiles;
};

}  // namespace

// What a load asks, by the kind of item: local files ask the backend nothing, a given type is
// not fetched, a record without file reads the file, a new task loads nothing.
TEST_F(PropertiesHolderTest, LoadAsksWhatTheItemNeeds) {
    struct Case {
        const char* name;
        std::function<PropertiesArgs()> args;
        bool local;
        std::vector<std::string> asked;
    };
    const auto withType = [] {
        auto a = fileArgs();
        a.docType = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
        return a;
    };
    const auto recordOnly = [] {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        a.fileId = "f1";
        a.backEndFile = BackEndExternalDocumentResult::fromBackEnd(
            test::propertiesRecord("f1", "L1", "Invoice 1.pdf"));
        return a;
    };
    const auto newTask = [] {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        a.taskBoard = PropertiesTaskBoard{
            7, BackEndDocumentTypeResult::fromBackEnd(test::propertiesType()), {}, {}, {}};
        a.docType = a.taskBoard->documentType;
        return a;
    };
    const std::vector<Case> cases{
        {"cloud file",
         fileArgs,
         false,
         {"documentTypeByDocIdComplete", "externalDocument", "documentSubscriptionStatus",
          "mappedDocuments", "customFieldValuesByDocuementGuid"}},
        {"given type",
         withType,
         false,
         {"externalDocument", "documentSubscriptionStatus", "mappedDocuments",
          "customFieldValuesByDocuementGuid"}},
        {"local file", fileArgs, true, {}},
        {"record only",
         recordOnly,
         false,
         {"documentTypeByDocIdComplete", "externalDocument", "documentSubscriptionStatus",
          "mappedDocuments", "customFieldValuesByDocuementGuid"}},
        {"new task", newTask, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.setScenario({{"data", seeded()}});
        repo->calls.clear();
        auto cubit = opened(c.args(), c.local);
        ASSERT_TRUE(test::waitUntil([&] { return operations().size() >= c.asked.size(); }));
        QTest::qWait(50);
        auto asked = operations();
        std::sort(asked.begin(), asked.end());
        auto wanted = c.asked;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(asked, wanted);
        EXPECT_FALSE(cubit->state().loading);
    }
}

// Stored values: kinds read, a select value no option holds left out, an unreadable date kept
// as text and marked; fields without a value present but empty.
TEST_F(PropertiesHolderTest, StoredValuesAreReadByKind) {
    peer.setScenario({{"data", seeded()}});
    auto cubit = opened(fileArgs());
    const auto& s = cubit->state();
    ASSERT_TRUE(s.referenceValues);
    EXPECT_EQ(s.values.value("cf_11").toString(), "ACME");
    EXPECT_TRUE(s.values.value("cf_12").isNull());
    EXPECT_EQ(s.values.value("cf_13").toString(), "1st of May");
    EXPECT_EQ(s.unreadableValues, QStringList{"cf_13"});
    EXPECT_TRUE(s.values.contains("cf_14"));
    EXPECT_FALSE(s.hasChanges);
    // Unedited, the unreadable date is not sent back.
    EXPECT_TRUE(changedValues(s.values, s.referenceValues).empty());
}

// A failed load of the stored values is no "no values": an error, saving off, retry.
TEST_F(PropertiesHolderTest, FailedValueLoadBlocksSavingUntilRetried) {
    auto data = seeded();
    peer.setScenario({{"data", data},
                      {"fail", "graphql"},
                      {"failOperation", "customFieldValuesByDocuementGuid"}});
    auto cubit = opened(fileArgs());
    ASSERT_TRUE(cubit->state().valuesError);
    cubit->setValue("cf_11", QStringLiteral("Typed over"));
    QSignalSpy messages(cubit.get(), &PropertiesViewCubit::message);
    EXPECT_FALSE(runTask(cubit->save()));
    EXPECT_EQ(messages.count(), 1);
    const auto ops = operations();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "setCustomFieldValue"), 0);
    peer.setScenario({{"data", data}});
    runTask(cubit->getCustomFieldValues());
    EXPECT_FALSE(cubit->state().valuesError);
    // What the user typed stays and is a change against what is stored.
    EXPECT_EQ(cubit->state().values.value("cf_11").toString(), "Typed over");
    EXPECT_TRUE(runTask(cubit->save()));
}

// Save: the changes sent by item kind, and how each answer ends the save.
TEST_F(PropertiesHolderTest, SaveSendsChangesAndKeepsValuesWhenRefused) {
    enum class Answer { ok, refused, answeredFalse, raised };
    struct Case {
        const char* name;
        bool newTask;
        const char* edit;  // "change", "clear", "none"
        Answer answer;
        json sent;
    };
    const json today = {{"key", "13"}, {"value", "2026-03-04 09:00:00.000"}};
    const json open = {{"key", "12"}, {"value", "Open"}};
    const std::vector<Case> cases{
        {"record change ok", false, "change", Answer::ok, {{{"key", "11"}, {"value", "Nordwind"}}}},
        {"record clear ok", false, "clear", Answer::ok, {{{"key", "13"}, {"value", ""}}}},
        {"record unchanged", false, "none", Answer::ok, json::array()},
        {"record refused",
         false,
         "change",
         Answer::refused,
         {{{"key", "11"}, {"value", "Nordwind"}}}},
        {"record answered false",
         false,
         "change",
         Answer::answeredFalse,
         {{{"key", "11"}, {"value", "Nordwind"}}}},
        {"record raised", false, "change", Answer::raised, nullptr},
        {"task change ok",
         true,
         "change",
         Answer::ok,
         {{{"key", "11"}, {"value", "Nordwind"}}, open, today}},
        {"task cleared left out",
         true,
         "clear",
         Answer::ok,
         {{{"key", "11"}, {"value", "ACME"}}, open}},
        {"task refused",
         true,
         "change",
         Answer::refused,
         {{{"key", "11"}, {"value", "Nordwind"}}, open, today}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        json scenario = {{"data", seeded()}};
        const char* op = c.newTask ? "createTaskBoardItem" : "setCustomFieldValue";
        if (c.answer == Answer::refused) scenario["ops"] = {{op, {{"answer", "error"}}}};
        if (c.answer == Answer::answeredFalse) scenario["ops"] = {{op, {{"answer", "false"}}}};
        if (c.answer == Answer::raised) {
            scenario["fail"] = "http";
            scenario["failOperation"] = op;
        }
        peer.setScenario(scenario);
        PropertiesArgs args = fileArgs();
        if (c.newTask) {
            args = PropertiesArgs{};
            args.docLibId = "L1";
            args.tenantId = "T1";
            args.taskBoard = PropertiesTaskBoard{
                7, BackEndDocumentTypeResult::fromBackEnd(test::propertiesType()), {}, {}, {}};
            args.docType = args.taskBoard->documentType;
            args.initialValues = {{"cf_11", QStringLiteral("ACME")}};
        }
        auto cubit = opened(args);
        if (QLatin1String(c.edit) == QLatin1String("change"))
            cubit->setValue("cf_11", QStringLiteral("Nordwind"));
        if (QLatin1String(c.edit) == QLatin1String("clear")) cubit->setValue("cf_13", QVariant());
        QSignalSpy messages(cubit.get(), &PropertiesViewCubit::message);
        const bool saved = runTask(cubit->save());
        const bool ok = c.answer == Answer::ok;
        EXPECT_EQ(saved, ok);
        EXPECT_FALSE(cubit->state().saveInProgress);
        if (!c.sent.is_null()) {
            const json vars = lastVariables(op);
            EXPECT_EQ(c.newTask ? vars["input"]["customFieldValues"] : vars["input"], c.sent);
        }
        if (ok) {
            EXPECT_FALSE(cubit->state().hasChanges);
            EXPECT_EQ(messages.count(), 0);
        } else {
            // Nothing is lost: the edit stays, the item stays, the user is told.
            EXPECT_EQ(cubit->state().hasChanges, QLatin1String(c.edit) != QLatin1String("none"));
            EXPECT_EQ(messages.count(), 1);
        }
    }
}

// A saved item shows who edited its values last and when as the backend now records it (this
// save), not what was read when the dialog opened; its attached documents stay listed.
TEST_F(PropertiesHolderTest, ASaveShowsTheBackendsLastEditOfTheValues) {
    json data = seeded();
    data["documents"]["f1"]["tagsLastEditedDateTime"] = "2020-01-02T03:04:05Z";
    data["documents"]["f1"]["tagLastEditedByUserUPN"] = "colleague@x.test";
    data["documents"]["f1"]["tagLastEditedByUser"] = "Colleague";
    peer.setScenario({{"data", data}});
    auto cubit = opened(fileArgs());
    ASSERT_TRUE(cubit->state().externalFile);
    ASSERT_EQ(cubit->state().externalFile->tagLastEditedByUserUPN,
              QStringLiteral("colleague@x.test"));
    // The opening's own read of the attached documents (none) has answered: a late answer would
    // replace the attachment put in below whatever the save does.
    ASSERT_TRUE(test::waitUntil([&] {
        return cubit->state().externalFile && cubit->state().externalFile->mappedDocuments;
    }));
    BackEndExternalDocumentResult attached;
    attached.documentGuid = QStringLiteral("a1");
    auto withAttachment = *cubit->state().externalFile;
    withAttachment.mappedDocuments = std::vector{attached};
    PropertiesViewCubit::Update update;
    update.externalFile = withAttachment;
    cubit->updateState(update);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    cubit->setValue("cf_11", QStringLiteral("Nordwind"));
    ASSERT_TRUE(runTask(cubit->save()));
    const auto& record = cubit->state().externalFile;
    ASSERT_TRUE(record && record->tagsLastEditedDateTime);
    EXPECT_GE(*record->tagsLastEditedDateTime, before);
    EXPECT_EQ(record->tagLastEditedByUserUPN, QStringLiteral("primary@x.test"));
    ASSERT_TRUE(record->mappedDocuments);
    EXPECT_EQ(record->mappedDocuments->size(), 1u);
}

// A required field left empty blocks saving; a new item's defaults: "[today]" for a date, a
// select default only when it is an option.
TEST_F(PropertiesHolderTest, DefaultsAndRequiredFieldsOfANewItem) {
    PropertiesArgs a;
    a.docLibId = "L1";
    a.tenantId = "T1";
    a.taskBoard = PropertiesTaskBoard{7, std::nullopt, {}, {}, {}};
    auto type = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
    a.docType = type;
    auto cubit = opened(a);
    const auto& s = cubit->state();
    EXPECT_EQ(s.values.value("cf_12").toString(), "Open");
    EXPECT_EQ(s.values.value("cf_13").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    EXPECT_FALSE(checkRequiredFields(s));
    cubit->setValue("cf_11", QStringLiteral(" "));
    EXPECT_TRUE(checkRequiredFields(cubit->state()));
    cubit->setValue("cf_11", QString());
    EXPECT_FALSE(checkRequiredFields(cubit->state()));

    type.customFields[1].defaultValue = QStringLiteral("Archived");
    a.docType = type;
    auto other = opened(a);
    EXPECT_FALSE(other->state().values.contains("cf_12"));
}

// An item's late answers never reach the next one: a move starts with an empty form and the
// left item's values cannot be saved into the new one.
TEST_F(PropertiesHolderTest, LateAnswersOfALeftItemAreDropped) {
    peer.setScenario({{"data", seeded()},
                      {"delayMs", 600},
                      {"delayOperation", "customFieldValuesByDocuementGuid"}});
    auto nav = std::make_unique<test::FakeNavigation>(2, false);
    nav->set(0, {test::propertiesFile("f1", "Invoice 1.pdf"), std::nullopt, false});
    nav->set(1, {test::propertiesFile("f2", "Invoice 2.pdf"), std::nullopt, false});
    PropertiesArgs a = fileArgs();
    a.currentIndex = 0;
    auto cubit = std::make_unique<PropertiesViewCubit>(a, services(), std::move(nav));
    cubit->start();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto ops = operations();
        return std::find(ops.begin(), ops.end(), "customFieldValuesByDocuementGuid") != ops.end();
    }));
    runTask(cubit->navigateDocuments(true));
    EXPECT_EQ(cubit->state().file->id, "f2");
    EXPECT_TRUE(cubit->state().values.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().referenceValues.has_value(); }, 5000));
    // f2 has no stored values; f1's "ACME" never arrives here.
    EXPECT_TRUE(cubit->state().values.value("cf_11").isNull());
}

// Folder listings: moves stay in bounds and find the item by id when the listing changed.
TEST_F(PropertiesHolderTest, FolderMovesStayInBoundsOfAChangedListing) {
    peer.setScenario({{"data", seeded()}});
    auto nav = std::make_unique<test::FakeNavigation>(3, false);
    auto* list = nav.get();
    for (int i = 0; i < 3; ++i)
        list->set(
            i, {test::propertiesFile(QStringLiteral("f%1").arg(i), "n.pdf"), std::nullopt, false});
    PropertiesArgs a = fileArgs();
    a.file = test::propertiesFile("f2", "n.pdf");
    a.currentIndex = 2;
    auto cubit = opened(a, true, std::move(nav));
    EXPECT_TRUE(cubit->isLastItem());
    EXPECT_FALSE(cubit->canNavigate(true));
    runTask(cubit->navigateDocuments(true));
    EXPECT_EQ(cubit->state().file->id, "f2");
    // A file was removed before it: the item is now at 1, its next is the end.
    list->resize(2);
    list->set(0, {test::propertiesFile("f0", "n.pdf"), std::nullopt, false});
    list->set(1, {test::propertiesFile("f2", "n.pdf"), std::nullopt, false});
    runTask(cubit->navigateDocuments(true));
    EXPECT_EQ(cubit->state().file->id, "f2");
    runTask(cubit->navigateDocuments(false));
    EXPECT_EQ(cubit->state().file->id, "f0");
    EXPECT_EQ(cubit->state().navigationIndex, 0);
}

// A save from a folder listing has the listing read the saved file's tags again, so its chips
// show the new values.
TEST_F(PropertiesHolderTest, SaveFromAListingReloadsTheSavedFilesEntry) {
    peer.setScenario({{"data", seeded()}});
    auto nav = std::make_unique<test::FakeNavigation>(2, false);
    auto* list = nav.get();
    list->set(0, {test::propertiesFile("f1", "Invoice 1.pdf"), std::nullopt, false});
    list->set(1, {test::propertiesFile("f2", "Invoice 2.pdf"), std::nullopt, false});
    PropertiesArgs a = fileArgs();
    a.currentIndex = 0;
    auto cubit = opened(a, false, std::move(nav));
    cubit->setValue("cf_11", QStringLiteral("Nordwind"));
    ASSERT_TRUE(runTask(cubit->save()));
    EXPECT_TRUE(test::waitUntil([&] { return list->reloaded == QStringList{"f1"}; }))
        << list->reloaded.join(',').toStdString();
}

// Result pages of 60: moving on from 59 loads pages 1 and 0 and shows entry 60; folders are
// skipped in the direction of the move.
TEST_F(PropertiesHolderTest, SearchMovesCrossPagesAndSkipFolders) {
    peer.setScenario({{"data", seeded()}});
    auto nav = std::make_unique<test::FakeNavigation>(130, true);
    auto* list = nav.get();
    const auto hit = [](int i) {
        auto r = BackEndExternalDocumentResult::fromBackEnd(
            test::propertiesRecord(QStringLiteral("h%1").arg(i), "L1", "doc.pdf"));
        r.isFolder = i == 61;
        return PropertiesNavigationEntry{std::nullopt, r, r.isFolder};
    };
    list->source = hit;
    for (int i = 0; i < 60; ++i) list->set(i, hit(i));
    PropertiesArgs a;
    a.docLibId = "L1";
    a.fileId = "h59";
    a.backEndFile = hit(59).record;
    a.currentIndex = 59;
    auto cubit = opened(a, true, std::move(nav));
    runTask(cubit->navigateDocuments(true));
    EXPECT_EQ(list->pagesLoaded, (std::vector<int>{1, 0}));
    EXPECT_EQ(cubit->state().fileId, "h60");
    EXPECT_EQ(cubit->state().navigationIndex, 60);
    runTask(cubit->navigateDocuments(true));
    EXPECT_EQ(cubit->state().fileId, "h62");
    EXPECT_EQ(cubit->state().navigationIndex, 62);
    runTask(cubit->navigateDocuments(false));
    EXPECT_EQ(cubit->state().fileId, "h60");
}

// The subscription shows the server's answer, and waits for it; a failure is said.
TEST_F(PropertiesHolderTest, SubscriptionShowsTheServersAnswer) {
    auto data = seeded();
    data["subscriptions"] = {{"f1", {"primary@x.test"}}};
    peer.setScenario({{"data", data}});
    auto cubit = opened(fileArgs());
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().subscribed.has_value(); }));
    // The peer knows users by the signed-in login.
    EXPECT_TRUE(*cubit->state().subscribed);
    auto change = cubit->changeSubscription();
    EXPECT_TRUE(cubit->state().subscribeBusy);
    runTask(std::move(change));
    EXPECT_FALSE(*cubit->state().subscribed);
    EXPECT_FALSE(cubit->state().subscribeBusy);
    peer.setScenario(
        {{"data", data}, {"ops", {{"changeDocumentSubscription", {{"answer", "error"}}}}}});
    QSignalSpy messages(cubit.get(), &PropertiesViewCubit::message);
    runTask(cubit->changeSubscription());
    EXPECT_FALSE(*cubit->state().subscribed);
    EXPECT_FALSE(cubit->state().subscribeBusy);
    EXPECT_EQ(messages.count(), 1);
}

// Attachments: cleaned names and folders from the templates, queued once, mapped to the item
// after the dialog is gone.
TEST_F(PropertiesHolderTest, AttachmentsAreNamedQueuedOnceAndMappedAfterClose) {
    auto data = seeded();
    data["documents"]["up1"] = test::propertiesRecord("up1", "L1", "Invoice 1.pdf");
    peer.setScenario({{"data", data}});
    PropertiesArgs a;
    a.docLibId = "L1";
    a.tenantId = "T1";
    a.taskBoard = PropertiesTaskBoard{7, std::nullopt, {}, {}, {}};
    a.docType = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
    auto cubit = opened(a);
    cubit->setValue("cf_11", QStringLiteral("../ACME/Süd\\Ost"));
    cubit->addLocalFile(CorvantaLocalFile::io("/tmp/a/report.pdf"));
    cubit->addLocalFile(CorvantaLocalFile::io("/tmp/b/notes.docx"));
    cubit->addLocalFile(CorvantaLocalFile::io("/tmp/a/report.pdf"));
    ASSERT_TRUE(runTask(cubit->save()));
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].fileName, "Invoice _ACME_Süd_Ost_1.pdf");
    EXPECT_EQ(uploads[1].fileName, "Invoice _ACME_Süd_Ost_2.docx");
    EXPECT_EQ(uploads[2].fileName, "Invoice _ACME_Süd_Ost_1.pdf");
    EXPECT_EQ(uploads[0].folderPath, (QStringList{"_ACME_Süd_Ost", "2026"}));
    EXPECT_EQ(uploads[0].localPath, "/tmp/a/report.pdf");
    EXPECT_TRUE(cubit->state().localFiles.empty());
    // A second save queues nothing again.
    cubit->setValue("cf_11", QStringLiteral("B"));
    ASSERT_TRUE(runTask(cubit->save()));
    EXPECT_EQ(uploads.size(), 3u);
    // A file added alone is a change to save.
    EXPECT_FALSE(cubit->state().hasChanges);
    cubit->addLocalFile(CorvantaLocalFile::io("/tmp/c/late.pdf"));
    EXPECT_TRUE(cubit->state().hasChanges);
    ASSERT_TRUE(runTask(cubit->save()));
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_EQ(uploads[3].localPath, "/tmp/c/late.pdf");
    // The dialog closes; an upload that finishes later is still mapped to the task, and the
    // board learns of the file.
    cubit.reset();
    uploadDone[0](test::propertiesFile("up1", "Invoice _ACME_Süd_Ost_1.pdf"));
    ASSERT_TRUE(test::waitUntil([&] { return !boardFiles.isEmpty(); }));
    EXPECT_EQ(boardFiles, QStringList{"task-1:7:up1"});
    const json input = lastVariables("mapDocumentToTaskItem")["input"];
    EXPECT_EQ(input["documentIdToMap"], "up1");
    EXPECT_EQ(input["taskItemId"], "task-1");
}

// Templates: values by kind, empty ones as the field's quoted name, no "/" or ".." from values;
// a type without naming template names uploads by the file.
TEST_F(PropertiesHolderTest, TemplatesFillCleanedValues) {
    PropertiesArgs a;
    a.docLibId = "L1";
    a.docType = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
    PropertiesViewCubit cubit(a, services());
    cubit.setValue("cf_13", QDateTime(QDate(2024, 10, 1), QTime(8, 0)));
    cubit.setValue("cf_14", QStringLiteral("12.5"));
    struct Case {
        QString value;
        QString name;
        QString path;
    };
    const std::vector<Case> cases{
        {"ACME", "ACME 01.10.2024 12.50", "ACME/2024"},
        {"", "'Customer' 01.10.2024 12.50", "'Customer'/2024"},
        {"   ", " 01.10.2024 12.50", "/2024"},
        {"a/../b", "a_._b 01.10.2024 12.50", "a_._b/2024"},
        {"../..", "_. 01.10.2024 12.50", "_./2024"},
    };
    QLocale::setDefault(QLocale(QLocale::English));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        cubit.setValue("cf_11", c.value);
        EXPECT_EQ(cubit.replaceTemplateWihtCustomField("[[!11]] [[!13]] [[!14]] [[!-9999]]", false,
                                                       "Lib"),
                  c.name + " [[!-9999]]");
        EXPECT_EQ(cubit.replaceTemplateWihtCustomField("[[!11]]/[[!13]]", true, "Lib"), c.path);
    }
    EXPECT_EQ(PropertiesViewCubit::uploadNames({CorvantaLocalFile::io("/x/Scan 3.jpg")}, QString()),
              QStringList{"Scan 3_1.jpg"});
    // A name holding "%1" keeps it, given by the file or by the naming template.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        EXPECT_EQ(
            PropertiesViewCubit::uploadNames({CorvantaLocalFile::io("/x/" + c.name)}, QString()),
            QStringList{c.first})
            << c.name.toStdString();
        EXPECT_EQ(PropertiesViewCubit::uploadNames({CorvantaLocalFile::io("/x/scan.pdf")}, c.name),
                  QStringList{c.name + "_1.pdf"})
            << c.name.toStdString();
    }
}

// Generated text: replaces the markup and is a change; none or an error keeps the old markup
// and always ends the progress.
TEST_F(PropertiesHolderTest, GeneratedTextReplacesTheMarkup) {
    struct Case {
        const char* name;
        json ops;
        json texts;
        QString markup;
    };
    const std::vector<Case> cases{
        {"text",
         json::object(),
         {{"f1", "[{\"insert\":\"Done\\n\"}]"}},
         "[{\"insert\":\"Done\\n\"}]"},
        {"none", json::object(), json::object(), "[{\"insert\":\"Old\\n\"}]"},
        {"error",
         {{"openAiGenerateTextForTask", {{"answer", "error"}}}},
         json::object(),
         "[{\"insert\":\"Old\\n\"}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = seeded();
        data["aiTexts"] = c.texts;
        data["documents"]["f1"]["markup"] = "[{\"insert\":\"Old\\n\"}]";
        peer.setScenario({{"data", data}, {"ops", c.ops}});
        auto cubit = opened(fileArgs(), false);
        runTask(cubit->generateAiMarkup());
        EXPECT_FALSE(cubit->state().aiTextLoading);
        EXPECT_EQ(cubit->state().externalFile->markup, c.markup);
    }
}

// A description edit is a change; the same markup is not.
TEST_F(PropertiesHolderTest, MarkupEditIsAChange) {
    peer.setScenario({{"data", seeded()}});
    auto cubit = opened(fileArgs());
    const auto markup = cubit->state().externalFile->markup;
    cubit->setMarkup(markup.value_or(QString()));
    EXPECT_EQ(cubit->state().hasChanges, markup.has_value() ? false : true);
    cubit->setMarkup(QStringLiteral("[{\"insert\":\"New\\n\"}]"));
    EXPECT_TRUE(cubit->state().hasChanges);
    ASSERT_TRUE(runTask(cubit->save()));
    EXPECT_EQ(lastVariables("setCustomFieldValue")["markup"], "[{\"insert\":\"New\\n\"}]");
}

// The people fields and the chat search people for the shown document: the file, else the
// search hit's record with its stored path; an item being created has none.
TEST(PropertiesChanges, PeopleAreSearchedForTheShownDocument) {
    PropertiesViewState s;
    EXPECT_FALSE(peopleSearchDocument(s));
    BackEndExternalDocumentResult hit;
    hit.documentGuid = QStringLiteral("g1");
    hit.documentName = QStringLiteral("x.pdf");
    hit.externalPath = QStringLiteral("\\Lib\\A\\x.pdf");
    s.externalFile = hit;
    ASSERT_TRUE(peopleSearchDocument(s));
    EXPECT_EQ(peopleSearchDocument(s)->id, "g1");
    EXPECT_EQ(peopleSearchDocument(s)->name, "x.pdf");
    EXPECT_EQ(peopleSearchDocument(s)->path, hit.externalPath);
    FileManagerFile file;
    file.id = QStringLiteral("f1");
    file.path = QStringLiteral("\\Lib\\f1.pdf");
    s.file = file;
    EXPECT_EQ(peopleSearchDocument(s), file);
}

// Which values a save sends, against the stored ones.
TEST(PropertiesChanges, OnlyDifferingValuesAreSent) {
    const QVariantMap stored{{"cf_1", "a"}, {"cf_2", QVariant()}, {"cf_3", true}, {"other", "x"}};
    struct Case {
        QVariantMap now;
        std::optional<QVariantMap> reference;
        std::vector<std::pair<int, QString>> sent;
    };
    const std::vector<Case> cases{
        {stored, stored, {}},
        {{{"cf_1", "b"}, {"cf_2", QVariant()}, {"cf_3", true}}, stored, {{1, "b"}}},
        {{{"cf_1", ""}, {"cf_3", false}}, stored, {{1, "null"}, {3, "false"}}},
        {{{"cf_1", "a"}, {"cf_2", QVariant()}}, std::nullopt, {{1, "a"}}},
        {{{"cf_2", ""}}, std::nullopt, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(changedValues(c.now, c.reference), c.sent);
}

// A file the backend has no record of still saves its values under the file's id.
TEST_F(PropertiesHolderTest, AFileWithoutRecordSavesUnderItsId) {
    auto data = seeded();
    data["documents"] = json::object();
    peer.setScenario({{"data", data}});
    auto cubit = opened(fileArgs());
    EXPECT_FALSE(cubit->state().externalFile);
    cubit->setValue("cf_11", QStringLiteral("Nordwind"));
    ASSERT_TRUE(runTask(cubit->save()));
    EXPECT_EQ(lastVariables("setCustomFieldValue")["docId"], "f1");
}

// Closing while the item loads, saves, downloads its PDF or generates text crashes nothing and
// drops the late answers; a save still stores the values and queues the new item's files.
TEST_F(PropertiesHolderTest, ClosingMidWayCrashesNothingAndASaveCompletes) {
    enum class Step { load, saveRecord, saveNewTask, download, generation };
    struct Case {
        const char* name;
        Step step;
        const char* slow;  // the backend's slow answer; none: the download is slow
    };
    const std::vector<Case> cases{
        {"load", Step::load, "customFieldValuesByDocuementGuid"},
        {"save of a record", Step::saveRecord, "setCustomFieldValue"},
        {"save of a new task with a file", Step::saveNewTask, "createTaskBoardItem"},
        {"download", Step::download, nullptr},
        {"generation", Step::generation, "openAiGenerateTextForTask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        uploads.clear();
        downloads.clear();
        json scenario = {{"data", seeded()}};
        if (c.slow) {
            scenario["delayMs"] = 600;
            scenario["delayOperation"] = c.slow;
        }
        peer.setScenario(scenario);
        downloadDelayMs = c.slow ? 0 : 600;
        PropertiesArgs args = fileArgs();
        if (c.step == Step::saveNewTask) {
            args = PropertiesArgs{};
            args.docLibId = "L1";
            args.tenantId = "T1";
            args.taskBoard = PropertiesTaskBoard{7, std::nullopt, {}, {}, {}};
            args.docType = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
        }
        auto cubit = std::make_unique<PropertiesViewCubit>(args, services(), nullptr);
        std::optional<QCoro::Task<bool>> saving;
        std::optional<QCoro::Task<void>> generating;
        if (c.step == Step::load || c.step == Step::download) {
            cubit->start();
        } else {
            runTask(cubit->init());
            cubit->setValue("cf_11", QStringLiteral("Nordwind"));
            if (c.step == Step::saveNewTask)
                cubit->addLocalFile(CorvantaLocalFile::io("/tmp/a/report.pdf"));
            if (c.step == Step::generation)
                generating.emplace(cubit->generateAiMarkup());
            else
                saving.emplace(cubit->save());
        }
        // Closed while the slow answer is on its way.
        ASSERT_TRUE(test::waitUntil([&] {
            if (!c.slow) return !downloads.isEmpty();
            const auto ops = operations();
            return std::find(ops.begin(), ops.end(), c.slow) != ops.end();
        }));
        cubit.reset();
        QTest::qWait(900);
        if (c.step == Step::saveRecord) {
            auto reopened = opened(fileArgs());
            EXPECT_EQ(reopened->state().values.value("cf_11").toString(), "Nordwind");
        }
        if (c.step == Step::saveNewTask) {
            ASSERT_EQ(uploads.size(), 1u);
            EXPECT_EQ(uploads[0].localPath, "/tmp/a/report.pdf");
            const json sent = lastVariables("createTaskBoardItem")["input"]["customFieldValues"];
            EXPECT_NE(sent.dump().find("Nordwind"), std::string::npos) << sent.dump();
        }
    }
}
