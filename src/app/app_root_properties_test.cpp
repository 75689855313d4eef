// The document chat the properties dialog opens: its connection is the one of the record's
// library, the writer is that connection's user also without a repository, and the people for
// mentions come from the repository that serves the record.
#include <gtest/gtest.h>

#include <QListWidget>

#include "app/document_properties.h"
#include "features/document_chat/widget/chat_dialog.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "models/document_libraries_state.h"
#include "support/test_support.h"

using namespace corvanta;

namespace {

TenantInfo chatConnection(const char* id, const char* login) {
    TenantInfo t;
    t.tenantId = QString::fromLatin1(id);
    t.login = QString::fromLatin1(login);
    t.key = QStringLiteral("SP");
    return t;
}

DocumentLibrariesState chatRegistry() {
    DocumentLibrariesState s;
    s.connections = std::vector<TenantInfo>{chatConnection("T1", "me@t1.test"),
                                            chatConnection("T2", "Me@T2.test")};
    DocumentLibraryInfo global;
    global.lib.id = QStringLiteral("T2_ALL_");
    global.lib.isGlobalLibrary = true;
    global.tenantId = QStringLiteral("T2");
    s.myLibraries = {global};
    return s;
}

}  // namespace

TEST(DocumentChatTarget, ComesFromTheRecordsLibraryWithoutARepository) {
    PropertiesViewState state;
    state.docLibId = QStringLiteral("D-shared");
    state.tenantId = QStringLiteral("T1");
    state.fileId = QStringLiteral("doc-1");
    state.externalFile = BackEndExternalDocumentResult::fromBackEnd(
        test::propertiesRecord("doc-1", "D-shared", "Contract.pdf"));
    state.externalFile->library->tenantId = QStringLiteral("T2");
    auto serving = std::make_shared<test::PropertiesRepository>("D-shared", "T2");
    QStringList asked;
    const PropertiesServices::RepositoryLookup lookup = [&](const QString& library,
                                                            const std::optional<QString>& tenant) {
        asked << library + QLatin1Char('/') + tenant.value_or(QString());
        // Only the connection's whole-connection fallback serves the record.
        return tenant == QStringLiteral("T2") ? std::shared_ptr<IFileManagerRepository>(serving)
                                              : nullptr;
    };
    const DocumentLibrariesState libraries = chatRegistry();
    const ChatTarget chat = documentChatTarget(state, &libraries, lookup);
    EXPECT_EQ(chat.documentId, "doc-1");
    EXPECT_EQ(chat.driveId, "D-shared");
    EXPECT_EQ(chat.tenantId, QString("T2")) << "the record's library, not the dialog's connection";
    EXPECT_EQ(chat.ownLogin, "Me@T2.test") << "the writer without a repository";
    EXPECT_TRUE(chat.searchUsers) << "mentions from the repository serving the record";
    EXPECT_TRUE(asked.contains("D-shared/T2")) << asked.join(',').toStdString();
    EXPECT_EQ(chat.title, "Contract.pdf");

    // Without a record the dialog's connection counts.
    state.externalFile.reset();
    const ChatTarget plain = documentChatTarget(state, &libraries, lookup);
    EXPECT_EQ(plain.tenantId, QString("T1"));
    EXPECT_EQ(plain.ownLogin, "me@t1.test");
    EXPECT_FALSE(plain.searchUsers) << "no repository serves it";
}
