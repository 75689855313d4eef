// The document chat the properties dialog opens: its connection is the one of the record's
// library, the writer is that connection's user also without a repository, and the people for
// mentions come from the repository that serves the record. The toolbar's rename and delete
// give back the repository they were handed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QPointer>

#include "app/document_properties.h"
#include "corvanta_ui/dialog.h"
#include "features/document_chat/widget/chat_dialog.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "models/document_libraries_state.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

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

// Awaits `task` and marks `ended`.
template <class T>
QCoro::Task<void> endsIn(QCoro::Task<T> task, bool& ended) {
    co_await std::move(task);
    ended = true;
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

// The toolbar's rename and delete ask in a dialog; closed without a change, each lets go of the
// repository as often as it took it. The delete once let it go twice (GCC 12 destroys an
// aggregate temporary of an awaiting statement twice), so that the file manager's registry
// later read a freed repository at the program's close.
TEST(PropertiesDialogServicesTest, ARenameOrDeleteClosedUnchangedGivesTheRepositoryBack) {
    SystemClock clock;
    test::FakeServices fileManagerServices;
    ServiceRegistry registry;
    auto& listings = registry.registerSingleton(std::make_unique<FileManagerSingleton>(
        ListingEnvironment{fileManagerServices, clock, nullptr}));
    auto repo = std::make_shared<test::FakeRepository>("lib1", "T1");
    repo->root.files.push_back(test::makeFile("f1", repo->root.id));
    listings.setRepository(repo);
    const PropertiesDialogServices services = propertiesDialogServices(registry);
    ASSERT_TRUE(services.rename && services.remove);
    QWidget window;
    window.resize(900, 700);
    window.show();

    const FileManagerFile file = repo->root.files.front();
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "rename");
        const long before = repo.use_count();
        bool ended = false;
        auto asking = deleting ? endsIn(services.remove(&window, file, repo), ended)
                               : endsIn(services.rename(&window, file, repo), ended);
        CorvantaDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            dialog = window.findChild<CorvantaDialog*>();
            return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("dialogClose"));
        }));
        const QPointer<CorvantaDialog> shown = dialog;
        dialog->findChild<QAbstractButton*>(QStringLiteral("dialogClose"))->click();
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ended && !shown;
        }));
        const long after = repo.use_count();
        EXPECT_EQ(after, before) << "the repository's count after the dialog closed";
        // A count let go once too often is taken back, so that the failure is told rather than
        // the repository freed under the registry.
        for (long missing = before - after; missing > 0; --missing)
            new std::shared_ptr<IFileManagerRepository>(repo);
    }
}
