// The individual-storage repository against its peer (tests/peers/dorvik): records, paths,
// paging, transfers, sharing, the recycle bin, a busy service and an expired token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/repository_errors.h"
#include "peers/dorvik/dorvik_peer.h"
#include "support/dorvik_library.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/cancel_token.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::runTaskDriving;
using nlohmann::json;

namespace {

// SetUp registers this id at the peer and repository() takes it by default, so seeds, root
// listings and the expected request bodies all speak of the same library.
const QString kDorvikLib = QStringLiteral("lib-1");

// The id is a number here, while the mapping test expects it back as the text "7".
json dorvikUser() {
    return {{"givenname", "Ada"}, {"surname", "Lovelace"}, {"id", 7}, {"email", "ada@x.test"}};
}

// The smallest record the mapping accepts without complaint, used as the base for the broken ones.
// The two dates show the same clock time, one with an offset and one without, parentGUID is null
// as for a folder without a parent, and there is no permission field.
json dorvikFolderRecord() {
    return {{"directoryName", "A"},
            {"guid", "g1"},
            {"lastModifiedDate", "2024-03-01T10:15:00+01:00"},
            {"creationDate", "2024-03-01T10:15:00"},
            {"size", 12},
            {"parentGUID", nullptr},
            {"modifiedByUser", dorvikUser()},
            {"createdByUser", dorvikUser()}};
}

// Calls the mapping functions directly with hand-built JSON, so it needs neither the fixture nor
// the peer. The first half checks the values of a good record, the second that damaged input
// raises DorvikAnswerError instead of yielding a half-filled object.
TEST(DorvikMapping, RecordsMapAndBadRecordsFailClearly) {
    const FileManagerDirectory folder = dorvik::folderOf(dorvikFolderRecord());
    EXPECT_EQ(folder.name, "A");
    EXPECT_FALSE(folder.parentId);
    // The offset plays no part: 10:15 UTC, held as a local time.
    EXPECT_EQ(folder.lastModified.toQDateTime().toUTC().time(), QTime(10, 15));
    EXPECT_FALSE(folder.lastModified.isUtc());
    // No permission level: no write right.
    EXPECT_FALSE(folder.canWrite);
    // The display name joins givenname and surname with a space, and the numeric id 7 arrives as
    // text.
    EXPECT_EQ(folder.createdBy->displayName, "Ada Lovelace");
    EXPECT_EQ(folder.createdBy->id, "7");

    // A display name needs both parts. With the surname erased the result is empty, not "Ada".
    json onlyGiven = dorvikUser();
    onlyGiven.erase("surname");
    EXPECT_EQ(dorvik::userOf(onlyGiven).displayName, "");

    // One way to damage a record: change edits it in place, and name labels the failure message.
    struct Bad {
        const char* name;
        std::function<void(json&)> change;
    };
    const std::vector<Bad> bad = {
        {"size as text", [](json& r) { r["size"] = "12"; }},
        {"date missing", [](json& r) { r.erase("creationDate"); }},
        {"date not a date", [](json& r) { r["lastModifiedDate"] = "yesterday"; }},
        {"user not an object", [](json& r) { r["createdByUser"] = "ada"; }},
    };
    for (const auto& c : bad) {
        // Each case starts from a fresh record, so exactly one field is wrong at a time and the
        // exception can be put down to that field.
        json record = dorvikFolderRecord();
        c.change(record);
        EXPECT_THROW(dorvik::folderOf(record), DorvikAnswerError) << c.name;
    }
    // Neither a bare array nor an object holding just this one key passes as a listing. Both
    // raise, so a malformed answer is not shown to the user as an empty folder.
    EXPECT_THROW(dorvik::listingOf(json::array()), DorvikAnswerError);
    EXPECT_THROW(dorvik::listingOf(json{{"direcories", json::array()}}), DorvikAnswerError);

    // Expiry dates are read as day.month.year, with the same result as linkExpiryUtc. The
    // year-first form gives no value.
    EXPECT_EQ(dorvik::expiryText("31.05.2024"), linkExpiryUtc("31.05.2024"));
    EXPECT_FALSE(dorvik::expiryText("2024-05-31"));
}

// Collects the progress reports of one transfer as tuples of progress, done flag and error. The
// callbacks it hands out capture this, so the object has to stay in place and outlive the
// transfer; the tests ensure that by running the task to its end in the same scope.
struct DorvikReports {
    std::vector<std::tuple<double, bool, std::optional<ActionException>>> all;
    UploadProgress upload() {
        return [this](double p, bool done, const std::optional<ActionException>& e) {
            all.emplace_back(p, done, e);
        };
    }
    DownloadProgress download() {
        // A download report has a fourth argument, which is dropped here so that uploads and
        // downloads share one tuple type and the same last-report helpers.
        return [this](double p, bool done, const std::optional<ActionException>& e,
                      const std::optional<QString>&) { all.emplace_back(p, done, e); };
    }
    // Needs at least one report, because back() on an empty vector is undefined. Checks written as
    // lastDone() && !lastError() are covered by the short circuit, since lastDone() is false when
    // nothing was reported.
    std::optional<ActionException> lastError() const { return std::get<2>(all.back()); }
    bool lastDone() const { return !all.empty() && std::get<1>(all.back()); }
};

// A metadata backend in which tags and training succeed and setting the document type fails, so a
// test can see what an upload does when the step after the transfer goes wrong.
struct FailingMetadata : IUploadMetadataBackend {
    // Raised before the throw, so a test can tell a call that failed from a call that was never
    // made.
    int typed = 0;
    QCoro::Task<void> registerTags(UploadedDocument) override { co_return; }
    QCoro::Task<void> setDocumentType(UploadedDocument) override {
        ++typed;
        // The co_return after the throw is never reached, but it makes this function a coroutine.
        // The exception is therefore stored in the task and comes out where the task is awaited,
        // not at the call itself.
        throw std::runtime_error("backend down");
        co_return;
    }
    QCoro::Task<void> trainDocumentType(UploadedDocument) override { co_return; }
};

// Gives each test a freshly reset peer, an HTTP client with throttling and token refresh, and
// repositories that talk to the peer through that client. Questions to the user and requests to
// open an address end in members of the fixture, where a test can set the answer or read the
// result.
class DorvikRepositoryTest : public testing::Test {
protected:
    // One peer serves the tests together, so what a test seeds or switches stays there until SetUp
    // resets it.
    test::DorvikPeer& peer = test::DorvikPeer::shared();
    // Declared before the client, so it is destroyed after it: members go in reverse order, and an
    // interceptor of the client was given this clock.
    test::FakeClock clock;
    std::unique_ptr<HttpClient> authorised;
    QTemporaryDir dir;
    // Counts the refreshes and also numbers the tokens: after n refreshes the current token is
    // "token-" followed by n + 1.
    int refreshes = 0;
    QString currentToken = QStringLiteral("token-1");
    // The answer to the question about an existing file. Left empty it counts as cancel.
    std::optional<FileExistsOption> fileExistsAnswer;
    FailingMetadata metadata;
    // What the system was asked to open.
    QList<QUrl> opened;

    // The token and the library are registered after reset(), so both are present when a test
    // begins whatever reset() clears. The client is built last, since one of its hooks needs the
    // peer's address.
    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.addLibrary(kDorvikLib, QStringLiteral("Lib"));
        authorised = std::make_unique<HttpClient>(std::chrono::seconds(30));
        // Throttling runs on the fake clock, so a wait asked for by the service costs no real
        // time, but it ends only if something moves that clock, as runTaskDriving does.
        authorised->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        TokenRefreshHooks hooks;
        // Reads the member at each call instead of capturing its value, so requests after a
        // refresh carry the new token.
        hooks.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return currentToken;
        };
        hooks.authorization = [](const QString& t) { return "Bearer " + t.toUtf8(); };
        // The token never looks expired from the client's side. A refresh in these tests therefore
        // comes from the peer refusing a request, not from a check made in advance.
        hooks.expired = [] { return false; };
        hooks.refresh = [this]() -> QCoro::Task<QString> {
            // The first refresh raises the count from 0 to 1 and makes "token-2" current. The peer
            // must accept the new token before it is returned, otherwise the repeated request
            // would be refused again.
            ++refreshes;
            currentToken = QStringLiteral("token-%1").arg(refreshes + 1);
            peer.acceptToken(currentToken);
            co_return currentToken;
        };
        const QUrl root = peer.url(QStringLiteral("/"));
        // root is captured by value because the hook is used long after SetUp has returned.
        // Limiting the hook to the peer's origin defines which addresses belong to this token.
        hooks.ownsAddress = [root](const QUrl& url) { return sameOrigin(root, url); };
        authorised->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    }

    // Builds a new repository on each call, so what one keeps between calls is not shared with the
    // next. It receives plain pointers to the fixture's client and metadata and callbacks that
    // capture this, so it must not outlive the test. Passing an id that ends in _ALL_ gives the
    // global library, whose top level holds the libraries.
    std::unique_ptr<DorvikRepository> repository(const QString& libraryId = kDorvikLib) {
        RepositoryServices services;
        services.uploadMetadata = &metadata;
        services.askFileExists = [this](std::optional<QString>, QString,
                                        QString) -> QCoro::Task<FileExistsOption> {
            // With no answer set the question is cancelled, so an upload or copy that asks
            // unexpectedly ends without a file and the test notices.
            co_return fileExistsAnswer.value_or(FileExistsOption::cancel);
        };
        // Records the address and reports success, so no program is started on the machine that
        // runs the tests.
        services.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return test::dorvikRepository(peer.host(), libraryId, QStringLiteral("Lib"),
                                      authorised.get(), clock, std::move(services));
    }
    // A folder that carries nothing but its id, which is enough for the listing, creating and
    // uploading calls made here.
    FileManagerDirectory folder(const QString& id) {
        FileManagerDirectory f;
        f.id = id;
        return f;
    }
    // The file lies in the fixture's temporary directory, which QTemporaryDir removes with the
    // fixture. A second call with the same name refers to the same path.
    QString writeLocal(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }
    // Turns a JSON string into a QString. A value of another type, null included, makes get throw,
    // which fails the test.
    static QString text(const json& v) { return QString::fromStdString(v.get<std::string>()); }
};

TEST_F(DorvikRepositoryTest, PathsAndLookupsSendTheServicePaths) {
    auto repo = repository();
    auto global = repository(QStringLiteral("dorvik127.0.0.1_ALL_"));
    struct Case {
        const char* path;
        bool full;
        QStringList normal, inGlobal;
    };
    // A stored path begins with the library name. The normal repository drops it unless the full
    // path is asked for, so "\Lib\A\B" becomes A, B; the global one keeps it in both cases,
    // because there the library is itself a level. Only the backslash separates, so "a/b & c#d"
    // stays one component.
    const std::vector<Case> cases = {
        {"\\Lib\\A\\B", false, {"A", "B"}, {"Lib", "A", "B"}},
        {"\\Lib\\A\\B", true, {"Lib", "A", "B"}, {"Lib", "A", "B"}},
        {"", false, {}, {}},
        {"\\Lib\\a/b & c#d", false, {"a/b & c#d"}, {"Lib", "a/b & c#d"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repo->pathComponents(c.path, c.full), c.normal) << c.path;
        EXPECT_EQ(global->pathComponents(c.path, c.full), c.inGlobal) << c.path;
    }

    const auto a = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}}});
    // seed returns ids in the order of its entries, so b[0] is folder B inside A and x.pdf lies
    // beside it.
    const auto b = peer.seed(a[0], {{{"name", "B"}, {"folder", true}}, {{"name", "x.pdf"}}});
    const auto found = runTask(repo->getDirectoryByPath({"A", "B"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, b[0]);
    // The repository puts its library name in front: components A, B are sent as "Lib/A/B". In the
    // global library the name is already the first component, and Lib, A goes out as "/Lib/A".
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"], "Lib/A/B");
    EXPECT_FALSE(runTask(repo->getDirectoryByPath({"A", "missing"})));
    EXPECT_TRUE(runTask(global->getDirectoryByPath({"Lib", "A"})));
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"], "/Lib/A");

    const auto file = runTask(repo->checkIfFileWithNameExists(a[0], "x.pdf"));
    ASSERT_TRUE(file);
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"],
              "/Lib/A/x.pdf");
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(a[0], "x.pdf")), QString("x_1.pdf"));
    // A taken name holding "%1" keeps it in its free name.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        peer.seed(a[0], {{{"name", c.name.toStdString()}}});
        EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(a[0], c.name)), c.first)
            << c.name.toStdString();
    }
    // An unknown id is an empty result, not an exception, so callers have to check before they use
    // the file.
    EXPECT_FALSE(runTask(repo->getFileById("nothing")));
}

// A connection stored without its sign-in configuration reaches the service's default host,
// as its sign-in does: its listing, and the links its shares name and list.
TEST_F(DorvikRepositoryTest, AConnectionWithoutStoredConfigurationUsesTheDefaultHost) {
    const auto a = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}}});
    const auto f = peer.seed(a[0], {{{"name", "p.docx"}, {"content", "x"}}});
    // The settings are one instance for the whole process. The override must be gone before the
    // test ends, or later tests would use this peer as their default host.
    ServiceSettings::instance().setOverride(QString::fromLatin1(AuthSetting::dorvikDefaultHost),
                                            peer.host());
    // Only the id and the key are filled in, so nothing in the connection itself names a host.
    TenantInfo connection;
    connection.tenantId = QStringLiteral("dorvik127.0.0.1");
    connection.key = QStringLiteral("dorvik");
    RepositoryServices services;
    // Hands out the fixture's client whatever connection id is asked for, so the calls are
    // authorised while the host still has to come from the setting.
    services.connectionClient = [this](const QString&) { return authorised.get(); };
    services.clock = &clock;
    DorvikRepository repo(repository()->info(), connection, services);
    std::optional<FileManagerDirectory> root;
    QString link;
    std::vector<ShareableLink> links;
    // Exceptions are caught and recorded with ADD_FAILURE, which does not leave the function, so
    // the override is cleared on failure too. The ASSERT checks return early and for that reason
    // come after the clearing.
    try {
        root = runTask(repo.getRoot());
        link = runTask(repo.createCustomSharableLink(
            f[0], std::nullopt, std::nullopt, AccessibilityOption::specificPeople, RoleOption::read,
            {QStringLiteral("b@x.test")}, false));
        links = runTask(repo.getAllShareableLinks(f[0], false));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ServiceSettings::instance().clearOverrides();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->directories.size(), 1u);
    EXPECT_EQ(root->directories[0].name, "A");
    // The link's parameters stand behind the '#', where QUrl counts them as part of the fragment
    // and not as the query. The text after the fragment's first '?' is parsed as a query of its
    // own.
    const QUrlQuery query(QUrl(link).fragment().section('?', 1));
    EXPECT_EQ(query.queryItemValue("hostKey", QUrl::FullyDecoded), peer.host());
    ASSERT_EQ(links.size(), 1u);
    // The listed address is compared as plain text, so the host is percent-encoded here in the way
    // the link must carry it.
    EXPECT_TRUE(links[0].url.contains(QStringLiteral("hostKey=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(peer.host()))))
        << links[0].url.toStdString();
}

TEST_F(DorvikRepositoryTest, RootListingFilterAndEndedShare) {
    peer.seed(kDorvikLib, {{{"name", "xxAbcxx.pdf"}},
                           {{"name", "report.pdf"}},
                           {{"name", "abc folder"}, {"folder", true}}});
    auto repo = repository();
    // The filter matches anywhere in the name and ignores case: "Abc" finds "xxAbcxx.pdf" and "abc
    // folder" but not "report.pdf", which leaves one file and one folder.
    const FileManagerDirectory root = runTask(repo->getRoot(QStringLiteral("Abc")));
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(root.id, kDorvikLib);
    EXPECT_TRUE(root.canWrite);
    ASSERT_EQ(root.files.size(), 1u);
    EXPECT_EQ(root.files[0].name, "xxAbcxx.pdf");
    EXPECT_EQ(root.directories.size(), 1u);

    auto global = repository(QStringLiteral("dorvik127.0.0.1_ALL_"));
    const FileManagerDirectory all = runTask(global->getRoot());
    // The global root has no id of its own, so a null guid is sent and the libraries come back as
    // folders. Nothing can be written at that level, and its size stays 0.
    EXPECT_TRUE(peer.requests("/api/DMS/ListDirectory").back()["body"]["guid"].is_null());
    EXPECT_FALSE(all.canWrite);
    EXPECT_EQ(all.size, 0);
    ASSERT_EQ(all.directories.size(), 1u);
    EXPECT_EQ(all.directories[0].name, "Lib");

    peer.setSwitches({{"forbidden", {kDorvikLib.toStdString()}}});
    // A try block instead of EXPECT_THROW, because the status has to be checked as well: callers
    // tell an ended share from other failures by the 403. FAIL() leaves the test if nothing is
    // raised.
    try {
        runTask(repo->getDirectory(folder(kDorvikLib)));
        FAIL() << "an ended share lists";
    } catch (const ActionException& e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
    // Both broken answers must raise, so that a caller cannot mistake them for an empty library.
    peer.setSwitches({{"notObject", {"/api/DMS/ListDirectory"}}});
    EXPECT_THROW(runTask(repo->getRoot()), DorvikAnswerError);
    peer.setSwitches({{"dropList", {"/api/DMS/ListDirectory"}}});
    EXPECT_THROW(runTask(repo->getRoot()), DorvikAnswerError);
}

TEST_F(DorvikRepositoryTest, PagingEndsOnShortPagesAndOnServicesThatIgnoreTheOffset) {
    const auto ids = peer.seedMany(kDorvikLib, 450, 30);
    struct Case {
        const char* name;
        json switches;
        std::size_t expected;
        std::size_t maxRequests;
    };
    // 450 entries in pages of 200 arrive as 200, 200 and 50, and the short third page ends the
    // listing after 3 requests. With maxPage 100 the first answer is already below the limit of
    // 200, so the listing ends there with 100 entries and 1 request.
    const std::vector<Case> cases = {
        {"pages of 200", json::object(), 450, 3},
        // Every page starts at the first entry: the second page adds nothing and ends it.
        {"offset ignored", {{"ignoreSkip", true}}, 200, 2},
        {"page cut short by the service", {{"maxPage", 100}}, 100, 1},
    };
    for (const auto& c : cases) {
        peer.setSwitches(c.switches);
        auto repo = repository();
        // The peer's request list keeps growing over the cases. The count taken here lets each
        // case look at its own requests, with sent[before] as its first.
        const std::size_t before = peer.requests("/api/DMS/ListDirectory").size();
        FileManagerDirectory f = runTask(repo->getDirectory(folder(kDorvikLib)));
        // Bounds the loop, so a next link that never disappears fails the checks below instead of
        // hanging the test.
        int guard = 0;
        while (f.repositoryNextLink && ++guard < 10) f = runTask(repo->loadMore(f));
        EXPECT_EQ(std::size_t(f.totalElemts()), c.expected) << c.name;
        // The total alone would not show an entry listed twice. Comparing the number of distinct
        // ids with the same expected value does.
        QSet<QString> unique;
        for (const auto& d : f.directories) unique.insert(d.id);
        for (const auto& file : f.files) unique.insert(file.id);
        EXPECT_EQ(std::size_t(unique.size()), c.expected) << c.name;
        const auto sent = peer.requests("/api/DMS/ListDirectory");
        EXPECT_LE(sent.size() - before, c.maxRequests) << c.name;
        EXPECT_EQ(sent[before]["body"]["limit"], 200) << c.name;
        EXPECT_TRUE(sent[before]["body"]["sortColumn"].is_null()) << c.name;
        EXPECT_EQ(sent[before]["body"]["ascending"], false) << c.name;
    }

    // Another tab's smaller first page does not stop this folder's paging.
    peer.setSwitches(json::object());
    auto repo = repository();
    FileManagerDirectory big = runTask(repo->getDirectory(folder(kDorvikLib)));
    // A limit of 500 fetches all 450 entries in one page shorter than its limit, which ends that
    // listing. The first listing must still continue at its own offset: skip 200, and 200 + 200 =
    // 400 entries afterwards.
    runTask(repo->getDirectory(folder(kDorvikLib), 500));
    big = runTask(repo->loadMore(big));
    EXPECT_EQ(big.totalElemts(), 400);
    EXPECT_EQ(peer.requests("/api/DMS/ListDirectory").back()["body"]["skip"], 200);
}

// A listing read again from its start, or beside another listing of the same folder (another
// tab's, in another order or filtered), lists every entry once: the ids kept between the pages of
// one listing are never taken for another's.
TEST_F(DorvikRepositoryTest, ListingsReadAgainOrSideBySideListEveryEntryOnce) {
    const SortDescription byName{QStringLiteral("name"), true};
    const SortDescription byNameDown{QStringLiteral("name"), false};
    struct Case {
        const char* name;
        int pageSize;
        // Runs after the first page of the listing under test and on the same repository, because
        // that is where the state kept between pages could get mixed up.
        std::function<void(DorvikRepository&, const QString& folderId)> meanwhile;
        // The listing is read again from its start after `meanwhile`.
        bool readAgain;
        const char* listedName;
    };
    const std::vector<Case> cases = {
        {"another tab in the other order", 200,
         [&](DorvikRepository& repo, const QString& id) {
             // Same folder, same page size and no filter: the sort direction is all that tells the
             // two listings apart.
             runTask(repo.getDirectory(folder(id), std::nullopt, std::nullopt, byNameDown));
         },
         false, "item-000449"},
        {"another tab filtered", 50,
         [&](DorvikRepository& repo, const QString& id) {
             // Same folder, order and page size, with the filter as the one difference.
             runTask(repo.getDirectory(folder(id), 50, QStringLiteral("-0001"), byName));
         },
         false, "item-000449"},
        {"another tab listed it to its end", 50,
         [&](DorvikRepository& repo, const QString& id) {
             // This listing has the same folder, size and order as the one under test and is read
             // to its last page. Finishing it must not take away what the first listing still
             // needs.
             FileManagerDirectory other = runTask(repo.getDirectory(folder(id), 50, {}, byName));
             while (other.repositoryNextLink) other = runTask(repo.loadMore(other, byName));
         },
         false, "item-000449"},
        {"read again after a rename", 200,
         [&](DorvikRepository& repo, const QString& id) {
             // The rename moves the first file to the end of the name order. Its id was on the
             // first page read before, so ids kept from that reading would make the new reading
             // drop it from the last page and end with 449 entries.
             const FileManagerDirectory shown =
                 runTask(repo.getDirectory(folder(id), std::nullopt, std::nullopt, byName));
             runTask(repo.renameItem(false, shown.files[0].id, QStringLiteral("zz-last.txt")));
         },
         true, "zz-last.txt"},
    };
    // Numbers the folders F1, F2 and so on, so each case works on its own folder and the rename in
    // the last one cannot disturb another.
    int made = 0;
    for (const auto& c : cases) {
        const QString id =
            peer.seed(kDorvikLib, {{{"name", "F" + std::to_string(++made)}, {"folder", true}}})[0];
        peer.seedMany(id, 450, 30);
        auto repo = repository();
        FileManagerDirectory listed =
            runTask(repo->getDirectory(folder(id), c.pageSize, std::nullopt, byName));
        // Without a next page, meanwhile would not run between two pages and the case would prove
        // nothing.
        ASSERT_TRUE(listed.repositoryNextLink) << c.name;
        c.meanwhile(*repo, id);
        if (c.readAgain)
            listed = runTask(repo->getDirectory(folder(id), c.pageSize, std::nullopt, byName));
        // The limit leaves room for the smallest page size used: 450 entries at 50 a page need the
        // first page and 8 more.
        int guard = 0;
        while (listed.repositoryNextLink && ++guard < 20)
            listed = runTask(repo->loadMore(listed, byName));
        QSet<QString> unique;
        QStringList names;
        for (const auto& d : listed.directories) unique.insert(d.id);
        for (const auto& f : listed.files) {
            unique.insert(f.id);
            names << f.name;
        }
        // The total and the distinct count are both needed: one entry listed twice and another one
        // missed would still add up to 450.
        EXPECT_EQ(listed.totalElemts(), 450) << c.name;
        EXPECT_EQ(unique.size(), 450) << c.name;
        EXPECT_EQ(names.back().toStdString(), c.listedName) << c.name;
    }
}

// A filtered listing stays filtered over its later pages: every entry matches, none is missed.
TEST_F(DorvikRepositoryTest, AFilteredListingIsFilteredOnEveryPage) {
    const QString id = peer.seed(kDorvikLib, {{{"name", "Filtered"}, {"folder", true}}})[0];
    peer.seedMany(id, 450, 30);
    auto repo = repository();
    const SortDescription byName{QStringLiteral("name"), true};
    // "item-000100" … "item-000199" match.
    FileManagerDirectory listed =
        runTask(repo->getDirectory(folder(id), 40, QStringLiteral("-0001"), byName));
    // 100 matches at 40 a page come as 40, 40 and 20. There are two later pages on which the
    // filter must still be applied, although loadMore is given only the listing and the order.
    ASSERT_TRUE(listed.repositoryNextLink);
    int guard = 0;
    while (listed.repositoryNextLink && ++guard < 20)
        listed = runTask(repo->loadMore(listed, byName));
    QStringList names;
    for (const auto& f : listed.files) names << f.name;
    // The count finds missing matches, and the loop below finds entries that do not belong.
    EXPECT_EQ(names.size(), 100);
    for (const QString& name : names)
        EXPECT_TRUE(name.contains(QLatin1String("-0001"))) << name.toStdString();
}

// The peer keeps whole listings between pages: a listing after any change shows it, in order.
TEST_F(DorvikRepositoryTest, AListingShowsEveryChangeMadeSinceTheLastOne) {
    // The cases form one chain: each expected list builds on the changes of the cases before it,
    // so they cannot be reordered, left out or run alone.
    const auto top = peer.seed(
        kDorvikLib, {{{"name", "X"}, {"folder", true}}, {{"name", "Y"}, {"folder", true}}});
    const QString x = top[0], y = top[1];
    const auto files = peer.seed(x, {{{"name", "a.txt"}, {"content", "1"}},
                                     {{"name", "b.txt"}, {"content", "22"}},
                                     {{"name", "c.txt"}, {"content", "333"}}});
    const QString a = files[0], c3 = files[2];
    // Filled by the "file uploaded" case and read by "recycled" and "restored". Those lambdas
    // capture it by reference, so they see the id although it is still empty when the table is
    // built.
    QString e;
    auto repo = repository();
    // The lengths decide the order in the size case. By then the files hold 20 bytes (b.txt), 11
    // (e.txt), 3 (c.txt) and 1 (z.txt, formerly a.txt), which is the expected order from large to
    // small, after the folder.
    const QString small = writeLocal("e.txt", "eleven byte");
    const QString large = writeLocal("b.txt", QByteArray(20, 'b'));
    const SortDescription byName{QStringLiteral("name"), true};
    const SortDescription bySizeDown{QStringLiteral("size"), false};
    // The last argument skips the question about an existing file, so uploading "b.txt" again adds
    // a revision to it. A failed upload returns an empty id, and the listing check then shows the
    // missing file.
    const auto upload = [&](const QString& name, const QString& local) {
        DorvikReports reports;
        const auto file =
            runTask(repo->uploadLocalFile(name, local, folder(x), {}, reports.upload(), nullptr, {},
                                          nullptr, std::nullopt, true));
        return file ? file->id : QString();
    };
    struct Case {
        const char* name;
        SortDescription sort;
        std::function<void()> change;
        QStringList listed;
    };
    const std::vector<Case> cases = {
        {"folder made",
         byName,
         [&] { runTask(repo->createDirectory("D", folder(x))); },
         {"D", "a.txt", "b.txt", "c.txt"}},
        {"file uploaded",
         byName,
         [&] { e = upload("e.txt", small); },
         {"D", "a.txt", "b.txt", "c.txt", "e.txt"}},
        {"renamed",
         byName,
         [&] { runTask(repo->renameItem(false, a, "z.txt")); },
         {"D", "b.txt", "c.txt", "e.txt", "z.txt"}},
        {"new revision",
         bySizeDown,
         [&] { upload("b.txt", large); },
         {"D", "b.txt", "e.txt", "c.txt", "z.txt"}},
        {"moved away",
         byName,
         [&] { runTask(repo->moveFile(c3, y)); },
         {"D", "b.txt", "e.txt", "z.txt"}},
        {"recycled", byName, [&] { runTask(repo->deleteItem(e, false)); }, {"D", "b.txt", "z.txt"}},
        {"restored",
         byName,
         [&] { runTask(repo->restoreObject(e)); },
         {"D", "b.txt", "e.txt", "z.txt"}},
        {"seeded",
         byName,
         [&] {
             // This entry is added at the peer and not through the repository, so the listing has
             // to pick up changes the repository knows nothing about.
             peer.seed(x, {{{"name", "f.txt"}}});
         },
         {"D", "b.txt", "e.txt", "f.txt", "z.txt"}},
    };
    // Folders are put before files, as the repository returns them in separate lists. The order
    // within each list is left as it came, since that order is under test.
    const auto names = [&](const SortDescription& sort) {
        const FileManagerDirectory listed =
            runTask(repo->getDirectory(folder(x), std::nullopt, std::nullopt, sort));
        QStringList out;
        for (const auto& d : listed.directories) out << d.name;
        for (const auto& f : listed.files) out << f.name;
        return out;
    };
    for (const auto& c : cases) {
        // The result is dropped on purpose. This call makes sure a listing in this order was
        // already served before the change; without it the second call could not come back stale.
        names(c.sort);
        c.change();
        EXPECT_EQ(names(c.sort).join(u',').toStdString(), c.listed.join(u',').toStdString())
            << c.name;
    }
}

TEST_F(DorvikRepositoryTest, UploadsGoAsNewFilesOrRevisions) {
    const auto a = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}}});
    const auto existing = peer.seed(a[0], {{{"name", "same.txt"}, {"content", "old"}}});
    auto repo = repository();
    const QString local = writeLocal("local.txt", "new content");
    // skipExists suppresses the question and answer is what the question gets. A path of nullptr
    // means that no upload request may be sent at all.
    struct Case {
        const char* name;
        QString uploadName;
        bool skipExists;
        std::optional<FileExistsOption> answer;
        const char* path;
        bool uploaded;
    };
    // The choice between the two services: a free name goes to UploadNewV2, an existing one to
    // EditFileV2 if the question is skipped or answered with overwrite. Keeping a copy uses
    // UploadNewV2 again under a free name, and cancelling sends nothing.
    const std::vector<Case> cases = {
        {"new file", "a/b\\c.pdf", false, std::nullopt, "/api/DMS/UploadNewV2/", true},
        {"revision without a question", "same.txt", true, std::nullopt, "/api/DMS/EditFileV2/",
         true},
        {"replace answered", "same.txt", false, FileExistsOption::overwrite, "/api/DMS/EditFileV2/",
         true},
        {"kept as copy", "same.txt", false, FileExistsOption::keepAsCopy, "/api/DMS/UploadNewV2/",
         true},
        {"question cancelled", "same.txt", false, FileExistsOption::cancel, nullptr, false},
    };
    for (const auto& c : cases) {
        fileExistsAnswer = c.answer;
        // The log spans the whole test, so only entries from this position on belong to the
        // current case.
        const std::size_t before = peer.log().size();
        DorvikReports reports;
        const auto file =
            runTask(repo->uploadLocalFile(c.uploadName, local, folder(a[0]), {}, reports.upload(),
                                          nullptr, {}, nullptr, std::nullopt, c.skipExists));
        EXPECT_EQ(file.has_value(), c.uploaded) << c.name;
        // Stays null unless the case sent an upload, which is how the cancelled case is told from
        // the others.
        json upload;
        const json log = peer.log();
        for (std::size_t i = before; i < log.size(); ++i)
            if (log[i].contains("upload")) upload = log[i];
        if (!c.path) {
            EXPECT_TRUE(upload.is_null()) << c.name;
            continue;
        }
        ASSERT_FALSE(upload.is_null()) << c.name;
        EXPECT_TRUE(text(upload["path"]).startsWith(c.path)) << c.name;
        // "new content" is 11 bytes long.
        EXPECT_EQ(upload["upload"]["size"], 11) << c.name;
        EXPECT_TRUE(reports.lastDone() && !reports.lastError()) << c.name;
    }
    // The seeded content plus the two cases that went to EditFileV2. The copy became a file of its
    // own, and the cancelled upload added nothing.
    EXPECT_EQ(peer.object(existing[0])["revisions"].size(), 3u);
    // The history lists each upload as a version with its own bytes, the seeded one first.
    const auto versions = runTask(repo->loadHistory(existing[0]));
    ASSERT_EQ(versions.size(), 3u);
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const QString target = dir.filePath(QStringLiteral("same-v%1.txt").arg(i));
        DorvikReports got;
        runTask(repo->downloadRevision(versions[i], target, got.download(), nullptr));
        EXPECT_EQ(test::readFile(target), i == 0 ? "old" : "new content") << i;
    }
    // '/' becomes '-' in the name, '\' only in the part's file name.
    const auto names = runTask(repo->getDirectory(folder(a[0])));
    QStringList listed;
    for (const auto& f : names.files) listed << f.name;
    EXPECT_TRUE(listed.contains("a-b-c.pdf")) << listed.join(",").toStdString();
    // The copy kept beside "same.txt" received the first free name.
    EXPECT_TRUE(listed.contains("same_1.txt"));

    // The service refuses: a done report with the error, nothing raised.
    peer.setSwitches({{"status", {{"/api/DMS/UploadNewV2/" + a[0].toStdString(), 500}}}});
    DorvikReports refused;
    EXPECT_FALSE(
        runTask(repo->uploadLocalFile("other.txt", local, folder(a[0]), {}, refused.upload(),
                                      nullptr, {}, nullptr, std::nullopt, true)));
    EXPECT_TRUE(refused.lastDone() && refused.lastError());
}

TEST_F(DorvikRepositoryTest, UploadCancelRefreshAndBusyService) {
    auto repo = repository();
    const QString local = writeLocal("big.bin", QByteArray(3 * 1024 * 1024, 'z'));

    // A cancelled upload stops and says so.
    auto token = std::make_shared<CorvantaCancelToken>();
    // Cancelled before the upload starts, so the outcome does not depend on how fast the transfer
    // runs.
    token->cancel();
    DorvikReports cancelled;
    EXPECT_FALSE(
        runTask(repo->uploadLocalFile("big.bin", local, std::nullopt, {}, cancelled.upload(), token,
                                      {}, nullptr, std::nullopt, true)));
    ASSERT_TRUE(cancelled.lastError());
    EXPECT_TRUE(cancelled.lastError()->isCanceled());

    // An expired token: one refresh, and the whole file goes again.
    peer.expireToken(QStringLiteral("token-1"));
    DorvikReports replay;
    // No folder is given, so the file goes to the library's root. The root listing further down
    // finds exactly one file, which also shows that the cancelled upload left none behind.
    const auto file =
        runTask(repo->uploadLocalFile("big.bin", local, std::nullopt, {}, replay.upload(), nullptr,
                                      {}, nullptr, std::nullopt, true));
    ASSERT_TRUE(file);
    EXPECT_EQ(refreshes, 1);
    // The full 3 MiB must arrive. A repeat that continued from where the refused request had read
    // the file would store less.
    EXPECT_EQ(file->size, 3 * 1024 * 1024);

    // 429 with Retry-After: waited out on the clock, then answered.
    peer.setSwitches({{"throttle", {{"count", 2}, {"retryAfter", 3}}}});
    // Driving the clock is what ends the waits; with a plain runTask nothing would move the fake
    // clock on. The request count below can be absolute because this test has made no other
    // listing.
    const FileManagerDirectory root = runTaskDriving(clock, repo->getRoot());
    EXPECT_EQ(root.files.size(), 1u);
    // Two refusals, then the answer.
    EXPECT_EQ(peer.requests("/api/DMS/ListDirectory").size(), 3u);
}

TEST_F(DorvikRepositoryTest, SmartUploadKeepsTheFileWhenMetadataFails) {
    auto repo = repository();
    const QString local = writeLocal("scan.pdf", "pdf");
    AutoUploadRequest request;
    request.filename = QStringLiteral("scan.pdf");
    request.localPath = local;
    // Setting a document type is what leads to the failing metadata call; an empty result object
    // is enough for that.
    request.documentType = std::make_shared<BackEndDocumentTypeResult>();
    DorvikReports reports;
    request.onProgress = reports.upload();
    const auto file = runTask(repo->autoUploadLocalFile(request));
    ASSERT_TRUE(file);
    // Shows that the backend really was asked, so the surviving file is not the result of a
    // skipped step.
    EXPECT_EQ(metadata.typed, 1);
    // Guards the index below: size() - 2 is unsigned and would wrap round to a huge number with
    // fewer than two reports.
    ASSERT_GE(reports.all.size(), 2u);
    // The metadata error, then the clean done report.
    EXPECT_TRUE(std::get<2>(reports.all[reports.all.size() - 2]));
    EXPECT_TRUE(reports.lastDone() && !reports.lastError());
    // Without a target folder the upload goes to the library itself, whose id ends the path.
    EXPECT_TRUE(text(peer.requests("/api/DMS/UploadNewV2/" + kDorvikLib.toStdString())[0]["path"])
                    .endsWith(kDorvikLib));
}

TEST_F(DorvikRepositoryTest, DownloadsWriteWholeFilesOnly) {
    QByteArray content(300000, 'q');
    // One byte differs from the rest, so content shifted near its start does not compare equal by
    // accident.
    content[5] = 'x';
    const auto ids =
        peer.seed(kDorvikLib, {{{"name", "d.bin"}, {"content", content.toStdString()}}});
    auto repo = repository();
    FileManagerFile file = *runTask(repo->getFileById(ids[0]));
    const QString target = dir.filePath("d.bin");
    DorvikReports reports;
    EXPECT_EQ(runTask(repo->downloadFile(file, target, reports.download(), nullptr)), target);
    EXPECT_EQ(test::readFile(target), content);
    for (const auto& r : reports.all) EXPECT_GE(std::get<0>(r), 0);
    EXPECT_TRUE(reports.lastDone() && !reports.lastError());

    // A version's id is unknown to the lookup: 0 until done, never negative.
    const auto history = runTask(repo->loadHistory(ids[0]));
    ASSERT_EQ(history.size(), 1u);
    DorvikReports versions;
    const QString versionTarget = dir.filePath("v1.bin");
    runTask(repo->downloadRevision(history[0], versionTarget, versions.download(), nullptr));
    // Reports sent before the end must show exactly 0, since the total size is not known for a
    // version. The final report is left out of this check.
    for (const auto& r : versions.all) {
        if (!std::get<1>(r)) {
            EXPECT_EQ(std::get<0>(r), 0);
        }
    }
    EXPECT_EQ(test::readFile(versionTarget), content);

    // A refused download leaves nothing behind.
    peer.setSwitches({{"status", {{"/api/DMS/DownloadRevision", 500}}}});
    DorvikReports refused;
    const QString missing = dir.filePath("refused.bin");
    // The refusal arrives as a done report with an error and not as an exception, so callers have
    // to look at the report.
    runTask(repo->downloadFile(file, missing, refused.download(), nullptr));
    EXPECT_TRUE(refused.lastDone() && refused.lastError());
    EXPECT_FALSE(QFile::exists(missing));

    // Streamed pieces add up to the file.
    peer.setSwitches(json::object());
    qint64 total = 0;
    bool done = false;
    // Adds up the stated length of the pieces without looking at their bytes. done is overwritten
    // by each piece and so ends with the flag of the last callback.
    runTask(repo->downloadFileStream(file,
                                     [&](double, bool d, qint64, qint64 length, const QByteArray&) {
                                         total += length;
                                         done = d;
                                     }));
    EXPECT_EQ(total, content.size());
    EXPECT_TRUE(done);
}

TEST_F(DorvikRepositoryTest, SharesEncodeEveryValueOfTheirAddresses) {
    // The blank, '&' and '#' each have a meaning in an address. Left unencoded, '&' would end the
    // value after "R" and '#' would be taken for a fragment mark.
    const auto a = peer.seed(kDorvikLib, {{{"name", "R&D #1"}, {"folder", true}}});
    const auto f = peer.seed(a[0], {{{"name", "p.docx"}, {"content", "x"}}});
    auto repo = repository();

    struct Case {
        const char* name;
        AccessibilityOption audience;
        RoleOption role;
        bool canEdit;
        int shareLevel;
        const char* path;
    };
    // For named people the role sets two fields: write sends canEdit true and level 2, read sends
    // false and level 0. A link for anyone goes to another service path and sends canEdit false
    // even for the write role; the -1 marks that no level is checked there.
    const std::vector<Case> cases = {
        {"people, write", AccessibilityOption::specificPeople, RoleOption::write, true, 2,
         "/api/DMS/DMSShare/CreateUserShare"},
        {"people, read", AccessibilityOption::specificPeople, RoleOption::read, false, 0,
         "/api/DMS/DMSShare/CreateUserShare"},
        {"anyone, write", AccessibilityOption::anyoneWithTheLink, RoleOption::write, false, -1,
         "/api/DMS/DMSShare/CreateLinkShare"},
    };
    for (const auto& c : cases) {
        const QString link = runTask(repo->createCustomSharableLink(
            f[0], QStringLiteral("31.05.2024"), std::nullopt, c.audience, c.role,
            {QStringLiteral("b@x.test")}, false));
        const json body = peer.requests(c.path).back()["body"];
        EXPECT_EQ(body["canEdit"], c.canEdit) << c.name;
        EXPECT_EQ(body["validUntil"], linkExpiryUtc("31.05.2024")->toStdString()) << c.name;
        if (c.shareLevel >= 0) {
            EXPECT_EQ(body["shareLevel"], c.shareLevel) << c.name;
            const QUrlQuery query(QUrl(link).fragment().section('?', 1));
            EXPECT_EQ(query.queryItemValue("dirName", QUrl::FullyDecoded), "R&D #1") << c.name;
            // The sharing id is that of the folder holding the file, not of the file that was
            // shared.
            EXPECT_EQ(query.queryItemValue("sharingId", QUrl::FullyDecoded), a[0]) << c.name;
            EXPECT_EQ(query.queryItemValue("driveId", QUrl::FullyDecoded), kDorvikLib) << c.name;
        } else {
            EXPECT_TRUE(link.startsWith(peer.url("/api/DMS/anonymous/Download/").toString()))
                << c.name;
        }
    }
    const auto links = runTask(repo->getAllShareableLinks(f[0], false));
    // One share from each case above, in the order they were made, so links[0] is the first share
    // with a named person and links[2] the link for anyone.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].invitedEmails, QStringList{"b@x.test"});
    // A listed address carries the fixed name Uploads, unlike the address returned on creation,
    // which carried the folder's real name.
    EXPECT_TRUE(links[0].url.contains("dirName=Uploads"));
    // The shares belong to the file, so its folder lists none.
    const auto folderLinks = runTask(repo->getAllShareableLinks(a[0], true));
    EXPECT_TRUE(folderLinks.empty());
    runTask(repo->deleteSharingLink(links[2].id, f[0]));
    EXPECT_EQ(runTask(repo->getAllShareableLinks(f[0], false)).size(), 2u);

    peer.setSwitches(
        {{"permissions",
          {{"userPermissions", {{{"user", "u1"}, {"level", 2}}, {{"user", "u2"}, {"level", 1}}}},
           {"groupPermissions", {{{"groupGuid", "g1"}, {"level", 0}}}}}}});
    const auto permissions = runTask(repo->listPermissions(f[0]));
    ASSERT_TRUE(permissions);
    // Users and groups are joined into one list, users first: two users and a group make 3, with
    // the group at index 2. Levels come out as text, so level 2 is the role "2".
    ASSERT_EQ(permissions->size(), 3u);
    EXPECT_EQ((*permissions)[2].id, "g1");
    EXPECT_EQ((*permissions)[0].roles, QStringList{"2"});
    // An item the service does not know is an error, not an item shared with nobody.
    EXPECT_THROW(runTask(repo->listPermissions("missing")), HttpStatusError);
}

TEST_F(DorvikRepositoryTest, RecycleBinRestoresOrReportsTheServiceStatus) {
    const auto ids = peer.seed(kDorvikLib, {{{"name", "gone.txt"}, {"content", "1"}},
                                            {{"name", "clash.txt"}, {"content", "2"}}});
    auto repo = repository();
    runTask(repo->deleteItem(ids[0], false));
    runTask(repo->deleteItem(ids[1], false));
    // A new file takes the name after the old one was recycled. That is what makes restoring
    // ids[1] a conflict in the second case.
    peer.seed(kDorvikLib, {{{"name", "clash.txt"}, {"content", "3"}}});
    const FileManagerDirectory bin = runTask(repo->getRecycleBin(kDorvikLib));
    ASSERT_EQ(bin.files.size(), 2u);
    EXPECT_TRUE(bin.files[0].recycledBy);
    EXPECT_TRUE(bin.files[0].recyclingDate);
    EXPECT_EQ(peer.requests("/api/DMS/ListRecycled").back()["body"]["GUID"],
              kDorvikLib.toStdString());

    struct Case {
        const char* name;
        QString id;
        json switches;
        int status;
    };
    // restoreObject returns the service's status and does not raise on a refusal. The 409 leaves
    // ids[1] in the bin, so the third case can try the same item again.
    const std::vector<Case> cases = {
        {"restored", ids[0], json::object(), 200},
        {"name taken", ids[1], json::object(), 409},
        {"service failure", ids[1], {{"restoreStatus", 500}}, 500},
    };
    for (const auto& c : cases) {
        peer.setSwitches(c.switches);
        EXPECT_EQ(runTask(repo->restoreObject(c.id)), c.status) << c.name;
    }
    // Checks the peer's own state: the restored file has left the bin, and the refused one is
    // still in it after both attempts.
    EXPECT_FALSE(peer.object(ids[0])["recycledNow"].get<bool>());
    EXPECT_TRUE(peer.object(ids[1])["recycledNow"].get<bool>());
}

// Folder and item changes, and the lookups the paste engine and the folder picker rely on.
TEST_F(DorvikRepositoryTest, ItemChangesAndFolderLookupsSendWhatTheServiceExpects) {
    const auto top = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}},
                                            {{"name", "B"}, {"folder", true}},
                                            {{"name", "note.txt"}, {"content", "n"}}});
    const QString a = top[0], b = top[1], note = top[2];
    const auto inA = peer.seed(a, {{{"name", "Sub"}, {"folder", true}}});
    auto repo = repository();

    FileManagerDirectory parent = folder(a);
    const FileManagerDirectory made = runTask(repo->createDirectory("New #1", parent));
    EXPECT_EQ(made.name, "New #1");
    EXPECT_EQ(made.parentId, a);
    json sent = peer.requests("/api/DMS/CreateDir").back()["body"];
    // The whole body is compared, so an extra or missing field fails the check as well as a wrong
    // value.
    EXPECT_EQ(sent, json({{"directoryName", "New #1"}, {"folderGuid", a.toStdString()}}));
    const FileManagerDirectory atRoot = runTask(repo->createDirectory("Top", std::nullopt));
    // With no parent given, the new folder belongs to the library, whose id stands in as parent.
    EXPECT_EQ(atRoot.parentId, kDorvikLib);
    // A name the folder already holds is the service's refusal, raised.
    EXPECT_THROW(runTask(repo->createDirectory("Sub", parent)), std::exception);

    const auto found = runTask(repo->checkIfFolderWithNameExists(a, "New #1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, made.id);
    EXPECT_FALSE(runTask(repo->checkIfFolderWithNameExists(a, "none")));
    // A file of that name is no folder; without a parent the library is asked.
    EXPECT_FALSE(runTask(repo->checkIfFolderWithNameExists(std::nullopt, "note.txt")));
    EXPECT_EQ(runTask(repo->checkIfFolderWithNameExists(std::nullopt, "A"))->id, a);
    EXPECT_EQ(peer.requests("/api/DMS/CheckIfFolderExists").back()["body"]["guid"],
              kDorvikLib.toStdString());

    runTask(repo->renameItem(false, note, "renamed & new.txt"));
    EXPECT_EQ(peer.requests("/api/DMS/RenameObject").back()["body"],
              json({{"NewName", "renamed & new.txt"}, {"guid", note.toStdString()}}));
    EXPECT_EQ(peer.object(note)["name"], "renamed & new.txt");
    runTask(repo->renameItem(true, made.id, "Renamed"));
    EXPECT_EQ(peer.object(made.id)["name"], "Renamed");

    // The move request must repeat the file's name, which the caller does not pass. The repository
    // takes the current one, here the name from the rename above.
    const auto moved = runTask(repo->moveFile(note, b));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->parentId, b);
    EXPECT_EQ(moved->name, "renamed & new.txt");
    EXPECT_EQ(peer.requests("/api/DMS/MoveObject").back()["body"],
              json({{"guid", note.toStdString()},
                    {"newGuid", b.toStdString()},
                    {"addAsNewRevision", false},
                    {"newName", "renamed & new.txt"}}));
    // The count taken here must not change: a file that cannot be found fails before a move
    // request is sent.
    const std::size_t moves = peer.requests("/api/DMS/MoveObject").size();
    try {
        runTask(repo->moveFile("missing", b));
        ADD_FAILURE() << "a missing file moved";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("could not be laoded"));
    }
    EXPECT_EQ(peer.requests("/api/DMS/MoveObject").size(), moves);
    const auto movedFolder = runTask(repo->moveDirectory(a, "A moved", b));
    ASSERT_TRUE(movedFolder);
    EXPECT_EQ(movedFolder->parentId, b);
    EXPECT_EQ(movedFolder->name, "A moved");
    // Moving and renaming happen in one call, and the contents go along: the subfolder's path now
    // runs through B and the new name.
    EXPECT_EQ(peer.object(inA[0])["path"], "\\Lib\\B\\A moved\\Sub");

    // The folder picker: the root's folders, a folder's by id, then by the paths it builds.
    QStringList names;
    for (const auto& f : runTask(repo->listFolderByPath(QString(), std::nullopt))) names << f.name;
    // A now lies in B, so the root is left with B and the "Top" made earlier. The library's files
    // do not appear in the picker.
    EXPECT_EQ(names, (QStringList{"B", "Top"}));
    const auto inB = runTask(repo->listFolderByPath(QString(), b));
    ASSERT_EQ(inB.size(), 1u);
    EXPECT_EQ(inB[0].name, "A moved");
    const auto byPath = runTask(repo->listFolderByPath("B", std::nullopt));
    ASSERT_EQ(byPath.size(), 1u);
    // The path is built from the folder names without the library name, and can be passed straight
    // back to go one level deeper.
    EXPECT_EQ(byPath[0].path, "B/A moved");
    const auto deeper = runTask(repo->listFolderByPath(*byPath[0].path, std::nullopt));
    // The two are Sub and the folder created as "New #1" and later renamed.
    ASSERT_EQ(deeper.size(), 2u);
    EXPECT_EQ(deeper[0].path, "B/A moved/Sub");
    // A path that leads nowhere raises instead of giving an empty list, so it cannot be confused
    // with a folder that has no subfolders.
    EXPECT_THROW(runTask(repo->listFolderByPath("B/none", std::nullopt)), DorvikAnswerError);
}

// Copies, opening and whole-file reads.
TEST_F(DorvikRepositoryTest, CopiesOpensAndReadsWholeFiles) {
    // The second library lives on the same peer, and both repositories share the fixture's client,
    // so a copy runs between two repositories of one service.
    peer.addLibrary(QStringLiteral("lib-2"), QStringLiteral("Other"));
    const QByteArray content(150000, 'c');
    const auto src =
        peer.seed(kDorvikLib, {{{"name", "doc.txt"}, {"content", content.toStdString()}}});
    const auto into = peer.seed(QStringLiteral("lib-2"), {{{"name", "In"}, {"folder", true}}});
    const auto existing = peer.seed(into[0], {{{"name", "doc.txt"}, {"content", "old"}}});
    auto repo = repository();
    auto other = repository(QStringLiteral("lib-2"));
    const FileManagerFile file = *runTask(repo->getFileById(src[0]));

    // Into a folder without the name: a new file; with it: a new revision of that file, unasked.
    const auto fresh = runTask(repo->copyFile(other.get(), file, QStringLiteral("lib-2"), ""));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->id, src[0]);
    EXPECT_EQ(fresh->size, content.size());
    // The target folder already holds "doc.txt". No answer is set in the fixture, so a question
    // would be cancelled and no file returned; getting one shows that nothing was asked.
    const auto revised = runTask(repo->copyFile(other.get(), file, into[0], ""));
    ASSERT_TRUE(revised);
    // The existing file keeps its id and gains the copied bytes as its second revision.
    EXPECT_EQ(revised->id, existing[0]);
    EXPECT_EQ(revised->size, content.size());
    EXPECT_EQ(peer.object(existing[0])["revisions"].size(), 2u);
    EXPECT_EQ(peer.requests("/api/DMS/EditFileV2/" + existing[0].toStdString()).size(), 1u);
    // A missing target repository raises and is not taken to mean the source repository.
    EXPECT_THROW(runTask(repo->copyFile(nullptr, file, into[0], "")), std::exception);

    DorvikReports bytesReports;
    const auto bytes = runTask(repo->downloadFileBytes(file, bytesReports.download(), nullptr));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, content);
    EXPECT_EQ(peer.requests("/api/DMS/DownloadRevision").back()["body"]["guid"],
              src[0].toStdString());
    peer.setSwitches({{"status", {{"/api/DMS/DownloadRevision", 500}}}});
    // Unlike downloadFile, which reports a refusal and returns, the call for the bytes raises,
    // even with no progress callback given.
    EXPECT_THROW(runTask(repo->downloadFileBytes(file, {}, nullptr)), std::exception);
    peer.setSwitches(json::object());

    // Opened from a private copy, which the watch of opened copies then holds.
    DorvikReports openReports;
    runTask(repo->openFile(file, openReports.download(), nullptr));
    EXPECT_TRUE(openReports.lastDone() && !openReports.lastError());
    ASSERT_EQ(opened.size(), 1);
    const QString copy = opened[0].toLocalFile();
    EXPECT_EQ(test::readFile(copy), content);
    // The watch is keyed by the file's id at the service and holds the local path, so the entry
    // must name the very copy that was opened.
    ASSERT_EQ(repo->fileWatch().entries().count(src[0]), 1u);
    EXPECT_EQ(repo->fileWatch().entries().at(src[0]).localPath, copy);
    // A file the service does not give is not opened.
    opened.clear();
    // Only the id is changed; name and size remain those of a real file, so the failure comes from
    // the service not knowing the id.
    FileManagerFile gone = file;
    gone.id = QStringLiteral("missing");
    DorvikReports missing;
    runTask(repo->openFile(gone, missing.download(), nullptr));
    EXPECT_TRUE(missing.lastError());
    EXPECT_TRUE(opened.isEmpty());
}

// People, versions and previews.
TEST_F(DorvikRepositoryTest, PeopleVersionsAndPreviews) {
    const auto ids =
        peer.seed(kDorvikLib, {{{"name", "h.docx"}, {"content", "1"}, {"revisions", 12}},
                               {{"name", "p.pdf"}, {"content", "p"}}});
    auto repo = repository();
    auto global = repository(QStringLiteral("dorvik127.0.0.1_ALL_"));

    // Both addresses end in "x.test", so the search for "x" below finds two people and the search
    // for "ada" finds one.
    peer.setSwitches({{"users",
                       {{{"upn", "ada@x.test"}, {"displayName", "Ada Lovelace"}},
                        {{"upn", "bob@x.test"}, {"displayName", "Bob"}}}}});
    const auto users = runTask(repo->searchUsers("ada"));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].email, "ada@x.test");
    // The service's upn fills both the email and the id.
    EXPECT_EQ(users[0].id, "ada@x.test");
    EXPECT_EQ(users[0].displayName, "Ada Lovelace");
    EXPECT_EQ(peer.requests("/dorvik/SearchDorvikUser").back()["body"],
              json({{"searchText", "ada"}, {"driveId", kDorvikLib.toStdString()}}));
    // In the global library the document's own library is asked, from its path.
    FileManagerFile inGlobal;
    // The first component of the path is sent as the library to search in, here "lib-1".
    inGlobal.path = QStringLiteral("\\lib-1\\A\\x.pdf");
    EXPECT_EQ(runTask(global->searchUsers("x", inGlobal)).size(), 2u);
    EXPECT_EQ(peer.requests("/dorvik/SearchDorvikUser").back()["body"]["driveId"], "lib-1");
    // Without a document the search says why it cannot be made.
    EXPECT_THROW(runTask(global->searchUsers("x")), PeopleSearchNeedsDocumentError);

    // Versions in the answer's order, also past 9 where the keys sort otherwise as text.
    const auto history = runTask(repo->loadHistory(ids[0]));
    ASSERT_EQ(history.size(), 12u);
    for (std::size_t i = 0; i < history.size(); ++i) {
        // Versions are numbered from 1, so index 0 is version "1" and index 11 is version "12".
        EXPECT_EQ(history[i].version, QString::number(i + 1));
        EXPECT_EQ(history[i].fileId, ids[0]);
        EXPECT_EQ(history[i].updatedBy, "peer@dorvik.test");
    }
    // The peer's second revision holds the text "revision 2", 10 bytes. Size and download are both
    // taken from history[1], which ties the version to its own content.
    EXPECT_EQ(history[1].size, QByteArray("revision 2").size());
    DorvikReports version;
    const QString target = dir.filePath("v2.bin");
    runTask(repo->downloadRevision(history[1], target, version.download(), nullptr));
    EXPECT_EQ(test::readFile(target), "revision 2");

    const auto preview = runTask(repo->loadPreviewImage(ids[0]));
    ASSERT_TRUE(preview && preview->bytes);
    // These are the first four bytes of the PNG signature. The hex escape ends before the P, which
    // is not a hex digit.
    EXPECT_TRUE(preview->bytes->startsWith("\x89PNG"));
    EXPECT_EQ(peer.requests("/api/DMSPreview/LoadPreview").back()["body"],
              json({{"guid", ids[0].toStdString()}, {"page", 1}, {"rsolutionWith", 200}}));
    // An unknown item has no preview, which is an empty result and not an error.
    EXPECT_EQ(runTask(repo->loadPreviewImage("missing")), std::nullopt);

    const QString editor = peer.url("/api/DMS/OpenOnlyOffice/").toString();
    const auto view = runTask(repo->loadPreviewUri(ids[0]));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->startsWith(editor)) << view->toStdString();
    // Preview and browser use the same editor address and differ in the last parameter: false for
    // looking at the file, true for opening it to edit.
    EXPECT_TRUE(view->endsWith("?editView=false"));
    EXPECT_EQ(runTask(repo->loadPreviewUri("missing")), std::nullopt);
    runTask(repo->openFileInBrowser(*runTask(repo->getFileById(ids[0]))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().startsWith(editor));
    EXPECT_TRUE(opened[0].toString().endsWith("?editView=true"));
    // A file without a browser view asks nothing and opens nothing.
    const std::size_t sessions = peer.requests("/api/DMS/CreateOnlyOfficeSession").size();
    runTask(repo->openFileInBrowser(*runTask(repo->getFileById(ids[1]))));
    EXPECT_EQ(peer.requests("/api/DMS/CreateOnlyOfficeSession").size(), sessions);
    EXPECT_EQ(opened.size(), 1);
}

}  // namespace
