// Smart upload's batch against the Graph peer (tests/peers/graph), through the real upload queue
// and Graph repository: names that Graph's cleaning makes equal are two stored files, each with
// its own bytes, and two uploads of one name at once never store over each other.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "features/smart_upload/cubit/smart_upload_cubit.h"
#include "features/smart_upload/cubit/smart_upload_test_form.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "peers/graph/graph_peer.h"
#include "support/authorised_test_client.h"
#include "support/test_support.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

class SmartUploadOnGraph : public testing::Test {
protected:
    test::GraphPeer& peer = test::GraphPeer::shared();
    SystemClock clock;
    std::unique_ptr<HttpClient> authorised;
    std::unique_ptr<HttpClient> plain;
    std::shared_ptr<SharePointRepository> repository;
    ActionsQueueCubit queue{clock};
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    QTemporaryDir dir;
    // Name conflicts the repository asked about, and the answer it gets.
    QStringList questions;
    FileExistsOption answer = FileExistsOption::cancel;

    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        authorised = test::authorisedTestClient(
            clock, QUrl(peer.base()), [] { return QStringLiteral("token-1"); },
            [] { return std::nullopt; });
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("lib-1");
        info.lib.name = QStringLiteral("Invoices");
        info.tenantId = QStringLiteral("T1");
        RepositoryServices services;
        services.connectionClient = [this](const QString&) { return authorised.get(); };
        services.plainClient = makePlainClient(clock, std::chrono::seconds(30));
        services.clock = &clock;
        services.graphBaseUrl = QUrl(peer.base());
        services.askFileExists = [this](std::optional<QString>, QString name,
                                        QString) -> QCoro::Task<FileExistsOption> {
            questions << name;
            co_return answer;
        };
        repository = std::make_shared<SharePointRepository>(info, QStringLiteral("SP"), services);
    }

    QString local(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    bool allEnded() const {
        for (const auto& u : uploads.state().uploads)
            if (!u->ended()) return false;
        return !uploads.state().uploads.empty();
    }
    // The files of a folder of the drive, by name, with their bytes.
    std::map<QString, QByteArray> stored(const QStringList& folder) {
        std::map<QString, QByteArray> out;
        const auto found = test::runTask(repository->getDirectoryByPath(folder));
        if (!found) return out;
        for (const auto& f : found->files)
            out[f.name] =
                test::runTask(repository->downloadFileBytes(f, {}, nullptr)).value_or(QByteArray());
        return out;
    }
};

BackEndDocumentTypeResult customerType() {
    BackEndDocumentTypeResult t;
    t.name = QStringLiteral("Invoice");
    t.documentTypeId = 10;
    t.documentLibraryGuid = QStringLiteral("lib-1");
    t.tenantId = QStringLiteral("T1");
    BackEndCustomFieldOrder customer;
    customer.customField.customFieldId = 5;
    customer.customField.customFieldName = QStringLiteral("Customer");
    t.customFields = {customer};
    t.namingTemplate = QStringLiteral("[[!5]]");
    t.pathTemplate = QStringLiteral("Customers/[[!5]]");
    return t;
}

}  // namespace

// "ACME / Ltd" fills the template as "ACME   Ltd" and "ACME: Ltd" as "ACME: Ltd": planned names
// that differ, yet Graph stores all three as "ACME Ltd". They are numbered by the names Graph
// stores, in the folder Graph names, and three files keep their own bytes; nobody is asked.
TEST_F(SmartUploadOnGraph, NamesThatGraphMakesEqualAreStoredAsSeparateFiles) {
    SmartUploadServices s;
    s.clock = &clock;
    s.registerBatch = [](bool) { return QStringLiteral("batch-1"); };
    s.uploadFile = [this](UploadRequest r) -> QCoro::Task<void> {
        return [](UploadFileCubit* u, UploadRequest req) -> QCoro::Task<void> {
            co_await u->uploadFile(std::move(req));
        }(&uploads, std::move(r));
    };
    s.repositoryOf = [this](const BackEndDocumentTypeResult&) {
        return std::static_pointer_cast<IFileManagerRepository>(repository);
    };
    const QStringList paths{local("a.pdf", "first invoice"), local("b.pdf", "second invoice"),
                            local("c.pdf", "third invoice")};
    TenantInfo connection;
    connection.tenantId = QStringLiteral("T1");
    connection.key = QStringLiteral("SP");
    SmartUploadCubit holder(s, {customerType()}, paths, connection, false);
    test::SmartUploadTestForm form;
    holder.state().fbKey->form = &form;
    SmartUploadUpdate u;
    u.selectedDocumentType = customerType();
    holder.updateState(u);
    form.current = {{"cf_5", "ACME / Ltd"}};
    form.save();
    holder.overWriteValueAtIndex(1, 5, QStringLiteral("ACME Ltd"));
    holder.overWriteValueAtIndex(2, 5, QStringLiteral("ACME: Ltd"));

    ASSERT_EQ(test::runTask(holder.upload()), std::optional<bool>(true))
        << holder.state().uploadError.value_or(QString()).toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return allEnded(); }, 30000));
    for (const auto& upload : uploads.state().uploads)
        EXPECT_FALSE(upload->failure) << upload->failure->title().toStdString();
    const auto files = stored({QStringLiteral("Customers"), QStringLiteral("ACME Ltd")});
    EXPECT_EQ(files, (std::map<QString, QByteArray>{{"ACME Ltd-001.pdf", "first invoice"},
                                                    {"ACME Ltd-002.pdf", "second invoice"},
                                                    {"ACME Ltd-003.pdf", "third invoice"}}));
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u',').toStdString();
}

// Two uploads of one name into one folder at once: the second waits for the first to be
// stored, is asked, and its "keep both" gets a name of its own; both keep their bytes.
TEST_F(SmartUploadOnGraph, TwoUploadsOfOneNameAtOnceAreAskedAndKeepBoth) {
    answer = FileExistsOption::keepAsCopy;
    auto type = std::make_shared<const BackEndDocumentTypeResult>(customerType());
    for (const auto& [file, bytes] :
         std::vector<std::pair<QString, QByteArray>>{{"x.pdf", "one"}, {"y.pdf", "two"}}) {
        UploadRequest r;
        r.repository = repository;
        r.documentType = type;
        r.filename = QStringLiteral("Report.pdf");
        r.localPath = local(file, bytes);
        r.smartPathComponents = QStringList{QStringLiteral("Reports")};
        r.uploadBatchId = QStringLiteral("batch-2");
        r.waitUntilFinished = false;
        test::runTask(uploads.uploadFile(std::move(r)));
    }
    ASSERT_TRUE(test::waitUntil([&] { return allEnded(); }, 30000));
    const auto files = stored({QStringLiteral("Reports")});
    QStringList names;
    QList<QByteArray> contents;
    for (const auto& [name, bytes] : files) {
        names << name;
        contents << bytes;
    }
    EXPECT_EQ(names, QStringList({"Report.pdf", "Report_1.pdf"}));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, QList<QByteArray>({"one", "two"}));
    EXPECT_EQ(questions, QStringList{"Report.pdf"});
}
