/*
 * Checks how BackendClient reads documents and document types, writes them back and picks the
 * connection for each request. A fake peer answers from a scenario and records every request with
 * its headers, variables and schema errors. The bearer token in those headers shows which
 * connection was used: "Bearer tok-T2" stands for T2. Tests run a call first and then walk through
 * the recorded requests, so a new scenario is set only between such steps. Calls that are expected
 * to throw go through orNone, which turns the exception into a text.
 */
#include <gtest/gtest.h>

#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

class BackendDocumentsTest : public BackendPeerTest {
protected:
    void SetUp() override {
        BackendPeerTest::SetUp();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true},
                            {"T2", "DRACOON", "me@x.test", std::nullopt, false, false}};
        // Only T2 holds lib-2, while several calls below name T1 as the caller's tenant. A client
        // that followed the caller instead of the library would show up by its token.
        connections.drives = {{"lib-2", "T2"}};
    }
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
};

// Awaits the task and returns its value, or stores the exception's text in error and returns no
// value. On success error stays untouched. It is a coroutine that writes through the pointer, so
// the string must live until the task has finished, which holds because runTask waits for it.
template <class T>
QCoro::Task<std::optional<T>> orNone(QCoro::Task<T> task, QString* error) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

}  // namespace

// Records come back as the server wrote them, on the library's own connection; an error answer
// reads as no records and no type, and a refused assignment reaches the caller.
TEST_F(BackendDocumentsTest, DocumentsAndTypesAreReadAndAssignmentsRaiseTheServersError) {
    BackendClient client(connections, tokens, clock);
    const json value = {
        {"value", "42"},
        {"documentGuid", "d1"},
        {"customField",
         {{"customFieldId", 3}, {"customFieldName", "Amount"}, {"customFieldTypeENumber", 0}}}};
    // d1 carries a full record and d2 only its two ids, so the pair covers both filled and missing
    // fields. Only d1 has a document type.
    peer.setScenario(
        {{"data",
          {{"documents",
            {{"d1",
              {{"documentGuid", "d1"},
               {"documentLibraryGuid", "lib-2"},
               {"documentName", "a.pdf"},
               {"isTaskBoardItem", true},
               {"fileCreated", "2026-03-01T10:00:00Z"},
               {"documentLibrary",
                {{"siteName", "Site"}, {"documentLibraryGuid", "lib-2"}, {"tenantId", "T2"}}},
               {"customFieldValues", {value}},
               {"mappedDocuments", json::array()}}},
             {"d2", {{"documentGuid", "d2"}, {"documentLibraryGuid", "lib-2"}}}}},
           {"completeDocumentTypes", {{"d1", {{"documentTypeId", 7}, {"name", "Invoice"}}}}}}}});

    // d3 is unknown to the peer and is missing from the answer without causing an error: three ids
    // asked, two documents returned.
    const auto documents =
        runTask(client.getExternalDocumentsByIds("lib-2", {"d1", "d2", "d3"}, "T1"));
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_FALSE(documents[0].hasDocument);
    EXPECT_EQ(documents[0].siteName, "Site");
    EXPECT_EQ(documents[0].library->tenantId, "T2");
    // An empty list of mapped documents is kept as a present, empty list, while d2, which has no
    // such key, must read as not set.
    ASSERT_TRUE(documents[0].mappedDocuments.has_value());
    EXPECT_TRUE(documents[0].mappedDocuments->empty());
    ASSERT_EQ(documents[0].customFieldValues.size(), 1u);
    EXPECT_EQ(documents[0].customFieldValues[0].field.customFieldId, 3);
    EXPECT_EQ(documents[0].createdDate, QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate));
    EXPECT_TRUE(documents[1].hasDocument);
    EXPECT_FALSE(documents[1].mappedDocuments.has_value());
    EXPECT_FALSE(documents[1].siteName.has_value());

    const auto type = runTask(client.getDocumentTypeByDocId("d1", "T1"));
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->documentTypeId, 7);
    EXPECT_EQ(type->name, "Invoice");
    // d2 exists but has no type, which reads as no value just like the error answer further down.
    EXPECT_FALSE(runTask(client.getDocumentTypeByDocId("d2", "T1")).has_value());

    DocumentTypeAssignment assignment;
    assignment.documentType = *type;
    // One usable value and the two kinds that are left out: only field 3 may reach the server, as
    // checked on the stored assignment.
    assignment.values = {{3, "42"}, {4, "null"}, {5, ""}};
    assignment.documentId = "new";
    assignment.tenantId = "T1";
    assignment.fileName = "a.pdf";
    assignment.libraryId = "lib-1";
    EXPECT_TRUE(runTask(client.setDocumentTypByDocId(assignment)));
    const json stored = peer.assignments();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["customFields"], json({{{"key", "3"}, {"value", "42"}}}));
    EXPECT_EQ(stored[0]["documentTypeId"], 7);

    // The library's own connection answers for its documents, the schema accepts every document.
    bool onLibraryConnection = false;
    // The flag is overwritten by each matching request, so the last one decides. The call named
    // T1, yet the token must be that of T2, which holds lib-2.
    for (const auto& r : peer.requests()) {
        EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
        const std::string query = r["body"].value("query", std::string());
        if (query.find("externalDocument(") != std::string::npos)
            onLibraryConnection = r["headers"].value("authorization", "") == "Bearer tok-T2";
    }
    EXPECT_TRUE(onLibraryConnection);

    // The same server error takes two routes: both reads swallow it and return nothing, while the
    // assignment throws it with the server's message intact.
    peer.setScenario({{"fail", "graphql"}, {"message", "No rights on this library"}});
    EXPECT_TRUE(runTask(client.getExternalDocumentsByIds("lib-2", {"d1"}, "T1")).empty());
    EXPECT_FALSE(runTask(client.getDocumentTypeByDocId("d1", "T1")).has_value());
    QString error;
    EXPECT_FALSE(runTask(orNone(client.setDocumentTypByDocId(assignment), &error)).has_value());
    EXPECT_TRUE(error.contains("No rights on this library")) << error.toStdString();
}

// Documents and subscriptions go to the connection of their library: the one holding the drive,
// else that of the caller's connection's global library. A drive that neither finds is refused
// before anything is sent, never handed to another connection.
TEST_F(BackendDocumentsTest, DocumentsAndSubscriptionsGoToTheirLibrarysConnection) {
    BackendClient client(connections, tokens, clock);
    // One row of the routing table. An empty sentAs means the request must be refused before
    // anything is sent.
    struct Case {
        const char* name;
        QString drive;
        std::optional<QString> tenant;
        bool globalLibrary;  // the second connection has a library standing for all of its own
        std::optional<std::string> sentAs;
    };
    // Only lib-2 is held by a connection, so lib-9 depends on the fallback. With T2 named and its
    // T2_ALL_ library present it goes out with the token of T2. Without that library, or without a
    // named tenant, there is nothing to fall back on.
    const Case cases[] = {
        {"a connected drive", "lib-2", QString("T1"), false, "Bearer tok-T2"},
        {"another drive of a connection with a global library", "lib-9", QString("T2"), true,
         "Bearer tok-T2"},
        {"another drive of a connection without one", "lib-9", QString("T2"), false, {}},
        {"another drive and no connection named", "lib-9", std::nullopt, true, {}},
    };
    // Brings calls with different results down to one shape, so that each case can run against
    // each operation. rootField includes the opening bracket because it is searched for in the
    // query text.
    struct Operation {
        const char* rootField;
        std::function<QCoro::Task<bool>(const Case&)> run;
    };
    const Operation operations[] = {
        {"externalDocument(",
         [&client](const Case& c) -> QCoro::Task<bool> {
             // The inner lambda is the coroutine and captures nothing. Its arguments are copied
             // into the coroutine's own frame, so they stay valid after the temporary lambda is
             // gone. With captures instead, the resumed coroutine would reach into a destroyed
             // object.
             return [](BackendClient* b, QString drive,
                       std::optional<QString> tenant) -> QCoro::Task<bool> {
                 QStringList ids("d1");
                 co_await b->getExternalDocumentsByIds(drive, ids, tenant);
                 co_return true;
             }(&client, c.drive, c.tenant);
         }},
        {"documentSubscriptionStatus(",
         [&client](const Case& c) {
             return client.getSubscriptionStatus("d1", c.drive, c.tenant);
         }},
        {"changeDocumentSubscription(",
         [&client](const Case& c) {
             return client.changeSubscriptionStatus("d1", c.drive, c.tenant);
         }},
    };
    for (const Case& c : cases)
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(c.name) + ", " + operation.rootField);
            // Case and operation pairs must not affect each other: a request left from an earlier
            // round could be taken for this one's, and a leftover global library would turn a
            // refusal into a success.
            peer.reset();
            connections.libraries.clear();
            if (c.globalLibrary) connections.libraries = {{"lib-2", "T2"}, {"T2_ALL_", "T2", true}};
            QString error;
            // The result is ignored on purpose, since the checks below look at the recorded
            // request and the error text.
            runTask(orNone(operation.run(c), &error));
            std::optional<std::string> sentAs;
            for (const auto& r : peer.requests())
                if (r["body"].value("query", std::string()).find(operation.rootField) !=
                    std::string::npos)
                    sentAs = r["headers"].value("authorization", std::string());
            // Comparing the optionals covers both outcomes: the right token was sent, or no
            // matching request was recorded at all.
            EXPECT_EQ(sentAs, c.sentAs);
            if (!c.sentAs) {
                // The refusal has to name the drive, which tells it from some other failure that
                // also sent nothing.
                EXPECT_TRUE(error.contains("lib-9")) << error.toStdString();
            }
        }
}

// The gallery and the lists are read in full, lists sorted by name ignoring case; the writes go
// to the record's own connection (else its library's), keep what the backend created, and a
// refused type or field reads as none. Every document passes the schema.
TEST_F(BackendDocumentsTest, DocumentTypeGalleryListsAndEditorWrites) {
    BackendClient client(connections, tokens, clock);
    // No scenario is set yet, so these are the templates the peer offers by default.
    const auto gallery = runTask(client.loadDocumentTypeTemplates());
    ASSERT_EQ(gallery.size(), 3u);
    EXPECT_EQ(gallery[0].name, "Invoice");
    ASSERT_EQ(gallery[0].customFields.size(), 2u);
    EXPECT_EQ(gallery[0].customFields[1].customField.customFieldName, "Date");
    EXPECT_EQ(gallery[0].customFields[0].groupGuid, "g-501");
    EXPECT_TRUE(gallery[2].isTenantGlobal);
    EXPECT_FALSE(gallery[0].isTemplate);

    // A field without a tenant goes to its library's connection.
    BackEndcustomFieldResult field;
    field.customFieldName = "Supplier";
    // Only the library is set, so writeRecord has to find the tenant through the drive: lib-2
    // leads to T2.
    field.docLibId = "lib-2";
    const auto created = runTask(client.updateCustomField(field));
    ASSERT_TRUE(created.has_value());
    ASSERT_TRUE(created->customFieldId.has_value());
    EXPECT_EQ(created->customFieldName, "Supplier");

    BackEndDocumentTypeResult type = gallery[0];
    // A template is turned into a new type by dropping its id and tenant. The tenant is then found
    // through lib-2, which the check for T2 below confirms.
    type.documentTypeId.reset();
    type.name = "alpha";
    type.documentLibraryGuid = "lib-2";
    type.tenantId.reset();
    const auto stored = runTask(client.editDocumentType(type));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->tenantId, "T2");
    ASSERT_TRUE(stored->documentTypeId.has_value());
    // editDocumentType works on its own copy, so type still has no id here. Each of these calls
    // therefore creates another type, and the peer ends up with three.
    type.name = "Zeta";
    ASSERT_TRUE(runTask(client.editDocumentType(type)).has_value());
    type.name = "Beta";
    type.isActive = false;
    ASSERT_TRUE(runTask(client.editDocumentType(type)).has_value());
    EXPECT_EQ(peer.created()["types"].size(), 3u);

    // Beta was stored as inactive and must be missing. No tenants are passed, so the client fills
    // in those of all connections.
    const auto active = runTask(client.getDocumentTypesByDocLib({"lib-2"}, true));
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].name, "alpha");
    EXPECT_EQ(active[1].name, "Zeta");
    const auto all =
        runTask(client.getDocumentTypesByDocLib({"lib-2"}, std::nullopt, QStringList{"T2"}));
    // Without the active filter Beta is back, and it stands between alpha and Zeta. A
    // case-sensitive sort would give Beta, Zeta, alpha.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].name, "Beta");

    std::string writeAuth;
    for (const auto& r : peer.requests()) {
        EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
        const std::string query = r["body"].value("query", std::string());
        if (query.find("updateDocumentType(") != std::string::npos)
            writeAuth = r["headers"].value("authorization", "");
        // Two list requests were recorded, and the null active flag picks out the second one,
        // which passed its tenants explicitly. That list must arrive as given, without T1 added.
        if (query.find("documentTypesByDriveGuids(") != std::string::npos &&
            r["body"]["variables"]["active"].is_null()) {
            EXPECT_EQ(r["body"]["variables"]["tenantIds"], json({"T2"}));
        }
    }
    EXPECT_EQ(writeAuth, "Bearer tok-T2");

    // Refusals: the n-th type, a field answering hasError, an error answer for the lists.
    peer.setScenario({{"refuseTypeAt", 1}, {"fieldHasError", true}});
    EXPECT_FALSE(runTask(client.editDocumentType(type)).has_value());
    EXPECT_FALSE(runTask(client.updateCustomField(field)).has_value());
    // The count is still three, so the refused type was not stored either.
    EXPECT_EQ(peer.created()["types"].size(), 3u);
    // Both lists hide the error answer and come back empty, although types and templates exist.
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_TRUE(runTask(client.loadDocumentTypeTemplates()).empty());
    EXPECT_TRUE(runTask(client.getDocumentTypesByDocLib({"lib-2"}, true)).empty());

    // A record whose library no connection holds cannot be written anywhere.
    type.documentLibraryGuid = "unknown";
    QString error;
    EXPECT_FALSE(runTask(orNone(client.editDocumentType(type), &error)).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// The documents attached to a task come with the short document selection: their values,
// library and type are read, and the folder flag is not asked for.
TEST_F(BackendDocumentsTest, MappedDocumentsComeWithTheShortSelection) {
    BackendClient client(connections, tokens, clock);
    const json value = {
        {"value", "Nordwind"},
        {"documentGuid", "d1"},
        {"customField",
         {{"customFieldId", 3}, {"customFieldName", "Customer"}, {"customFieldTypeENumber", 0}}}};
    // The peer's record does carry isFolder, so the check on the query text further down, not the
    // data, shows that the client leaves it out.
    const json attached = {
        {"documentGuid", "d1"},
        {"documentLibraryGuid", "lib-2"},
        {"documentName", "a.pdf"},
        {"isFolder", false},
        {"documentLibrary",
         {{"siteName", "Site"}, {"documentLibraryGuid", "lib-2"}, {"tenantId", "T2"}}},
        {"documentType", {{"documentTypeId", 7}, {"name", "Invoice"}}},
        {"customFieldValues", {value}}};
    peer.setScenario({{"data",
                       {{"taskItems",
                         {{{"documentGuid", "task-1"},
                           {"documentLibraryGuid", "lib-2"},
                           {"isTaskBoardItem", true},
                           {"mappedDocuments", {attached}}}}}}}});
    // The attached document is reached through its task: the call names task-1, and the scenario
    // lists d1 among that item's mapped documents.
    const auto mapped = runTask(client.getMappedDocuments("task-1", QStringLiteral("T1")));
    ASSERT_TRUE(mapped.has_value());
    ASSERT_EQ(mapped->size(), 1u);
    const auto& d = mapped->front();
    EXPECT_EQ(d.documentName, "a.pdf");
    ASSERT_EQ(d.customFieldValues.size(), 1u);
    EXPECT_EQ(d.customFieldValues[0].value, "Nordwind");
    // The type and the library are optional parts of a document, so they are asserted as present
    // before they are read.
    ASSERT_TRUE(d.docType.has_value());
    EXPECT_EQ(d.docType->name, "Invoice");
    ASSERT_TRUE(d.library.has_value());
    EXPECT_EQ(d.library->tenantId, "T2");
    for (const auto& r : peer.requests()) {
        const std::string query = r["body"].value("query", std::string());
        // Other requests may have been recorded as well, and the rules about the selection apply
        // only to the one that asks for mapped documents.
        if (query.find("mappedDocuments(") == std::string::npos) continue;
        EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
        EXPECT_EQ(query.find("isFolder"), std::string::npos) << query;
        // The field that must be present goes together with the one that must be absent: a query
        // that had lost its selection would pass the isFolder check but fail here.
        EXPECT_NE(query.find("tagLastEditedByUserUPN"), std::string::npos) << query;
    }
}
