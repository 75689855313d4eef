// A plain upload's tags reach the backend once through the repositories' metadata service; an
// error answer is raised to the upload, which reports it on its transfer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/connection_services.h"
#include "features/storage/interfaces/upload_metadata_backend.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;

namespace {

QCoro::Task<bool> registered(IUploadMetadataBackend& metadata, UploadedDocument document) {
    try {
        co_await metadata.registerTags(std::move(document));
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace

TEST(UploadMetadata, APlainUploadRegistersItsTagsOnce) {
    test::BackendPeer peer;
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    test::FakeBackendConnections connections;
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient backend(connections, tokens, clock);
    const auto metadata = backendUploadMetadata(backend);
    UploadedDocument document;
    document.documentId = "item-1";
    document.fileName = "Offer 7.pdf";
    document.documentLibraryId = "lib-1";
    document.tenantId = "T1";
    document.tags = {"urgent"};
    EXPECT_TRUE(test::runTask(registered(*metadata, document)));
    const nlohmann::json seen = peer.registrations();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], nlohmann::json({{"documentGuid", "item-1"},
                                       {"customFields", nlohmann::json::array()},
                                       {"tags", {"urgent"}},
                                       {"filename", "Offer 7.pdf"},
                                       {"tenantId", "T1"},
                                       {"documentLibraryGuid", "lib-1"}}));
    peer.setScenario({{"ops", {{"registerTags", {{"answer", "error"}}}}}});
    EXPECT_FALSE(test::runTask(registered(*metadata, document)));
}

// A smart upload of a type with AI teaches the backend with the uploaded file under its own
// name; a type without AI sends nothing.
TEST(UploadMetadata, ASmartUploadTrainsItsTypeWithTheUploadedFile) {
    test::BackendPeer peer;
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    test::FakeBackendConnections connections;
    connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true}};
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient backend(connections, tokens, clock);
    const auto metadata = backendUploadMetadata(backend);
    QTemporaryDir dir;
    QFile file(dir.filePath("Invoice 7.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    auto type = std::make_shared<BackEndDocumentTypeResult>();
    type->documentTypeId = 10;
    UploadedDocument document;
    document.documentId = "item-2";
    document.documentLibraryId = "lib-1";
    document.tenantId = "T1";
    document.documentType = type;
    document.localPath = file.fileName();
    document.changedPredictions = {"pg-1"};
    test::runTask(metadata->trainDocumentType(document));
    EXPECT_TRUE(peer.trainings().empty());
    type->isAiActive = true;
    test::runTask(metadata->trainDocumentType(document));
    const nlohmann::json trainings = peer.trainings();
    ASSERT_EQ(trainings.size(), 1u);
    EXPECT_EQ(trainings[0]["fileName"], "Invoice 7.pdf");
    EXPECT_EQ(trainings[0]["documentId"], "item-2");
    EXPECT_EQ(trainings[0]["documentLibraryGuid"], "lib-1");
    EXPECT_EQ(trainings[0]["changedPredictionGuids"], nlohmann::json({"pg-1"}));
}
