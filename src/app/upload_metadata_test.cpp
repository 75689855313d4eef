// A plain upload's tags reach the backend once through the repositories' metadata service; an
// error answer is raised to the upload, which reports it on its transfer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/connection_services.h"
#include "app/transfer_wiring.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/storage/interfaces/upload_metadata_backend.h"
#include "support/backend_client_peer_test.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"

using namespace corvanta;

namespace {

// Drives the upload metadata service and carryPdfMetadata against a test peer that records what
// the client sends. Each test prepares its data, runs the coroutine to its end with test::runTask
// and compares the recorded registrations, trainings or assignments. The helper here turns a
// raised exception into false, so success and failure can both be checked as a plain bool.
QCoro::Task<bool> registered(IUploadMetadataBackend& metadata, UploadedDocument document) {
    try {
        co_await metadata.registerTags(std::move(document));
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

using UploadMetadata = test::BackendClientPeerTest;

}  // namespace

// The same document is sent twice: first with the peer answering normally, then with registerTags
// set to answer with an error, which has to surface as an exception.
TEST_F(UploadMetadata, APlainUploadRegistersItsTagsOnce) {
    const auto metadata = backendUploadMetadata(client);
    UploadedDocument document;
    document.documentId = "item-1";
    document.fileName = "Offer 7.pdf";
    document.documentLibraryId = "lib-1";
    document.tenantId = "T1";
    document.tags = {"urgent"};
    EXPECT_TRUE(test::runTask(registered(*metadata, document)));
    const nlohmann::json seen = peer.registrations();
    // An assertion and not an expectation, because reading seen[0] from an empty array would be
    // undefined.
    ASSERT_EQ(seen.size(), 1u);
    // The whole object is compared, so an extra or missing key fails too; the empty customFields
    // array is part of the expected request.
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
TEST_F(UploadMetadata, ASmartUploadTrainsItsTypeWithTheUploadedFile) {
    connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true}};
    const auto metadata = backendUploadMetadata(client);
    QTemporaryDir dir;
    QFile file(dir.filePath("Invoice 7.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // Closing flushes the buffered bytes, so the file is complete on disk before its path is used.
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
    // The type still has AI at its default here, and no training may arrive.
    EXPECT_TRUE(peer.trainings().empty());
    // The document shares this type object, so switching AI on here changes the next call without
    // building the document again.
    type->isAiActive = true;
    test::runTask(metadata->trainDocumentType(document));
    const nlohmann::json trainings = peer.trainings();
    ASSERT_EQ(trainings.size(), 1u);
    // The document's fileName was left unset, so this name can only come from localPath.
    EXPECT_EQ(trainings[0]["fileName"], "Invoice 7.pdf");
    EXPECT_EQ(trainings[0]["documentId"], "item-2");
    EXPECT_EQ(trainings[0]["documentLibraryGuid"], "lib-1");
    EXPECT_EQ(trainings[0]["changedPredictionGuids"], nlohmann::json({"pg-1"}));
}

// A file converted to PDF keeps its document type and values: they are assigned to the uploaded
// PDF, which also trains the type when it has AI; a source without a type carries nothing.
TEST_F(UploadMetadata, APdfConversionCarriesTheSourcesTypeAndValuesToThePdf) {
    connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true}};
    // Places the library under the same tenant that the fake repository below reports.
    connections.drives = {{"lib-1", "T1"}};
    const nlohmann::json amount = {
        {"value", "93.71"},
        {"documentGuid", "src-1"},
        {"customField",
         {{"customFieldId", 3}, {"customFieldName", "Amount"}, {"customFieldTypeENumber", 0}}}};
    // The peer is given a record and a type for "src-1" only, which lets another id serve as the
    // untyped source further down.
    peer.setScenario(
        {{"data",
          {{"documents",
            {{"src-1",
              {{"documentGuid", "src-1"},
               {"documentLibraryGuid", "lib-1"},
               {"documentName", "Invoice 7.docx"},
               {"originalFilename", "Invoice 7.docx"},
               {"customFieldValues", {amount}}}}}},
           {"completeDocumentTypes",
            {{"src-1",
              {{"documentTypeId", 7}, {"name", "Invoice"}, {"isAiDetectionEnabled", true}}}}}}}});
    auto repository = std::make_shared<test::FakeRepository>("lib-1", "T1");
    QTemporaryDir dir;
    QFile pdf(dir.filePath("Invoice 7.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    FileManagerFile source;
    source.id = "src-1";
    source.name = "Invoice 7.docx";
    FileManagerFile uploaded;
    uploaded.id = "pdf-1";
    uploaded.name = "Invoice 7.pdf";

    test::runTask(carryPdfMetadata(client, repository, source, uploaded, pdf.fileName()));
    const nlohmann::json stored = peer.assignments();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["documentTypeId"], 7);
    // The numeric field id 3 arrives as the text key "3", with its value unchanged.
    EXPECT_EQ(stored[0]["customFields"], nlohmann::json({{{"key", "3"}, {"value", "93.71"}}}));
    // Searching the dumped text finds the source's id in whichever field it might turn up; the
    // PDF's id has to be there instead.
    EXPECT_EQ(stored[0].dump().find("src-1"), std::string::npos) << stored[0].dump();
    EXPECT_NE(stored[0].dump().find("pdf-1"), std::string::npos) << stored[0].dump();
    const nlohmann::json trainings = peer.trainings();
    ASSERT_EQ(trainings.size(), 1u);
    EXPECT_EQ(trainings[0]["documentId"], "pdf-1");
    // The training carries the PDF's name, not that of the .docx source.
    EXPECT_EQ(trainings[0]["fileName"], "Invoice 7.pdf");

    // The scenario holds nothing for this id, so carryPdfMetadata returns before assigning and the
    // count stays at the 1 from the first run.
    source.id = "untyped";
    test::runTask(carryPdfMetadata(client, repository, source, uploaded, pdf.fileName()));
    EXPECT_EQ(peer.assignments().size(), 1u);
}
