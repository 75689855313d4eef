// The individual-storage repository against its peer (tests/peers/dorvik): records, paths,
// paging, transfers, sharing, the recycle bin, a busy service and an expired token.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "features/file_manager/interfaces/upload_metadata_backend.h"
#include "features/file_manager/repositories/dorvik_repository.h"
#include "features/file_manager/repositories/file_exists_question.h"
#include "peers/dorvik/dorvik_peer.h"
#include "support/dorvik_library.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/cancel_token.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::runTaskDriving;
using nlohmann::json;

namespace {

// Doubles as the id of the library's root folder: tests seed under it, and getRoot has to return
// it as the root's id.
const QString kDorvikLib = QStringLiteral("lib-1");

// The id is a number here while the mapped user holds text, so 7 has to arrive as "7".
json dorvikUser() {
    return {{"givenname", "Ada"}, {"surname", "Lovelace"}, {"id", 7}, {"email", "ada@x.test"}};
}

// A complete record that folderOf accepts. Both dates show the same clock time, one with an offset
// and one without, and the null parentGUID stands for a folder without a parent.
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

// Calls the mapping functions directly, without the fixture or the peer, so a failure here points
// at the JSON conversion and not at transport.
TEST(DorvikMapping, RecordsMapAndBadRecordsFailClearly) {
    const FileManagerDirectory folder = dorvik::folderOf(dorvikFolderRecord());
    EXPECT_EQ(folder.name, "A");
    // A null parentGUID has to leave the optional unset, not filled with an empty id.
    EXPECT_FALSE(folder.parentId);
    // The offset plays no part: 10:15 UTC, held as a local time.
    EXPECT_EQ(folder.lastModified.toQDateTime().toUTC().time(), QTime(10, 15));
    EXPECT_FALSE(folder.lastModified.isUtc());
    // No permission level: no write right.
    EXPECT_FALSE(folder.canWrite);
    EXPECT_EQ(folder.createdBy->displayName, "Ada Lovelace");
    EXPECT_EQ(folder.createdBy->id, "7");

    // With the surname missing, the expected display name is empty: the given name "Ada" is not
    // used alone, and the record is not rejected either.
    json onlyGiven = dorvikUser();
    onlyGiven.erase("surname");
    EXPECT_EQ(dorvik::userOf(onlyGiven).displayName, "");

    struct Bad {
        const char* name;
        std::function<void(json&)> change;
    };
    // Each row breaks one field of an otherwise good record, so a throw can be traced to that
    // field. Numbers sent as text are refused rather than converted.
    const std::vector<Bad> bad = {
        {"size as text", [](json& r) { r["size"] = "12"; }},
        {"date missing", [](json& r) { r.erase("creationDate"); }},
        {"date not a date", [](json& r) { r["lastModifiedDate"] = "yesterday"; }},
        {"user not an object", [](json& r) { r["createdByUser"] = "ada"; }},
    };
    for (const auto& c : bad) {
        // A fresh copy for each row; otherwise the damage of an earlier row would make the later
        // ones throw for the wrong reason.
        json record = dorvikFolderRecord();
        c.change(record);
        EXPECT_THROW(dorvik::folderOf(record), DorvikAnswerError) << c.name;
    }
    // An array in place of an object, and an object holding just this one key, both have to raise.
    // Read leniently, they would look like an empty folder.
    EXPECT_THROW(dorvik::listingOf(json::array()), DorvikAnswerError);
    EXPECT_THROW(dorvik::listingOf(json{{"direcories", json::array()}}), DorvikAnswerError);

    // Day.month.year becomes midnight with a Z suffix, so 31.05.2024 turns into
    // 2024-05-31T00:00:00.000Z. A date already in ISO order is not accepted and gives an empty
    // optional.
    EXPECT_EQ(dorvik::expiryText("31.05.2024"), QString("2024-05-31T00:00:00.000Z"));
    EXPECT_FALSE(dorvik::expiryText("2024-05-31"));
}

// Collects progress callbacks in call order as progress, done flag and error. The callbacks hold a
// pointer to this object, so it must stay in place until the transfer has finished.
struct DorvikReports {
    std::vector<std::tuple<double, bool, std::optional<ActionException>>> all;
    UploadProgress upload() {
        return [this](double p, bool done, const std::optional<ActionException>& e) {
            all.emplace_back(p, done, e);
        };
    }
    // The download callback has a fourth argument that is dropped here, so both directions can be
    // checked through the same list.
    DownloadProgress download() {
        return [this](double p, bool done, const std::optional<ActionException>& e,
                      const std::optional<QString>&) { all.emplace_back(p, done, e); };
    }
    // Needs at least one report, because back() on an empty vector is undefined. Writing
    // lastDone() first in a condition guards it, since that returns false on an empty list and
    // ends the evaluation.
    std::optional<ActionException> lastError() const { return std::get<2>(all.back()); }
    bool lastDone() const { return !all.empty() && std::get<1>(all.back()); }
};

// Metadata backend whose document type call counts itself and then fails, while the other two
// calls succeed. It shows whether an upload survives an error in the step after it.
struct FailingMetadata : IUploadMetadataBackend {
    int typed = 0;
    QCoro::Task<void> registerTags(UploadedDocument) override { co_return; }
    QCoro::Task<void> setDocumentType(UploadedDocument) override {
        ++typed;
        // The co_return below is never reached, but its presence makes the function a coroutine.
        // The exception is therefore kept in the task and comes out where the task is awaited, not
        // at the call.
        throw std::runtime_error("backend down");
        co_return;
    }
    QCoro::Task<void> trainDocumentType(UploadedDocument) override { co_return; }
};

// Gives each test a reset peer with one library, a client with throttling and token refresh, and a
// temporary directory. The hooks and the file-exists callback capture the fixture by pointer, so
// clients and repositories made here must not outlive the test.
class DorvikRepositoryTest : public testing::Test {
protected:
    test::DorvikPeer& peer = test::DorvikPeer::shared();
    test::FakeClock clock;
    std::unique_ptr<HttpClient> authorised;
    QTemporaryDir dir;
    // Counts refresh calls and also numbers the next token, so resetting it in the middle of a
    // test would hand out a token name again.
    int refreshes = 0;
    QString currentToken = QStringLiteral("token-1");
    // The answer given when a repository asks about an existing file; while unset, the question
    // counts as cancelled.
    std::optional<FileExistsOption> fileExistsAnswer;
    FailingMetadata metadata;

    void SetUp() override {
        peer.trust();
        // The peer is shared between tests, so what an earlier test left is cleared before this
        // one registers its token and library.
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.addLibrary(kDorvikLib, QStringLiteral("Lib"));
        authorised = std::make_unique<HttpClient>(std::chrono::seconds(30));
        // Runs on the fixture's fake clock, so a test can move a Retry-After wait forward instead
        // of sleeping through it.
        authorised->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        TokenRefreshHooks hooks;
        hooks.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return currentToken;
        };
        hooks.authorization = [](const QString& t) { return "Bearer " + t.toUtf8(); };
        // Never reports local expiry, so the refresh counted in the upload test has to come from
        // the peer refusing the token.
        hooks.expired = [] { return false; };
        // The first call raises refreshes to 1 and yields token-2. The peer learns the new token
        // before it is returned; otherwise the repeated request would be refused as well.
        hooks.refresh = [this]() -> QCoro::Task<QString> {
            ++refreshes;
            currentToken = QStringLiteral("token-%1").arg(refreshes + 1);
            peer.acceptToken(currentToken);
            co_return currentToken;
        };
        const QUrl root = peer.url(QStringLiteral("/"));
        // Matches addresses of the peer's own origin only. root is a local of SetUp and the hook
        // runs after SetUp has returned, so it is captured by value.
        hooks.ownsAddress = [root](const QUrl& url) { return sameOrigin(root, url); };
        authorised->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    }

    // Builds a new repository on each call over the same peer, client and clock. The client and
    // the metadata backend are passed as raw pointers and stay owned by the fixture.
    std::unique_ptr<DorvikRepository> repository(const QString& libraryId = kDorvikLib) {
        RepositoryServices services;
        services.uploadMetadata = &metadata;
        services.askFileExists = [this](std::optional<QString>, QString,
                                        QString) -> QCoro::Task<FileExistsOption> {
            // Falling back to cancel makes an unexpected question visible: the upload then yields
            // no file and the test fails.
            co_return fileExistsAnswer.value_or(FileExistsOption::cancel);
        };
        return test::dorvikRepository(peer.host(), libraryId, QStringLiteral("Lib"),
                                      authorised.get(), clock, std::move(services));
    }
    // Only the id is set, so a repository call given this folder has to manage without its name,
    // path or parent.
    FileManagerDirectory folder(const QString& id) {
        FileManagerDirectory f;
        f.id = id;
        return f;
    }
    QString writeLocal(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }
    // get throws when the value is not a string, so a wrongly typed field fails the test instead
    // of comparing as empty text.
    static QString text(const json& v) { return QString::fromStdString(v.get<std::string>()); }
};

TEST_F(DorvikRepositoryTest, PathsAndLookupsSendTheServicePaths) {
    auto repo = repository();
    // With this form of id the repository is global: it spans libraries, and the library name
    // remains the first part of a path.
    auto global = repository(QStringLiteral("dorvik127.0.0.1_ALL_"));
    struct Case {
        const char* path;
        bool full;
        QStringList normal, inGlobal;
    };
    // Only the backslash separates parts; a slash, ampersand, hash or space stays inside a name.
    // For \Lib\A\B the single-library repository drops Lib unless the full path is asked for,
    // while the global one keeps it either way.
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

    // seed returns the new ids in the order of its entries, and such an id can serve as the parent
    // of the next call.
    const auto a = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}}});
    const auto b = peer.seed(a[0], {{{"name", "B"}, {"folder", true}}, {{"name", "x.pdf"}}});
    const auto found = runTask(repo->getDirectoryByPath({"A", "B"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, b[0]);
    // The single-library repository puts its library name in front, so {A, B} is sent as Lib/A/B
    // without a leading slash. The global one gets Lib from the caller and sends /Lib/A with one.
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"], "Lib/A/B");
    // A path that does not exist is an ordinary outcome and gives an empty optional, not an
    // exception.
    EXPECT_FALSE(runTask(repo->getDirectoryByPath({"A", "missing"})));
    EXPECT_TRUE(runTask(global->getDirectoryByPath({"Lib", "A"})));
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"], "/Lib/A");

    // The caller passes only the folder's id, yet the lookup is by path, so the repository first
    // has to find out that the folder lies at /Lib/A.
    const auto file = runTask(repo->checkIfFileWithNameExists(a[0], "x.pdf"));
    ASSERT_TRUE(file);
    EXPECT_EQ(peer.requests("/api/DMS/ObjectInformationByPath").back()["body"]["path"],
              "/Lib/A/x.pdf");
    // x.pdf is taken, so the number goes in front of the extension: x_1.pdf.
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(a[0], "x.pdf")), QString("x_1.pdf"));
    EXPECT_FALSE(runTask(repo->getFileById("nothing")));
}

TEST_F(DorvikRepositoryTest, RootListingFilterAndEndedShare) {
    peer.seed(kDorvikLib, {{{"name", "xxAbcxx.pdf"}},
                           {{"name", "report.pdf"}},
                           {{"name", "abc folder"}, {"folder", true}}});
    auto repo = repository();
    // The filter matches inside a name: xxAbcxx.pdf stays and report.pdf goes. The folder stays
    // too, although its name holds the text only in lower case.
    const FileManagerDirectory root = runTask(repo->getRoot(QStringLiteral("Abc")));
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(root.id, kDorvikLib);
    EXPECT_TRUE(root.canWrite);
    ASSERT_EQ(root.files.size(), 1u);
    EXPECT_EQ(root.files[0].name, "xxAbcxx.pdf");
    EXPECT_EQ(root.directories.size(), 1u);

    auto global = repository(QStringLiteral("dorvik127.0.0.1_ALL_"));
    const FileManagerDirectory all = runTask(global->getRoot());
    // The global root has no id of its own, so it is requested with a null guid. Libraries come
    // back as its folders, and the root itself is not writable and has size 0.
    EXPECT_TRUE(peer.requests("/api/DMS/ListDirectory").back()["body"]["guid"].is_null());
    EXPECT_FALSE(all.canWrite);
    EXPECT_EQ(all.size, 0);
    ASSERT_EQ(all.directories.size(), 1u);
    EXPECT_EQ(all.directories[0].name, "Lib");

    peer.setSwitches({{"forbidden", {kDorvikLib.toStdString()}}});
    // A try block instead of EXPECT_THROW, because the status inside the exception matters:
    // callers need the 403 itself to tell an ended share from other errors.
    try {
        runTask(repo->getDirectory(folder(kDorvikLib)));
        FAIL() << "an ended share lists";
    } catch (const ActionException& e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
    // Malformed answers must raise on the root listing as well. Treated as no entries, a broken
    // answer would be shown as an empty library.
    peer.setSwitches({{"notObject", {"/api/DMS/ListDirectory"}}});
    EXPECT_THROW(runTask(repo->getRoot()), DorvikAnswerError);
    peer.setSwitches({{"dropList", {"/api/DMS/ListDirectory"}}});
    EXPECT_THROW(runTask(repo->getRoot()), DorvikAnswerError);
}

TEST_F(DorvikRepositoryTest, PagingEndsOnShortPagesAndOnServicesThatIgnoreTheOffset) {
    // With a page size of 200, the 450 entries arrive as 200, 200 and 50. The third page is
    // shorter than the limit, which ends the paging after three requests.
    const auto ids = peer.seedMany(kDorvikLib, 450, 30);
    // expected counts the entries held at the end, and maxRequests is the upper bound that exposes
    // paging which goes on after the last useful page.
    struct Case {
        const char* name;
        json switches;
        std::size_t expected;
        std::size_t maxRequests;
    };
    // In the last row the peer returns 100 entries for a limit of 200. A page below the limit
    // counts as the last one, so the result stays at 100 after a single request.
    const std::vector<Case> cases = {
        {"pages of 200", json::object(), 450, 3},
        // Every page starts at the first entry: the second page adds nothing and ends it.
        {"offset ignored", {{"ignoreSkip", true}}, 200, 2},
        {"page cut short by the service", {{"maxPage", 100}}, 100, 1},
    };
    for (const auto& c : cases) {
        peer.setSwitches(c.switches);
        auto repo = repository();
        // The peer's request log keeps growing over the rows, so the position before each run
        // separates its requests from the earlier ones.
        const std::size_t before = peer.requests("/api/DMS/ListDirectory").size();
        FileManagerDirectory f = runTask(repo->getDirectory(folder(kDorvikLib)));
        // Allows at most nine further pages, so a next link that never clears fails the count
        // checks below instead of hanging the test.
        int guard = 0;
        while (f.repositoryNextLink && ++guard < 10) f = runTask(repo->loadMore(f));
        EXPECT_EQ(std::size_t(f.totalElemts()), c.expected) << c.name;
        // A total alone could be reached with repeated entries; comparing the number of distinct
        // ids proves that no entry was added twice.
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
    runTask(repo->getDirectory(folder(kDorvikLib), 500));
    // Listing the same folder again must not alter what big knows about its own position. Its next
    // page still starts at entry 200, which gives 200 + 200 = 400.
    big = runTask(repo->loadMore(big));
    EXPECT_EQ(big.totalElemts(), 400);
    EXPECT_EQ(peer.requests("/api/DMS/ListDirectory").back()["body"]["skip"], 200);
}

TEST_F(DorvikRepositoryTest, UploadsGoAsNewFilesOrRevisions) {
    const auto a = peer.seed(kDorvikLib, {{{"name", "A"}, {"folder", true}}});
    const auto existing = peer.seed(a[0], {{{"name", "same.txt"}, {"content", "old"}}});
    auto repo = repository();
    // The text is 11 bytes long, the size checked for each upload below.
    const QString local = writeLocal("local.txt", "new content");
    // path is the prefix of the address the upload must go to, or null when nothing may be sent.
    // skipExists suppresses the question, and an existing name then becomes a revision.
    struct Case {
        const char* name;
        QString uploadName;
        bool skipExists;
        std::optional<FileExistsOption> answer;
        const char* path;
        bool uploaded;
    };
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
        // Remembers the end of the log, so the search below sees only this row's requests and
        // cannot pick up an upload from an earlier row.
        const std::size_t before = peer.log().size();
        DorvikReports reports;
        const auto file =
            runTask(repo->uploadLocalFile(c.uploadName, local, folder(a[0]), {}, reports.upload(),
                                          nullptr, {}, nullptr, std::nullopt, c.skipExists));
        EXPECT_EQ(file.has_value(), c.uploaded) << c.name;
        json upload;
        const json log = peer.log();
        // Lookups made before the upload are logged too; only entries with an upload part count,
        // and the last one wins.
        for (std::size_t i = before; i < log.size(); ++i)
            if (log[i].contains("upload")) upload = log[i];
        if (!c.path) {
            EXPECT_TRUE(upload.is_null()) << c.name;
            continue;
        }
        ASSERT_FALSE(upload.is_null()) << c.name;
        EXPECT_TRUE(text(upload["path"]).startsWith(c.path)) << c.name;
        EXPECT_EQ(upload["upload"]["size"], 11) << c.name;
        EXPECT_TRUE(reports.lastDone() && !reports.lastError()) << c.name;
    }
    // The seeded content is the first revision, and the two rows sent to EditFileV2 add one each:
    // 1 + 2 = 3. The copy and the cancelled row must not touch this file.
    EXPECT_EQ(peer.object(existing[0])["revisions"].size(), 3u);
    // '/' becomes '-' in the name, '\' only in the part's file name.
    const auto names = runTask(repo->getDirectory(folder(a[0])));
    QStringList listed;
    for (const auto& f : names.files) listed << f.name;
    EXPECT_TRUE(listed.contains("a-b-c.pdf")) << listed.join(",").toStdString();
    // Keeping a copy stores a separate file under the next free name, next to the untouched
    // same.txt.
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
    // Cancelling is reported through the same error slot as a failure, so this flag is what lets a
    // caller tell the two apart.
    EXPECT_TRUE(cancelled.lastError()->isCanceled());

    // An expired token: one refresh, and the whole file goes again.
    peer.expireToken(QStringLiteral("token-1"));
    DorvikReports replay;
    const auto file =
        runTask(repo->uploadLocalFile("big.bin", local, std::nullopt, {}, replay.upload(), nullptr,
                                      {}, nullptr, std::nullopt, true));
    ASSERT_TRUE(file);
    EXPECT_EQ(refreshes, 1);
    // The full 3 MiB (3145728 bytes) must arrive on the repeated attempt. A body resumed where the
    // refused request had stopped would come out shorter.
    EXPECT_EQ(file->size, 3 * 1024 * 1024);

    // 429 with Retry-After: waited out on the clock, then answered.
    peer.setSwitches({{"throttle", {{"count", 2}, {"retryAfter", 3}}}});
    // Two refusals of 3 seconds each pass on the fake clock while the task is driven. The request
    // count below covers the whole test, so it also requires that the uploads above listed no
    // folder.
    const FileManagerDirectory root = runTaskDriving(clock, repo->getRoot());
    // The one file is the repeated upload: the cancelled one left nothing behind, and an upload
    // without a folder goes to the library root.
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
    // Having a document type makes the repository call setDocumentType after the upload, which is
    // where the fixture's backend throws.
    request.documentType = std::make_shared<BackEndDocumentTypeResult>();
    DorvikReports reports;
    request.onProgress = reports.upload();
    const auto file = runTask(repo->autoUploadLocalFile(request));
    ASSERT_TRUE(file);
    EXPECT_EQ(metadata.typed, 1);
    // Must stop the test when it fails: with fewer than two reports, size() - 2 would wrap around,
    // as the size is unsigned.
    ASSERT_GE(reports.all.size(), 2u);
    // The metadata error, then the clean done report.
    EXPECT_TRUE(std::get<2>(reports.all[reports.all.size() - 2]));
    EXPECT_TRUE(reports.lastDone() && !reports.lastError());
    // The request names no folder, so the upload address has to end in the library id.
    EXPECT_TRUE(text(peer.requests("/api/DMS/UploadNewV2/" + kDorvikLib.toStdString())[0]["path"])
                    .endsWith(kDorvikLib));
}

TEST_F(DorvikRepositoryTest, DownloadsWriteWholeFilesOnly) {
    QByteArray content(300000, 'q');
    // One differing byte near the start makes a shifted or wrongly ordered piece visible, which a
    // uniform filling would hide.
    content[5] = 'x';
    const auto ids =
        peer.seed(kDorvikLib, {{{"name", "d.bin"}, {"content", content.toStdString()}}});
    auto repo = repository();
    FileManagerFile file = *runTask(repo->getFileById(ids[0]));
    const QString target = dir.filePath("d.bin");
    DorvikReports reports;
    EXPECT_EQ(runTask(repo->downloadFile(file, target, reports.download(), nullptr)), target);
    EXPECT_EQ(test::readFile(target), content);
    // Progress must not drop below zero, even while the size of the file is not known.
    for (const auto& r : reports.all) EXPECT_GE(std::get<0>(r), 0);
    EXPECT_TRUE(reports.lastDone() && !reports.lastError());

    // A version's id is unknown to the lookup: 0 until done, never negative.
    const auto history = runTask(repo->loadHistory(ids[0]));
    ASSERT_EQ(history.size(), 1u);
    DorvikReports versions;
    const QString versionTarget = dir.filePath("v1.bin");
    runTask(repo->downloadRevision(history[0], versionTarget, versions.download(), nullptr));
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
    // The refusal comes through the final report and is not thrown, so the call itself returns
    // normally.
    runTask(repo->downloadFile(file, missing, refused.download(), nullptr));
    EXPECT_TRUE(refused.lastDone() && refused.lastError());
    EXPECT_FALSE(QFile::exists(missing));

    // Streamed pieces add up to the file.
    peer.setSwitches(json::object());
    // The callback adds up the piece lengths and keeps the flag of the latest call, so a piece
    // without the flag after the end would fail the test.
    qint64 total = 0;
    bool done = false;
    runTask(repo->downloadFileStream(file,
                                     [&](double, bool d, qint64, qint64 length, const QByteArray&) {
                                         total += length;
                                         done = d;
                                     }));
    EXPECT_EQ(total, content.size());
    EXPECT_TRUE(done);
}

TEST_F(DorvikRepositoryTest, SharesEncodeEveryValueOfTheirAddresses) {
    // The folder name holds characters with a meaning in addresses: unencoded, the ampersand would
    // split the query and the hash would start a fragment.
    const auto a = peer.seed(kDorvikLib, {{{"name", "R&D #1"}, {"folder", true}}});
    const auto f = peer.seed(a[0], {{{"name", "p.docx"}, {"content", "x"}}});
    auto repo = repository();

    // shareLevel is -1 where the request is not checked for one. For people, write maps to level 2
    // and read to 0; a link share sends canEdit false even for the write role.
    struct Case {
        const char* name;
        AccessibilityOption audience;
        RoleOption role;
        bool canEdit;
        int shareLevel;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"people, write", AccessibilityOption::specificPeople, RoleOption::write, true, 2,
         "/api/DMS/DMSShare/CreateUserShare"},
        {"people, read", AccessibilityOption::specificPeople, RoleOption::read, false, 0,
         "/api/DMS/DMSShare/CreateUserShare"},
        {"anyone, write", AccessibilityOption::anyoneWithTheLink, RoleOption::write, false, -1,
         "/api/DMS/DMSShare/CreateLinkShare"},
    };
    // The three shares are all made for the same file and stay on the peer, which the link list
    // after the loop relies on.
    for (const auto& c : cases) {
        const QString link = runTask(repo->createCustomSharableLink(
            f[0], QStringLiteral("31.05.2024"), std::nullopt, c.audience, c.role,
            {QStringLiteral("b@x.test")}, false));
        const json body = peer.requests(c.path).back()["body"];
        EXPECT_EQ(body["canEdit"], c.canEdit) << c.name;
        EXPECT_EQ(body["validUntil"], "2024-05-31T00:00:00.000Z") << c.name;
        if (c.shareLevel >= 0) {
            EXPECT_EQ(body["shareLevel"], c.shareLevel) << c.name;
            // The parameters sit behind the '#', so they belong to the fragment and QUrl's own
            // query would be empty. The part after the '?' is therefore cut out and parsed
            // separately.
            const QUrlQuery query(QUrl(link).fragment().section('?', 1));
            EXPECT_EQ(query.queryItemValue("dirName", QUrl::FullyDecoded), "R&D #1") << c.name;
            // The link leads to the folder that holds the file: dirName and sharingId are those of
            // the parent, not of the shared file.
            EXPECT_EQ(query.queryItemValue("sharingId", QUrl::FullyDecoded), a[0]) << c.name;
            EXPECT_EQ(query.queryItemValue("driveId", QUrl::FullyDecoded), kDorvikLib) << c.name;
        } else {
            EXPECT_TRUE(link.startsWith(peer.url("/api/DMS/anonymous/Download/").toString()))
                << c.name;
        }
    }
    const auto links = runTask(repo->getAllShareableLinks(f[0], false));
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].invitedEmails, QStringList{"b@x.test"});
    // Links read back from the list carry dirName=Uploads, unlike the freshly created ones, which
    // carry the folder's name.
    EXPECT_TRUE(links[0].url.contains("dirName=Uploads"));
    // Shares belong to the object they were made for: the file has three, while its parent folder
    // still has none.
    const auto folderLinks = runTask(repo->getAllShareableLinks(a[0], true));
    EXPECT_TRUE(folderLinks.empty());
    runTask(repo->deleteSharingLink(links[2].id, f[0]));
    EXPECT_EQ(runTask(repo->getAllShareableLinks(f[0], false)).size(), 2u);

    peer.setSwitches(
        {{"permissions",
          {{"userPermissions", {{{"user", "u1"}, {"level", 2}}, {{"user", "u2"}, {"level", 1}}}},
           {"groupPermissions", {{{"groupGuid", "g1"}, {"level", 0}}}}}}});
    // User and group entries are merged into one list with the groups after the users, so the
    // group is at index 2. The numeric level becomes the role text, 2 giving "2".
    const auto permissions = runTask(repo->listPermissions(f[0]));
    ASSERT_TRUE(permissions);
    ASSERT_EQ(permissions->size(), 3u);
    EXPECT_EQ((*permissions)[2].id, "g1");
    EXPECT_EQ((*permissions)[0].roles, QStringList{"2"});
    // For an unknown object the optional is set and holds an empty list.
    EXPECT_TRUE(runTask(repo->listPermissions("missing"))->empty());
}

TEST_F(DorvikRepositoryTest, RecycleBinRestoresOrReportsTheServiceStatus) {
    const auto ids = peer.seed(kDorvikLib, {{{"name", "gone.txt"}, {"content", "1"}},
                                            {{"name", "clash.txt"}, {"content", "2"}}});
    auto repo = repository();
    runTask(repo->deleteItem(ids[0], false));
    runTask(repo->deleteItem(ids[1], false));
    // A new file takes the name of the deleted clash.txt, so restoring the old one has to collide
    // with it.
    peer.seed(kDorvikLib, {{{"name", "clash.txt"}, {"content", "3"}}});
    const FileManagerDirectory bin = runTask(repo->getRecycleBin(kDorvikLib));
    ASSERT_EQ(bin.files.size(), 2u);
    EXPECT_TRUE(bin.files[0].recycledBy);
    EXPECT_TRUE(bin.files[0].recyclingDate);
    // The recycle bin request spells its key GUID in capitals, while the folder listing uses guid.
    EXPECT_EQ(peer.requests("/api/DMS/ListRecycled").back()["body"]["GUID"],
              kDorvikLib.toStdString());

    struct Case {
        const char* name;
        QString id;
        json switches;
        int status;
    };
    // Refusals come back as the returned status, not as exceptions. The third row can reuse ids[1]
    // because the 409 before it left that file in the bin.
    const std::vector<Case> cases = {
        {"restored", ids[0], json::object(), 200},
        {"name taken", ids[1], json::object(), 409},
        {"service failure", ids[1], {{"restoreStatus", 500}}, 500},
    };
    for (const auto& c : cases) {
        peer.setSwitches(c.switches);
        EXPECT_EQ(runTask(repo->restoreObject(c.id)), c.status) << c.name;
    }
    EXPECT_FALSE(peer.object(ids[0])["recycledNow"].get<bool>());
    // After two failed attempts the clashing file must still be in the bin; a failed restore may
    // not lose it or bring it back halfway.
    EXPECT_TRUE(peer.object(ids[1])["recycledNow"].get<bool>());
}

}  // namespace
