/*
 * Runs the client's prediction and training calls against a test peer and checks both sides of the
 * exchange: the variables that reached the peer, and the items or the failure the client read
 * back. The fixture points the host setting at the peer before a test builds its client from the
 * shared connections, tokens and clock. Tests steer the peer's answers with setScenario. The
 * peer's request list grows through a whole test, so checks that nothing was sent compare with a
 * count taken shortly before.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/sparse_file.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

class BackendPredictionsTest : public BackendPeerTest {
protected:
    void SetUp() override {
        // The base fixture is set up before peer.host() is read for the override below.
        BackendPeerTest::SetUp();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        // T1 is what a prediction without a tenant falls back to here: the first test expects
        // tenantIds to be exactly ["T1"].
        connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true}};
    }
    // Writes a small PDF into the temporary folder and returns its full path. The texts in it come
    // back in the assertions: "ACME Ltd" and "1234.50" are the first two predicted values. The
    // file is closed when f goes out of scope, so the content is on disk before a caller uses the
    // path.
    QString invoice(const QString& name = QStringLiteral("Invoice 7.pdf")) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(
            "%PDF-1.4\nBT (INVOICE) Tj (Customer: ACME Ltd) Tj (Amount: 1234.50) Tj "
            "(Due date: 2024-05-01) Tj ET\n%%EOF\n");
        return f.fileName();
    }
    // The variables of the requests naming `field`, the uploaded file as its name.
    std::vector<json> sent(const char* field) {
        // Matches keep the peer's order, so [0] is the first request and back() the latest.
        // `field` is searched as plain text within the query, so a name that begins another
        // field's name would match that one too.
        std::vector<json> out;
        for (const auto& r : peer.requests())
            if (r.contains("body") &&
                r["body"].value("query", "").find(field) != std::string::npos) {
                // A query the peer found invalid fails the test even when the client could read an
                // answer.
                EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
                json v = r["body"]["variables"];
                // Shortening the upload to its name lets a test compare the whole variables object
                // with a short literal. A null file stays null, which is how the document type
                // request shows that no file went out.
                if (v.contains("file") && v["file"].is_object()) v["file"] = v["file"]["fileName"];
                out.push_back(v);
            }
        return out;
    }
    QTemporaryDir dir;
    // Clients are locals of the test bodies and are built from these three members, which
    // therefore outlive them.
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
};

}  // namespace

// The pipeline over the wire: library, document type by cache id (no file sent), its values,
// global types, AI values; the file goes out as "file.<ext>".
TEST_F(BackendPredictionsTest, EachPredictionSendsItsVariablesAndReadsItsAnswer) {
    BackendClient client(connections, tokens, clock);
    const QString path = invoice();
    const auto drives = runTask(client.predictDrives(path, std::nullopt));
    ASSERT_FALSE(drives.failed());
    // Ends the test on a wrong size, because items[0] is read from here on and its cache id feeds
    // the next call.
    ASSERT_EQ(drives.items.size(), 1u);
    EXPECT_EQ(drives.items[0].driveName, QStringLiteral("Finance | Invoices"));
    // The whole object is compared, so an extra variable would fail as well. The file on disk is
    // "Invoice 7.pdf", yet only its extension survives in the name sent.
    EXPECT_EQ(sent("predictDrive")[0], json({{"file", "file.pdf"}, {"tenantIds", {"T1"}}}));

    const auto types =
        runTask(client.predictDocumentTypes(path, {"drive-invoices"}, drives.items[0].cacheId));
    ASSERT_EQ(types.items.size(), 1u);
    EXPECT_EQ(types.items[0].documentTypeId, 10);
    EXPECT_FALSE(types.items[0].isGlobal.has_value());
    const auto typeVars = sent("predictDocumentTypeMultiV3")[0];
    EXPECT_TRUE(typeVars["file"].is_null());
    EXPECT_EQ(typeVars["cacheId"], *drives.items[0].cacheId);

    const auto values =
        runTask(client.predictTags(types.items[0].mappingId, types.items[0].extractCacheId, path));
    ASSERT_EQ(values.items.size(), 3u);
    EXPECT_EQ(values.items[0].value, QStringLiteral("ACME Ltd"));
    EXPECT_EQ(values.items[1].value, QStringLiteral("1234.50"));

    // An unknown cache id is the backend's error, read as a failure, not as "none".
    const auto unknown = runTask(client.predictTags(types.items[0].mappingId, 999, path));
    EXPECT_TRUE(unknown.failed());

    const auto global = runTask(client.predictGlobalDocumentTypes(path, "T1"));
    EXPECT_TRUE(global.items.empty());
    const auto ai = runTask(client.predictOpenAiTags(10, path));
    EXPECT_EQ(ai.items.size(), 3u);
    EXPECT_EQ(sent("predictGenAiTags")[0]["documentTypeId"], 10);

    // Unsupported files send nothing.
    const auto before = peer.requests().size();
    EXPECT_TRUE(runTask(client.predictDrives(dir.filePath("a.txt"), std::nullopt)).items.empty());
    EXPECT_EQ(peer.requests().size(), before);
}

// Errors, answers with broken entries and files that cannot go out.
TEST_F(BackendPredictionsTest, FailuresAreToldApartFromEmptyAnswers) {
    BackendClient client(connections, tokens, clock);
    const QString path = invoice();
    peer.setScenario({{"prediction", {{"errors", {"predictDrive"}}}}});
    EXPECT_TRUE(runTask(client.predictDrives(path, "T1")).failed());
    peer.setScenario({{"prediction", {{"empty", {"predictDrive"}}}}});
    const auto empty = runTask(client.predictDrives(path, "T1"));
    EXPECT_FALSE(empty.failed());
    EXPECT_TRUE(empty.items.empty());

    // Of 10002 entries the last two are broken, one without driveId and one without score. They
    // must be dropped without turning the answer into a failure, which leaves 10000. Half of the
    // valid entries score 0, so a zero score must not be mistaken for a missing one.
    json many = json::array();
    for (int i = 0; i < 10000; ++i)
        many.push_back(
            {{"driveId", "d" + std::to_string(i)}, {"driveName", "n"}, {"score", i % 2}});
    many.push_back({{"driveName", "missing id"}, {"score", 1}});
    many.push_back({{"driveId", "x"}, {"driveName", "no score"}});
    peer.setScenario({{"prediction", {{"answers", {{"predictDrive", many}}}}}});
    const auto read = runTask(client.predictDrives(path, "T1"));
    EXPECT_FALSE(read.failed());
    EXPECT_EQ(read.items.size(), 10000u);

    // The count starts with this scenario, not with the earlier requests: the first call below
    // passes and the second is refused.
    peer.setScenario({{"prediction", {{"refuseNth", 2}}}});
    EXPECT_FALSE(runTask(client.predictDrives(path, "T1")).failed());
    EXPECT_TRUE(runTask(client.predictDrives(path, "T1")).failed());

    // A file removed after choosing, and one above the size limit, are not sent.
    const auto sentBefore = peer.requests().size();
    EXPECT_TRUE(runTask(client.predictDrives(dir.filePath("gone.pdf"), "T1")).failed());
    const QString big = dir.filePath("big.pdf");
    // One byte over the limit is the smallest size that must be turned down. The assertion keeps a
    // file that could not be created from passing as a refused one.
    ASSERT_TRUE(writeSparseFile(big, BackendClient::kPredictionFileLimit + 1));
    const auto tooBig = runTask(client.predictDrives(big, "T1"));
    EXPECT_TRUE(tooBig.failed());
    EXPECT_TRUE(tooBig.error->contains("100 MB"));
    EXPECT_EQ(peer.requests().size(), sentBefore);
}

// Training sends the file under its own name, only for types with AI, and is logged.
TEST_F(BackendPredictionsTest, TrainingNamesTheUploadedFile) {
    BackendClient client(connections, tokens, clock);
    const QString path = invoice(QStringLiteral("Invoice 2024-1.pdf"));
    BackEndDocumentTypeResult type;
    type.documentTypeId = 10;
    type.documentLibraryGuid = QStringLiteral("drive-invoices");
    // The type has not been switched to AI yet, so the call answers false and the peer records no
    // training.
    EXPECT_FALSE(runTask(client.trainDocumentTypByDocId(type, "doc-1", path, "T1", {}, {}, "lib")));
    EXPECT_TRUE(peer.trainings().empty());
    type.isAiActive = true;
    EXPECT_TRUE(runTask(
        client.trainDocumentTypByDocId(type, "doc-1", path, "T1", {"g1"}, std::nullopt, "lib")));
    const json trainings = peer.trainings();
    ASSERT_EQ(trainings.size(), 1u);
    EXPECT_EQ(trainings[0]["documentId"], "doc-1");
    EXPECT_EQ(trainings[0]["documentLibraryGuid"], "drive-invoices");
    EXPECT_EQ(trainings[0]["fileName"], "Invoice 2024-1.pdf");
    EXPECT_EQ(trainings[0]["changedPredictionGuids"], json({"g1"}));
    // The two lists differ on the wire: {"g1"} arrives as an array, std::nullopt as null.
    EXPECT_TRUE(trainings[0]["correctPredictionGuids"].is_null());
}

// Without a connection the library prediction searches the connections shown on this device
// only: another computer's local disk is not asked about.
TEST_F(BackendPredictionsTest, ALibraryPredictionWithoutConnectionSearchesTheShownConnections) {
    connections.list = {backendConnection("T1", "SP", "a@x.test", true),
                        backendConnection("other-pc", "local", "a@x.test", false),
                        backendConnection("T2", "gdrive", "a@x.test", false)};
    // Leaves out entry 1, the other computer's local disk, so the request must name T1 and T2 in
    // this order.
    connections.shown = {connections.list[0], connections.list[2]};
    BackendClient client(connections, tokens, clock);
    runTask(client.predictDrives(invoice(), std::nullopt));
    EXPECT_EQ(sent("predictDrive").back()["tenantIds"], json({"T1", "T2"}));
}
