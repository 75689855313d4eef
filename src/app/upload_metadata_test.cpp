// A plain upload's tags reach the backend once through the repositories' metadata service; an
// error answer is raised to the upload, which reports it on its transfer.
#include <gtest/gtest.h>

#include "app/connection_services.h"
#include "features/file_manager/interfaces/upload_metadata_backend.h"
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
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting), peer.host());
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
