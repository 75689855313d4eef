/*
 * Runs pastes between folders on the local disk that pose as libraries of one connection, and
 * checks what metadata travels with the file. A scenario tells the backend peer which document
 * type and field values the source has; the paste then reads them through a real backend client
 * and assigns them to the stored copy. Each case is judged from both ends: files on disk and the
 * queue entry, then the requests and assignments the peer recorded. The peer is shared by the
 * suite, so it is reset before each case.
 */
#include <gtest/gtest.h>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

// Libraries of one cloud connection (the local disk underneath) whose documents the backend
// peer describes.
class PasteMetadataTest : public PasteFixture {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<BackendPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }

    void SetUp() override {
        PasteFixture::SetUp();
        // The peer outlives a single test, so requests and the scenario of an earlier one would
        // otherwise count here.
        peer().reset();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer().host());
        connections.list = {{"cloud1", "", "me@x.test", std::nullopt, false, true}};
        backend = std::make_unique<BackendClient>(connections, tokens, wallClock);
        kinds["cloud1"] = "SP";
        // The kind is looked up in `kinds` at each call, so a case can change it after the cubit
        // is built.
        CopyActionServices services{queue, fileExists, clock, nullptr, [this](const QString& t) {
                                        auto it = kinds.find(t);
                                        return it == kinds.end() ? QString() : it->second;
                                    }};
        // A plain pointer: the fixture keeps ownership. Without a backend the paste run skips
        // metadata altogether.
        services.backend = backend.get();
        clipboard = std::make_unique<CopyActionCubit>(std::move(services));
    }
    // The cubit goes first, as its services point at the backend client.
    void TearDown() override {
        clipboard.reset();
        backend.reset();
    }

    static BackendPeer& peer() { return *peer_; }
    // The number of requests whose document names `field`; none of them may fail the schema.
    int requestsNaming(const char* field) {
        int n = 0;
        for (const auto& r : peer().requests()) {
            EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
            // A request without a query counts as an empty text and so does not match.
            if (r["body"].value("query", std::string()).find(field) != std::string::npos) ++n;
        }
        return n;
    }

    static std::unique_ptr<BackendPeer> peer_;
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock wallClock;
    std::unique_ptr<BackendClient> backend;
};

std::unique_ptr<BackendPeer> PasteMetadataTest::peer_;

// The source's record as the backend answers it. Field 3 holds "42"; field 4 holds the text
// "null", which must be dropped on the way, since the expected assignment lists field 3 alone.
json documentOf(const QString& id, const QString& library) {
    const json field = {
        {"customFieldId", 3}, {"customFieldName", "Amount"}, {"customFieldTypeENumber", 0}};
    const json emptyField = {
        {"customFieldId", 4}, {"customFieldName", "Note"}, {"customFieldTypeENumber", 0}};
    return {
        {"documentGuid", id.toStdString()},
        {"documentLibraryGuid", library.toStdString()},
        {"originalFilename", "scan-001.pdf"},
        {"customFieldValues",
         {{{"value", "42"}, {"documentGuid", id.toStdString()}, {"customField", field}},
          {{"value", "null"}, {"documentGuid", id.toStdString()}, {"customField", emptyField}}}}};
}

}  // namespace

// A copy within a cloud connection gives the stored file the source's document type and values;
// a refused assignment fails the file and a cut keeps its source.
TEST_F(PasteMetadataTest, CopiesWithinAConnectionCarryTheDocumentTypeAndValues) {
    // `untyped` leaves the type out of the scenario, so reading stops before the record is asked
    // for; `refuses` lets both reads succeed and fails only the assignment.
    enum class Backend { typed, untyped, refuses };
    struct Case {
        const char* name;
        bool otherLibrary;
        CopyActionType kind;
        const char* connectionKind;
        Backend backend;
        // Whether the peer ends up with a recorded assignment; a refused one does not count.
        bool assigned;
        bool sourceKept;
        QStringList failed;
    };
    const Case cases[] = {
        {"copy into another library",
         true,
         CopyActionType::copy,
         "SP",
         Backend::typed,
         true,
         true,
         {}},
        {"cut within the library moves and carries",
         false,
         CopyActionType::cut,
         "SP",
         Backend::typed,
         true,
         false,
         {}},
        {"cut into another library",
         true,
         CopyActionType::cut,
         "SP",
         Backend::typed,
         true,
         false,
         {}},
        {"a document without a type",
         true,
         CopyActionType::copy,
         "SP",
         Backend::untyped,
         false,
         true,
         {}},
        {"the backend refuses the type: the cut keeps its source",
         true,
         CopyActionType::cut,
         "SP",
         Backend::refuses,
         false,
         true,
         {"a.txt"}},
        {"a local connection keeps no metadata",
         true,
         CopyActionType::copy,
         "local",
         Backend::typed,
         false,
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer().reset();
        kinds["cloud1"] = c.connectionKind;
        QTemporaryDir dir;
        const QString a = dir.path() + "/A", b = dir.path() + "/B";
        writeTree(a, {{"src/a.txt", "alpha"}});
        QDir().mkpath(a + "/dst");
        QDir().mkpath(b);
        // Both libraries share one connection id in every case, also the "local" one, where only
        // the connection's kind differs.
        auto libA = localLibrary(a, "cloud1");
        auto libB = localLibrary(b, "cloud1");
        // Both libraries are connected: the backend's records are read on their connection.
        connections.drives = {{a, "cloud1"}, {b, "cloud1"}};
        // Ids in these libraries are paths, so a moved file gets a new id too and its metadata has
        // to be written again.
        const QString sourceId = a + "/src/a.txt";
        const QString targetFolder = c.otherLibrary ? b : a + "/dst";
        json scenario = {
            {"data", {{"documents", {{sourceId.toStdString(), documentOf(sourceId, a)}}}}}};
        if (c.backend != Backend::untyped)
            scenario["data"]["completeDocumentTypes"] = {
                {sourceId.toStdString(), {{"documentTypeId", 7}, {"name", "Invoice"}}}};
        if (c.backend == Backend::refuses) {
            scenario["fail"] = "graphql";
            // Limits the failure to the assignment, which comes after the copy is stored but
            // before a cut deletes its source.
            scenario["failOperation"] = "setDocumentTypeByDocId";
            scenario["message"] = "Document type is not allowed here";
        }
        peer().setScenario(scenario);

        auto sourceTab = tabShowing(libA, a + "/src");
        auto targetTab = tabShowing(c.otherLibrary ? libB : libA, targetFolder);
        take(sourceTab, c.kind, {"a.txt"});
        runTask(clipboard->runPasteAction(targetTab));

        // Holds for the refused case as well: the copy stays in the target although its file is
        // listed as failed.
        EXPECT_EQ(readFile(targetFolder + "/a.txt"), "alpha");
        EXPECT_EQ(QFile::exists(sourceId), c.sourceKept);
        const PasteAction entry = lastPaste();
        EXPECT_EQ(failedNames(entry), c.failed);
        if (!c.failed.isEmpty()) {
            ASSERT_TRUE(entry.error().has_value());
            EXPECT_TRUE(entry.error()->message().contains("Document type is not allowed here"));
        }
        const bool cloud = QString(c.connectionKind) != "local";
        // The type is asked for first, once per file; a local connection is turned away before any
        // request.
        EXPECT_EQ(requestsNaming("documentTypeByDocIdComplete"), cloud ? 1 : 0);
        // The record is read only when a type was found. The parenthesis in the searched text
        // keeps longer names that start the same from matching.
        EXPECT_EQ(requestsNaming("externalDocument("),
                  c.backend == Backend::untyped || !cloud ? 0 : 1);
        const json assignments = peer().assignments();
        // Must stop the test on a mismatch, as the first assignment is indexed below.
        ASSERT_EQ(assignments.size(), c.assigned ? 1u : 0u);
        if (!c.assigned) continue;
        // The document and library ids are those of the stored copy, while the original filename
        // comes from the source's record. The whole document is compared, so an extra or missing
        // key fails too.
        const json expected = {
            {"customFields", {{{"key", "3"}, {"value", "42"}}}},
            {"documentId", (targetFolder + "/a.txt").toStdString()},
            {"documentLibraryGuid", (c.otherLibrary ? b : a).toStdString()},
            {"documentTypeId", 7},
            {"tenantId", "cloud1"},
            {"tags", json::array()},
            {"filename", "a.txt"},
            {"extracts", nullptr},
            {"changedPredictionGuids", nullptr},
            {"correctPredictionGuids", nullptr},
            {"predictionMappingId", nullptr},
            {"originalFilename", "scan-001.pdf"},
        };
        EXPECT_EQ(assignments[0], expected) << assignments[0].dump();
    }
}
