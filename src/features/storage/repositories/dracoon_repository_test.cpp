// The DRACOON repository against the DRACOON peer (tests/peers/dracoon): ids and mapping,
// paging, paths and hostile names, direct uploads, downloads, copies, shares, versions,
// previews, a busy server and an expired token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/repository_errors.h"
#include "peers/dracoon/dracoon_peer.h"
#include "support/fake_clock.h"
#include "support/peak_memory.h"
#include "support/sparse_file.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/cancel_token.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::runTaskDriving;
using nlohmann::json;

namespace {

// Stands in for the metadata backend by keeping what an upload hands over instead of sending it.
// The entries add up over all uploads of one test, so a check after an upload has to look at the
// last one.
struct DracoonTagsBackend : IUploadMetadataBackend {
    std::vector<UploadedDocument> tags, types;
    QCoro::Task<void> registerTags(UploadedDocument d) override {
        tags.push_back(std::move(d));
        co_return;
    }
    QCoro::Task<void> setDocumentType(UploadedDocument d) override {
        types.push_back(std::move(d));
        co_return;
    }
    QCoro::Task<void> trainDocumentType(UploadedDocument) override { co_return; }
};

// Keeps the progress calls of a transfer in the order they came, as progress, done flag and error.
// The callbacks it hands out hold a pointer to this object, so it has to stay where it is and
// outlive the transfer that reports to it.
struct DracoonReports {
    std::vector<std::tuple<double, bool, std::optional<ActionException>>> all;
    UploadProgress upload() {
        return [this](double p, bool done, const std::optional<ActionException>& e) {
            all.emplace_back(p, done, e);
        };
    }
    DownloadProgress download() {
        // The fourth argument is dropped, so uploads and downloads fill the same record and share
        // the checks below.
        return [this](double p, bool done, const std::optional<ActionException>& e,
                      const std::optional<QString>&) { all.emplace_back(p, done, e); };
    }
    // False when nothing was reported at all, so a transfer that stays silent fails the check.
    // lastError() is empty in that case too, which is why a missing error only proves success
    // together with lastDone().
    bool lastDone() const { return !all.empty() && std::get<1>(all.back()); }
    std::optional<ActionException> lastError() const {
        return all.empty() ? std::nullopt : std::get<2>(all.back());
    }
};

// Awaits the task and gives the message of the exception it raised, or "done" when it finished, so
// a test can compare the outcome in one expression. The task's own result is dropped, which lets
// this serve any result type. Something thrown that is not a std::exception passes through.
template <class T>
QCoro::Task<QString> dracoonErrorOf(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QStringLiteral("done");
}

// Gives each test one empty room on the peer and a client with a fake clock and token renewal.
// repository() connects a DracoonRepository to them, and the tests then compare what it returns
// with what the peer logged and stored.
class DracoonRepositoryTest : public testing::Test {
protected:
    test::DracoonPeer& peer = test::DracoonPeer::shared();
    // Declared before the client because its interceptor works with this clock: members are
    // destroyed in reverse order, so the clock goes after the client.
    test::FakeClock clock;
    std::unique_ptr<HttpClient> authorised;
    DracoonTagsBackend backend;
    QTemporaryDir dir;
    // Counts the renewals and also picks the next token: the first renewal gives "token-2", the
    // second "token-3". A test decides through the peer which of them are accepted.
    int refreshes = 0;
    QString currentToken = QStringLiteral("token-1");
    std::vector<QUrl> openedWeb;
    // The answer to a name conflict, read when the question is asked, so a test may change it
    // after the repository is built. Without a value the answer is cancel, and an upload that
    // meets an unexpected conflict stores nothing.
    std::optional<FileExistsOption> fileExistsAnswer;
    // The bare node number of the room, as the peer counts it. Seeding takes this number, while
    // calls to the repository take id(room), which has the host in front.
    long long room = 0;

    void SetUp() override {
        peer.trust();
        // The peer is shared between tests, so it is reset before this test's token and room are
        // set up; the other way round the reset could take them away again.
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        // seed() returns the node numbers in the order of the array it was given, so index 0 is
        // the room. The tests below pick their nodes by position in the same way.
        room = peer.seed(0, json::array({{{"name", "Room"}, {"type", "room"}}}))[0];
        authorised = std::make_unique<HttpClient>(std::chrono::seconds(30));
        // Waits for a busy server are measured on the fake clock. A test that makes the server
        // throttle therefore has to run its task with runTaskDriving, which moves that clock on.
        authorised->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        TokenRefreshHooks hooks;
        hooks.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return currentToken;
        };
        hooks.authorization = [](const QString& t) { return "Bearer " + t.toUtf8(); };
        // The token never counts as expired beforehand, so a renewal counted in `refreshes` comes
        // from the server refusing a request.
        hooks.expired = [] { return false; };
        hooks.refresh = [this]() -> QCoro::Task<QString> {
            ++refreshes;
            co_return QStringLiteral("token-%1").arg(refreshes + 1);
        };
        // The server, and on the backend only its editor-session path.
        const QUrl server = peer.url(QStringLiteral("/"));
        const QString storage = peer.storageOrigin();
        // Decides which addresses get the connection's token. The peer's storage origin also plays
        // the backend, so comparing origins alone would send the token along with pre-signed
        // uploads and downloads; the path check keeps it to the editor session. The addresses are
        // captured by value because the hook is used after SetUp has returned.
        hooks.ownsAddress = [server, storage](const QUrl& url) {
            return sameOrigin(server, url) ||
                   (sameOrigin(QUrl(storage), url) &&
                    url.path().startsWith(QLatin1String("/OnlyOffice/api/DMS/OnlyOfficeSession/")));
        };
        authorised->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    }

    void TearDown() override {
        // No pre-signed address ever got the connection's token.
        for (const json& entry : peer.log()) {
            // rfind with position 0 can only match at the start, so this reads "does not begin
            // with /OnlyOffice/". Those requests go to the backend, where the token may be
            // present.
            if (entry.value("origin", "") == "storage" &&
                entry.value("url", "").rfind("/OnlyOffice/", 0) != 0) {
                EXPECT_FALSE(entry["headers"].contains("authorization")) << entry.dump();
            }
        }
    }

    QString host() const { return peer.host(); }
    // Host and number are joined without a separator: host "h:443" and node 12 give "h:44312".
    // Such an id can only be taken apart by someone who knows the host.
    QString id(long long node) const { return host() + QString::number(node); }

    // Builds a new repository on each call, but all of them share the fixture's client, clock and
    // backend through plain pointers and captures of `this`. None may outlive the fixture.
    std::unique_ptr<DracoonRepository> repository() {
        DocumentLibraryInfo info;
        info.lib.id = id(room);
        info.lib.name = QStringLiteral("Room");
        info.tenantId = host();
        RepositoryServices services;
        services.connectionClient = [this](const QString&) { return authorised.get(); };
        // A separate client without the renewal interceptor, so requests to pre-signed addresses
        // go out without the connection's token. TearDown checks this on the peer's log.
        services.plainClient = makePlainClient(clock, std::chrono::seconds(30));
        services.clock = &clock;
        services.uploadMetadata = &backend;
        services.backendRestBase = QUrl(peer.storageOrigin());
        services.openUrl = [this](const QUrl& url) {
            openedWeb.push_back(url);
            return true;
        };
        services.askFileExists = [this](std::optional<QString>, QString,
                                        QString) -> QCoro::Task<FileExistsOption> {
            // Reads the answer only now, not when the repository was built, which lets a loop over
            // several answers set `fileExistsAnswer` before each upload.
            co_return fileExistsAnswer.value_or(FileExistsOption::cancel);
        };
        return std::make_unique<DracoonRepository>(info, host(), services);
    }

    // The server's requests since `from`, as "METHOD path?query" (decoded).
    std::vector<std::string> apiRequests(std::size_t from = 0) {
        std::vector<std::string> out;
        // `from` is a position in the peer's whole log, which also holds storage requests. Take it
        // from peer.log().size() just before the step under test; the size of an earlier result of
        // this method would be too small.
        const json log = peer.log();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].value("origin", "") == "api")
                out.push_back(
                    log[i].value("method", "") + " " +
                    QUrl::fromPercentEncoding(QByteArray::fromStdString(log[i].value("url", "")))
                        .toStdString());
        return out;
    }
    // Writing the same name again replaces the content, and loops do so. An upload has to be
    // finished before the next one writes its file.
    QString writeLocal(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }
    // Carries only the id and a made-up name that matches no seeded node, so a call that gets this
    // folder has to work by the id.
    FileManagerDirectory folder(long long node) {
        FileManagerDirectory f;
        f.id = id(node);
        f.name = QStringLiteral("target");
        return f;
    }
};

}  // namespace

TEST_F(DracoonRepositoryTest, NodesMapToIdsOfTheHostAndTheSwappedUsersOfFiles) {
    // The file gets two versions so that its reference id and the node of its current version
    // differ. With a single version a mix-up of the two could go unnoticed.
    const auto ids = peer.seed(
        room, json::array({{{"name", "Invoices"}, {"type", "folder"}},
                           {{"name", "2023_INVOICE.pdf"}, {"content", "pdf"}, {"versions", 2}},
                           {{"name", "Reports"}, {"type", "folder"}},
                           {{"name", "Sub"}, {"type", "room"}}}));
    auto repo = repository();
    const FileManagerDirectory root = runTask(repo->getRoot());
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(root.id, id(room));
    ASSERT_EQ(root.directories.size(), 3u) << "sub-rooms list as folders";
    ASSERT_EQ(root.files.size(), 1u);
    const FileManagerFile& file = root.files[0];
    EXPECT_EQ(file.id, id(ids[1])) << "a file is its reference id";
    EXPECT_NE(file.revisionId, std::optional<QString>(file.id)) << "the current version's node";
    EXPECT_EQ(file.parentId, id(room));
    EXPECT_EQ(file.path, std::optional<QString>("/Room/2023_INVOICE.pdf"));
    EXPECT_EQ(file.size, 6) << "the current version's bytes";
    // A file's creator record is its last editor and the other way round; folders keep both.
    ASSERT_TRUE(file.lastModifiedBy && file.createdBy);
    EXPECT_EQ(file.lastModifiedBy->displayName, "Peer User");
    EXPECT_EQ(file.createdBy->displayName, QString::fromUtf8("Ölaf Größe"));
    EXPECT_EQ(file.createdBy->photoLink, std::optional<QString>("a-2"));
    EXPECT_EQ(root.directories[0].createdBy->displayName, "Peer User");
    EXPECT_TRUE(root.directories[0].canWrite);

    // The filter matches anywhere in the name and without regard to case: "inv" finds "Invoices"
    // at the start and "2023_INVOICE.pdf" in the middle, and drops "Reports" and "Sub".
    const FileManagerDirectory filtered = runTask(repo->getRoot(QStringLiteral("inv")));
    // Folders are collected before files, and ElementsAre compares in order, so the expected names
    // have to keep that order as well.
    std::vector<QString> names;
    for (const auto& d : filtered.directories) names.push_back(d.name);
    for (const auto& f : filtered.files) names.push_back(f.name);
    EXPECT_THAT(names, testing::ElementsAre("Invoices", "2023_INVOICE.pdf"));
}

TEST_F(DracoonRepositoryTest, ListingsPageToTheTotalAndStopWhenAPageAddsNothing) {
    const long long big = peer.seed(room, json::array({{{"name", "Big"}, {"type", "folder"}}}))[0];
    // With pages of 500, 1200 files take at least three requests, and with pages cut to 200 at
    // least six. When the server repeats itself from 1000 on, the third page brings nothing new
    // and the listing ends with 1000 files, short of the total.
    peer.seedMany(big, 1200);
    struct Case {
        const char* name;
        json switches;
        std::size_t listed;
    };
    for (const Case& c :
         {Case{"server pages of 500", json::object(), 1200},
          Case{"server cuts pages to 200", json{{"pageLimit", 200}}, 1200},
          Case{"server repeats a page from 1000", json{{"repeatPageFrom", 1000}}, 1000}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches(c.switches);
        const std::size_t from = peer.log().size();
        auto repo = repository();
        const FileManagerDirectory listed = runTask(repo->getDirectory(folder(big)));
        EXPECT_EQ(listed.files.size(), c.listed);
        // The listing is complete when it returns, so there is no link to a next page, even where
        // the server cut its pages short.
        EXPECT_FALSE(listed.repositoryNextLink);
        // Leaves a little room above the six requests that pages of 200 need, yet fails for a loop
        // that keeps asking for a repeated page.
        EXPECT_LE(apiRequests(from).size(), 8u) << "the loop ends";
    }
}

// Pages are asked for several at once; when the folder changes meanwhile, the listing goes back
// to the count of items it has. Files added in front move the later pages on, and the server may
// cut its pages shorter.
TEST_F(DracoonRepositoryTest, AFolderChangedWhileItIsListedListsEachItemOnce) {
    struct Case {
        const char* name;
        json change;
    };
    for (const Case& c :
         {Case{"files added before the second page", json{{"page", 1}, {"add", 3}}},
          Case{"files added while pages are asked for at once", json{{"page", 3}, {"add", 5}}},
          Case{"pages cut to 200 after the first", json{{"page", 1}, {"pageLimit", 200}}},
          Case{"files added and pages cut", json{{"page", 2}, {"add", 7}, {"pageLimit", 300}}}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, because the files one case adds would otherwise turn up
        // in the counts of the next.
        const long long big =
            peer.seed(room, json::array({{{"name", c.name}, {"type", "folder"}}}))[0];
        // At 500 a page this makes six pages, enough for the change to happen while later pages
        // are still being asked for.
        peer.seedMany(big, 3000);
        peer.setSwitches({{"changeAfterPage", c.change}});
        const std::size_t from = peer.log().size();
        auto repo = repository();
        const FileManagerDirectory listed = runTask(repo->getDirectory(folder(big)));
        // Counts by name, so an item delivered twice because the pages moved shows up as 2, and
        // one that was skipped lowers `seeded`.
        std::map<QString, int> times;
        for (const FileManagerFile& file : listed.files) ++times[file.name];
        int seeded = 0;
        for (const auto& [name, count] : times) {
            EXPECT_EQ(count, 1) << name.toStdString();
            // Files added during the listing may or may not be seen, depending on when their page
            // was read. They are held to appearing once at most; only the files that were there
            // from the start have to be complete.
            if (name.startsWith(QLatin1String("item-")))
                ++seeded;
            else
                EXPECT_TRUE(name.startsWith(QLatin1String("added-"))) << name.toStdString();
        }
        EXPECT_EQ(seeded, 3000) << "every file that was there throughout";
        // With pages cut to 200 after the first, 3000 files take one page of 500 and 13 more for
        // the other 2500, so 14 requests. The rest of the bound is for pages asked for again after
        // a change.
        EXPECT_LE(apiRequests(from).size(), 24u) << "the loop ends";
    }
}

TEST_F(DracoonRepositoryTest, HostileNamesRoundTripThroughFoldersPathsAndUploads) {
    auto repo = repository();
    for (const QString& name :
         {QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"), QStringLiteral("it's"),
          QStringLiteral("a&b=c"), QStringLiteral("#1 ?x"), QStringLiteral("../up"),
          QStringLiteral("plus+sign"), QStringLiteral("colon:eq:x")}) {
        SCOPED_TRACE(name.toStdString());
        // Without a parent the folder is made in the room, and the check with std::nullopt below
        // looks there too. Comparing ids shows that the name came through the query unharmed and
        // found this very folder.
        const FileManagerDirectory made = runTask(repo->createDirectory(name));
        EXPECT_EQ(made.name, name);
        const auto found = runTask(repo->checkIfFolderWithNameExists(std::nullopt, name));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, made.id);
        // The path is passed as a list of names, so "../up" is a single component and its slash
        // does not split it.
        const auto byPath = runTask(repo->getDirectoryByPath({name}));
        ASSERT_TRUE(byPath);
        EXPECT_EQ(byPath->id, made.id);
        // Uploads write a number sign as a hyphen.
        const QString file =
            QString(name).replace(QLatin1Char('#'), QLatin1Char('-')) + QStringLiteral(".txt");
        // For "#1 ?x" the folder keeps its number sign, while "#1 ?x.txt" is stored as "-1
        // ?x.txt". The folder was just made and is empty, so no name conflict gets in the way.
        const auto uploaded = runTaskDriving(
            clock, repo->uploadLocalFile(name + QStringLiteral(".txt"),
                                         writeLocal(QStringLiteral("local.txt"), name.toUtf8()),
                                         made, {}, {}, nullptr, {}, nullptr, std::nullopt, false));
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->name, file);
        EXPECT_TRUE(runTask(repo->checkIfFileWithNameExists(made.id, file)));
        EXPECT_FALSE(runTask(repo->checkIfFolderWithNameExists(made.id, file)))
            << "a file never passes the folder check";
    }
    // A taken name holding "%1" keeps it in its free name.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        // Filling a text in with QString::arg would take a "%1" inside the name for a place to
        // fill, so the free name has to be built without treating the taken name as a pattern.
        peer.seed(room, json::array({{{"name", c.name.toStdString()}, {"content", "x"}}}));
        EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(id(room), c.name)), c.first)
            << c.name.toStdString();
    }
}

TEST_F(DracoonRepositoryTest, PathsLeadThroughFoldersOnlyAndEndAtTheLastComponent) {
    // A file and a folder share the name "A", the file seeded first. Index 1 is the folder; a
    // lookup that took the first node with the right name would end at the file.
    const long long a = peer.seed(room, json::array({{{"name", "A"}, {"content", "file A"}},
                                                     {{"name", "A"}, {"type", "folder"}}}))[1];
    const long long b = peer.seed(a, json::array({{{"name", "B"}, {"type", "folder"}}}))[0];
    // The path repeats the name "A" at its end, so a walk that stopped at the first folder named
    // like the last component would end two levels too early.
    const long long inner = peer.seed(b, json::array({{{"name", "A"}, {"type", "folder"}}}))[0];
    peer.seed(inner, json::array({{{"name", "C"}, {"type", "folder"}}}));
    auto repo = repository();
    EXPECT_THAT(repo->pathComponents(QStringLiteral("/Room/A/B"), false),
                testing::ElementsAre("A", "B"));
    EXPECT_TRUE(repo->pathComponents(QStringLiteral("/Room"), false).isEmpty());
    // An empty list of names gives no folder and not the room itself, unlike the empty path of
    // listFolderByPath below, which lists the room's folders.
    EXPECT_FALSE(runTask(repo->getDirectoryByPath({})));
    const auto found = runTask(repo->getDirectoryByPath({"A", "B", "A"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id(inner)) << "the folder A, not the file A";
    const auto subfolders = runTask(repo->listFolderByPath(QStringLiteral("/Room/A/B/A")));
    ASSERT_EQ(subfolders.size(), 1u);
    EXPECT_EQ(subfolders[0].name, "C");
    EXPECT_EQ(runTask(repo->listFolderByPath(QString())).size(), 1u) << "the room's folders";
    // A component that does not exist is raised as an error; an empty result would be reported
    // here as "done".
    EXPECT_NE(runTask(dracoonErrorOf(repo->getDirectoryByPath({"A", "missing"}))), "done");
}

TEST_F(DracoonRepositoryTest, FilesAreAddressedByTheirNewestVersionThatIsNotDeleted) {
    const auto ids = peer.seed(
        room,
        json::array({{{"name", "v.txt"}, {"content", "v"}, {"versions", 3}, {"deletedVersions", 1}},
                     {{"name", "gone.txt"}, {"content", "g"}, {"deletedVersions", 1}}}));
    auto repo = repository();
    // The three versions have the nodes n, n+1 and n+2, where n is the reference id. The newest,
    // n+2, is deleted, so n+1 is current. The result is the bare number; `revisionId` of a file
    // has the host in front.
    const QString current = runTask(repo->loadRevisionIdForRefernceId(id(ids[0])));
    EXPECT_EQ(current, QString::number(ids[0] + 1)) << "the newest version is deleted";
    EXPECT_EQ(runTask(repo->loadHistory(id(ids[0]))).size(), 3u) << "deleted versions too";
    const auto file = runTask(repo->getFileById(id(ids[0])));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->revisionId, std::optional<QString>(id(ids[0] + 1)));

    const std::size_t from = peer.log().size();
    runTask(repo->renameItem(false, id(ids[0]), QStringLiteral("w.txt")));
    runTask(repo->deleteItem(id(ids[0]), false));
    // Both changes are addressed to the node of the current version and not to the reference id
    // the caller passed in.
    EXPECT_THAT(apiRequests(from),
                testing::Contains("PUT /api/v4/nodes/files/" + current.toStdString()));
    EXPECT_THAT(apiRequests(from),
                testing::Contains("DELETE /api/v4/nodes/" + current.toStdString()));

    // The only version of this file is deleted, so the lookup finds no current node and the
    // deletion must stop there. A fallback to the reference id would show up as a DELETE in the
    // log.
    const std::size_t before = peer.log().size();
    EXPECT_NE(runTask(dracoonErrorOf(repo->deleteItem(id(ids[1]), false))), "done");
    for (const std::string& request : apiRequests(before))
        EXPECT_EQ(request.rfind("GET", 0), 0u) << "nothing sent but the lookup: " << request;
    // The host of this server does not occur in the id, so nothing is removed from it and what
    // remains is no node number.
    EXPECT_NE(runTask(dracoonErrorOf(repo->getFileById(QStringLiteral("other.host77")))), "done")
        << "an id of another server is refused before a request";
}

TEST_F(DracoonRepositoryTest, UploadsGoAsOnePartAndEndOnlyWithAStoredNode) {
    struct Case {
        const char* name;
        json switches;
        QByteArray content;
        bool stored;
        const char* error;  // part of the reported error
    };
    for (const Case& c :
         {Case{"ten bytes", json::object(), "0123456789", true, ""},
          Case{"empty file", json::object(), "", true, ""},
          Case{"finishing for a while", json{{"finishingPolls", 4}}, "slow", true, ""},
          Case{"server error", json{{"uploadError", "Quota exceeded"}}, "x", false,
               "Quota exceeded: Storage refused the file"},
          Case{"done without node", json{{"doneWithoutNode", true}}, "x", false,
               "without a stored file"}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches(c.switches);
        DracoonReports reports;
        auto repo = repository();
        const std::size_t from = peer.log().size();
        std::optional<FileManagerFile> stored;
        QString error;
        try {
            // The fake clock lets the polls for a finishing upload pass without real waiting. From
            // the second case on "up.txt" is already taken; the last argument, skipExists, lets
            // the upload go ahead without the name question, whose unset answer would cancel it.
            stored = runTaskDriving(
                clock, repo->uploadLocalFile(QStringLiteral("up.txt"),
                                             writeLocal(QStringLiteral("up.txt"), c.content),
                                             folder(room), {"tag"}, reports.upload(), nullptr, {},
                                             nullptr, std::nullopt, true));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // A failed upload has to end with a done report as well, and below its error is expected
        // both in that report and as an exception.
        ASSERT_TRUE(reports.lastDone());
        if (c.stored) {
            ASSERT_TRUE(stored) << error.toStdString();
            EXPECT_FALSE(reports.lastError());
            // remove() changes the string inside `stored`, so from here on its `revisionId` is the
            // bare node number. The id compared further down is a field of its own and keeps the
            // host.
            const json node = peer.node(stored->revisionId->remove(host()).toLongLong());
            EXPECT_EQ(node.value("content", ""), c.content.toStdString());
            const std::vector<std::string> requests = apiRequests(from);
            // The upload is opened, an address is fetched and the parts are confirmed, in that
            // order, and then its state is asked for at least once. More requests follow while the
            // server is still finishing.
            ASSERT_GE(requests.size(), 4u);
            EXPECT_EQ(requests[0], "POST /api/v4/nodes/files/uploads");
            EXPECT_THAT(requests[1], testing::EndsWith("/s3_urls"));
            EXPECT_THAT(requests[2], testing::EndsWith("/s3"));
            const json log = peer.log();
            // The header check sits inside a loop over the log and would pass without any storage
            // request, so this flag makes sure there was one. The empty file is sent too, with a
            // length of "0".
            bool sawPut = false;
            for (std::size_t i = from; i < log.size(); ++i)
                if (log[i].value("origin", "") == "storage") {
                    sawPut = true;
                    EXPECT_EQ(log[i]["headers"].value("content-length", ""),
                              std::to_string(c.content.size()));
                }
            EXPECT_TRUE(sawPut);
            ASSERT_FALSE(backend.tags.empty());
            // Tags are registered under the file's reference id, which stays the same when a new
            // version is uploaded.
            EXPECT_EQ(backend.tags.back().documentId, stored->id);
        } else {
            EXPECT_FALSE(stored);
            ASSERT_TRUE(reports.lastError());
            EXPECT_THAT(error.toStdString(), testing::HasSubstr(c.error));
        }
        // The part's progress before the end is reported as not done.
        EXPECT_FALSE(std::get<1>(reports.all.front()));
    }
}

// A gibibyte goes as one part read from the file as it is sent: memory stays flat and the
// stored node holds the file's bytes.
TEST_F(DracoonRepositoryTest, AGibibyteStreamsAsOnePart) {
    const qint64 size = qint64(1) << 30;
    const QString local = dir.filePath(QStringLiteral("big.bin"));
    // A sparse file has its full length without taking up that much disk space, which keeps a
    // gibibyte affordable in a test.
    ASSERT_TRUE(test::writeSparseFile(local, size));
    // The stored node is then checked by its size and digest instead of its content.
    peer.setSwitches({{"digestOnly", true}});
    auto repo = repository();
    DracoonReports reports;
    const std::size_t from = peer.log().size();
    test::PeakGrowth peak;
    // The measurement covers the upload alone: it starts after the setup and stops before the
    // local file is hashed for comparison.
    peak.start();
    const auto stored = runTaskDriving(
        clock, repo->uploadLocalFile(QStringLiteral("big.bin"), local, folder(room), {},
                                     reports.upload(), nullptr, {}, nullptr, std::nullopt, true));
    peak.stop();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size, size);
    ASSERT_TRUE(stored->revisionId);
    const json node = peer.node(QString(*stored->revisionId).remove(host()).toLongLong());
    EXPECT_EQ(node.value("size", 0LL), size);
    EXPECT_EQ(node.value("sha256", ""), test::sha256OfFile(local));
    // The limit is a sixteenth of the file's 1024 MiB, so holding the file in memory even once
    // goes far beyond it.
    EXPECT_LT(peak.mebibytes(), 64.0) << "the upload holds the file in memory";
    int puts = 0;
    const json log = peer.log();
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].value("origin", "") == "storage" && log[i].value("method", "") == "PUT") {
            ++puts;
            EXPECT_EQ(log[i]["headers"].value("content-length", ""), std::to_string(size));
        }
    EXPECT_EQ(puts, 1);
    ASSERT_TRUE(reports.lastDone());
    EXPECT_FALSE(reports.lastError());
}

TEST_F(DracoonRepositoryTest, NameConflictsOfUploadsFollowTheAnswer) {
    // The cases below build on this file and on each other. Overwriting leaves "report.pdf" taken,
    // so keeping a copy gives "report_1.pdf", and cancelling adds nothing: two files remain.
    peer.seed(room, json::array({{{"name", "report.pdf"}, {"content", "old"}}}));
    struct Case {
        FileExistsOption answer;
        const char* storedName;  // empty: skipped
    };
    for (const Case& c :
         {Case{FileExistsOption::overwrite, "report.pdf"},
          Case{FileExistsOption::keepAsCopy, "report_1.pdf"}, Case{FileExistsOption::cancel, ""}}) {
        fileExistsAnswer = c.answer;
        DracoonReports reports;
        auto repo = repository();
        // The last argument, skipExists, is false here, so the taken name leads to the question
        // that `fileExistsAnswer` answers.
        const auto stored =
            runTaskDriving(clock, repo->uploadLocalFile(QStringLiteral("report.pdf"),
                                                        writeLocal(QStringLiteral("r.pdf"), "new"),
                                                        folder(room), {}, reports.upload(), nullptr,
                                                        {}, nullptr, std::nullopt, false));
        // Cancelling is no error: the upload returns without a file and raises nothing.
        if (*c.storedName == 0) {
            EXPECT_FALSE(stored);
            continue;
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, c.storedName);
    }
    const auto root = runTask(repository()->getRoot());
    EXPECT_EQ(root.files.size(), 2u) << "overwrite made a version, not a second file";
    // The history of the replaced file lists the version before and the uploaded one (the
    // service offers no download of older versions); the file itself has the new bytes.
    const auto replaced = std::find_if(root.files.begin(), root.files.end(),
                                       [](const auto& f) { return f.name == "report.pdf"; });
    ASSERT_NE(replaced, root.files.end());
    auto repo = repository();
    const auto versions = runTask(repo->loadHistory(replaced->id));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_NE(versions[0].version, versions[1].version);
    DracoonReports got;
    const QString target = dir.filePath("replaced.pdf");
    runTaskDriving(clock, repo->downloadFile(*replaced, target, got.download(), nullptr));
    EXPECT_EQ(test::readFile(target), "new");
}

TEST_F(DracoonRepositoryTest, DownloadsLeaveNoPartOfAFailedFile) {
    const QByteArray content(1000, 'd');
    const auto ids =
        peer.seed(room, json::array({{{"name", "d.bin"}, {"content", content.toStdString()}}}));
    auto repo = repository();
    // Downloads need the node of the version in `revisionId`, so the file is read from the server
    // first and not put together from its id.
    const FileManagerFile file = *runTask(repo->getFileById(id(ids[0])));

    DracoonReports reports;
    const QString target = dir.filePath(QStringLiteral("d.bin"));
    EXPECT_EQ(runTask(repo->downloadFile(file, target, reports.download(), nullptr)), target);
    EXPECT_EQ(test::readFile(target), content);
    EXPECT_TRUE(reports.lastDone());
    EXPECT_FALSE(reports.lastError());
    EXPECT_EQ(runTask(repo->downloadFileBytes(file, {}, nullptr)), std::optional(content));
    QByteArray streamed;
    bool done = false;
    runTask(repo->downloadFileStream(
        file, [&](double, bool d, qint64 total, qint64 length, const QByteArray& bytes) {
            EXPECT_EQ(total, 1000);
            EXPECT_EQ(length, bytes.size());
            streamed += bytes;
            // Overwritten by each call, so after the stream it holds the flag of the last one. A
            // stream that reported done early and then went on would leave it false.
            done = d;
        }));
    EXPECT_EQ(streamed, content);
    EXPECT_TRUE(done);

    struct Case {
        const char* name;
        json switches;
        bool cancel;
    };
    for (const Case& c : {Case{"dropped connection", json{{"dropDownload", true}}, false},
                          Case{"cancelled", json::object(), true}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches(c.switches);
        DracoonReports failed;
        auto token = std::make_shared<CorvantaCancelToken>();
        // The token is cancelled before the download starts, so this case does not depend on
        // timing.
        if (c.cancel) token->cancel();
        const QString broken = dir.filePath(QStringLiteral("broken-%1.bin").arg(c.name));
        // A failed or cancelled download does not throw; it ends with a report that is done and
        // has an error. An exception here would fail the test.
        runTask(repo->downloadFile(file, broken, failed.download(), token));
        EXPECT_TRUE(failed.lastDone());
        EXPECT_TRUE(failed.lastError());
        EXPECT_FALSE(QFile::exists(broken));
        // Looks at the whole directory and not just the target, so a partial file left under
        // another name is found too.
        EXPECT_THAT(QDir(dir.path()).entryList(QDir::Files), testing::ElementsAre("d.bin"))
            << "only the complete download, no temporary left";
    }
    // Without the node of a version the download is refused, although the file's reference id is
    // still there.
    FileManagerFile noVersion = file;
    noVersion.revisionId.reset();
    EXPECT_NE(runTask(dracoonErrorOf(repo->downloadFileBytes(noVersion, {}, nullptr))), "done");
}

TEST_F(DracoonRepositoryTest, CopiesAndMovesRenameOnTheServerWhenTheNameIsTaken) {
    const auto ids = peer.seed(room, json::array({{{"name", "c.txt"}, {"content", "c"}},
                                                  {{"name", "Target"}, {"type", "folder"}}}));
    // "c.txt" is taken in the target, so the copy becomes "c (1).txt". The move that follows finds
    // both names taken and becomes "c (2).txt". Uploads that keep a copy number differently, as in
    // "report_1.pdf".
    peer.seed(ids[1], json::array({{{"name", "c.txt"}, {"content", "other"}}}));
    auto repo = repository();
    const FileManagerFile file = *runTask(repo->getFileById(id(ids[0])));
    const auto copy = runTask(repo->copyFile(nullptr, file, id(ids[1]), id(room)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "c (1).txt");
    EXPECT_EQ(copy->parentId, id(ids[1]));
    const auto moved = runTask(repo->moveFile(file.id, id(ids[1])));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, file.id) << "a move keeps the file's id";
    EXPECT_EQ(moved->name, "c (2).txt");
}

TEST_F(DracoonRepositoryTest, ShareLinksUseTheCurrentNodeAndCarryTheServersReasons) {
    // Two versions make the current node differ from the reference id, so a share made with the
    // wrong one shows up in the request body.
    const auto ids =
        peer.seed(room, json::array({{{"name", "s.pdf"}, {"content", "s"}, {"versions", 2}}}));
    auto repo = repository();
    const QString node = runTask(repo->loadRevisionIdForRefernceId(id(ids[0])));
    const std::size_t from = peer.log().size();
    const QString link = runTask(repo->createShareableLink(id(ids[0])));
    EXPECT_TRUE(link.startsWith("https://" + host() + "/public/download-shares/"));
    // QString() is a password that is set but empty, which is not the same as std::nullopt. It has
    // to be left out of the body like a missing one. The date puts the day first, so this is the
    // first of February.
    runTask(repo->createCustomSharableLink(id(ids[0]), QStringLiteral("01.02.2026"), QString(),
                                           AccessibilityOption::anyoneWithTheLink, RoleOption::read,
                                           {}, false));
    const json log = peer.log();
    std::vector<json> bodies;
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].value("method", "") == "POST")
            bodies.push_back(json::parse(log[i].value("body", "{}")));
    ASSERT_EQ(bodies.size(), 2u);
    // The node is compared as a JSON number, so an id sent as a text would not match.
    EXPECT_EQ(bodies[0], (json{{"nodeId", node.toLongLong()}}));
    EXPECT_EQ(bodies[1], (json{{"nodeId", node.toLongLong()},
                               {"expiration",
                                {{"enableExpiration", true},
                                 {"expireAt", linkExpiryUtc("01.02.2026")->toStdString()}}}}))
        << "no password key for an empty password";

    const auto links = runTask(repo->getAllShareableLinks(id(ids[0]), false));
    ASSERT_EQ(links.size(), 2u) << "the links of a file with two versions are found";
    runTask(repo->deleteSharingLink(links[0].id, id(ids[0])));
    EXPECT_EQ(runTask(repo->getAllShareableLinks(id(ids[0]), false)).size(), 1u);

    struct Case {
        json shareError;
        const char* message;
    };
    // For 400 and 409 the error joins the server's message and its debugInfo, with a fixed
    // sentence when there is no debugInfo. For 500 the server's message is not used and the status
    // code is named instead.
    for (const Case& c :
         {Case{{{"status", 400}, {"message", "Bad request"}},
               "Bad request: The error has no further details"},
          Case{{{"status", 409}, {"message", "Taken"}, {"debugInfo", "twice"}}, "Taken: twice"},
          Case{{{"status", 500}, {"message", "Broken"}}, "Request failed with status code 500"}}) {
        peer.setSwitches({{"shareError", c.shareError}});
        EXPECT_EQ(runTask(dracoonErrorOf(repo->createShareableLink(id(ids[0])))), c.message);
    }
    EXPECT_NE(runTask(dracoonErrorOf(repo->createCustomSharableLink(
                  id(ids[0]), QStringLiteral("31.02.2026"), std::nullopt,
                  AccessibilityOption::anyoneWithTheLink, RoleOption::read, {}, false))),
              "done")
        << "no such day";
}

TEST_F(DracoonRepositoryTest, PreviewsGoThroughTheBackendAndOnlySmallImagesAreFetched) {
    const auto ids = peer.seed(room, json::array({{{"name", "p.docx"}, {"content", "doc"}},
                                                  {{"name", "i.PNG"}, {"content", "png"}}}));
    auto repo = repository();
    const auto address = runTask(repo->loadPreviewUri(id(ids[0])));
    ASSERT_TRUE(address);
    EXPECT_THAT(address->toStdString(), testing::StartsWith(peer.storageOrigin().toStdString() +
                                                            "/OnlyOffice/api/DMS/OpenOnlyOffice/"));
    EXPECT_THAT(address->toStdString(), testing::EndsWith("?editView=true"));
    json session;
    // Keeps the last matching entry of the log. It is the request to the backend, which needs the
    // host and the connection's token to open the document for the user.
    for (const json& entry : peer.log())
        if (entry.value("url", "").rfind("/OnlyOffice/", 0) == 0) session = entry;
    EXPECT_EQ(session["headers"].value("corvantaconnection", ""), "DRACOON");
    EXPECT_EQ(session["headers"].value("corvantahost", ""), host().toStdString());
    EXPECT_EQ(session["headers"].value("authorization", ""), "Bearer token-1");

    runTask(repo->openFileInBrowser(AnyItem(*runTask(repo->getFileById(id(ids[0]))))));
    EXPECT_EQ(openedWeb.size(), 1u);
    peer.setSwitches({{"previewStatus", 404}});
    // A backend without a preview gives an empty result and not an error, and openFileInBrowser
    // then opens nothing.
    EXPECT_FALSE(runTask(repo->loadPreviewUri(id(ids[0]))));
    runTask(repo->openFileInBrowser(AnyItem(*runTask(repo->getFileById(id(ids[0]))))));
    EXPECT_EQ(openedWeb.size(), 1u) << "nothing opened without an address";

    const auto image = runTask(repo->loadPreviewImage(id(ids[1])));
    ASSERT_TRUE(image && image->bytes);
    EXPECT_EQ(*image->bytes, "png");
    EXPECT_FALSE(runTask(repo->loadPreviewImage(id(ids[0])))) << "a document is no image";

    struct Case {
        const char* name;
        bool uri, png;
    };
    // Extensions count without regard to case. The name ".pdf" has nothing in front of its dot and
    // does not count as a file with that extension.
    for (const Case& c : {Case{"report.pdf", true, false}, Case{"Report.DOCX", true, false},
                          Case{"image.png", false, true}, Case{"noextension", false, false},
                          Case{".pdf", false, false}}) {
        FileManagerFile f;
        f.name = QString::fromLatin1(c.name);
        EXPECT_EQ(repo->previewUriSupported(f), c.uri) << c.name;
        EXPECT_EQ(repo->previewPngSupported(f), c.png) << c.name;
    }
}

TEST_F(DracoonRepositoryTest, ABusyServerIsWaitedOutAndAnExpiredTokenRenewedOnce) {
    peer.seed(room, json::array({{{"name", "x.txt"}, {"content", "x"}}}));
    auto repo = repository();
    // The server refuses twice and asks for three seconds each time, so the fake clock has to move
    // on by at least 2 * 3 = 6 seconds before the listing arrives.
    peer.setSwitches({{"throttle", {{"count", 2}, {"retryAfter", 3}}}});
    const QDateTime before = clock.now();
    EXPECT_EQ(runTaskDriving(clock, repo->getRoot()).files.size(), 1u);
    EXPECT_GE(before.secsTo(clock.now()), 6) << "waited what Retry-After asked";

    peer.setSwitches(json::object());
    // The first renewal yields "token-2", so the peer has to accept it before "token-1" runs out.
    // The listing is then refused once, renewed and sent again within the same call.
    peer.acceptToken(QStringLiteral("token-2"));
    peer.expireToken(QStringLiteral("token-1"));
    EXPECT_EQ(runTask(repo->getRoot()).files.size(), 1u);
    EXPECT_EQ(refreshes, 1);

    // The next renewal can only yield "token-3", which the peer was never told to accept. The
    // second refusal has to reach the caller and not start another renewal.
    peer.expireToken(QStringLiteral("token-2"));
    EXPECT_THAT(runTask(dracoonErrorOf(repo->getRoot())).toStdString(),
                testing::HasSubstr("Unauthorized: Token unknown"))
        << "the server's message when the renewed token is refused too";
}

TEST_F(DracoonRepositoryTest, UsersAreSearchedByNameAndMailWithoutRegardToCase) {
    auto repo = repository();
    struct Case {
        const char* query;
        std::vector<QString> ids;
    };
    // "ÖLAF" needs case folding beyond ASCII, and "EXAMPLE.TEST" matches two users by their mail.
    // The ids are compared in order, and a query without a match gives an empty list.
    for (const Case& c : {Case{"ÖLAF", {"2"}}, Case{"EXAMPLE.TEST", {"1", "2"}},
                          Case{"desk", {"3"}}, Case{"nobody", {}}}) {
        std::vector<QString> found;
        for (const FileUser& u : runTask(repo->searchUsers(QString::fromUtf8(c.query))))
            found.push_back(u.id);
        EXPECT_EQ(found, c.ids) << c.query;
    }
    EXPECT_TRUE(runTask(repo->listPermissions(id(room)))->empty());
    // Listings come back complete, so there is nothing more to load, and asking for it is refused
    // as unsupported.
    EXPECT_THROW(runTask(repo->loadMore(folder(room))), UnsupportedOperationError);
}
