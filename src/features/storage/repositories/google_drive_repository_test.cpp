// The Google Drive repository against the Drive peer (tests/peers/gdrive): paging, the query
// conditions, item changes, resumable uploads, downloads, sharing, versions, errors, throttling,
// expired tokens and the tokens on the wire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/google_drive_mapping.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/link_expiry.h"
#include "models/tenant_info.h"
#include "peers/gdrive/gdrive_peer.h"
#include "support/fake_clock.h"
#include "support/peak_memory.h"
#include "support/sparse_file.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/cancel_token.h"
#include "utils/json_fields.h"
#include "utils/my_http_overrides.h"
#include "utils/name_cleaners.h"

using namespace corvanta;
using nlohmann::json;

namespace {

// Stands in for the backend that takes an uploaded document's metadata. It keeps what
// `registerTags` receives so a test can check that an upload registered its document once and
// under the id the service gave it. The other two calls finish at once and leave no trace, so
// nothing here shows whether they were made.
struct DriveMetadataBackend : IUploadMetadataBackend {
    std::vector<UploadedDocument> tags;
    QCoro::Task<void> registerTags(UploadedDocument d) override {
        tags.push_back(std::move(d));
        co_return;
    }
    QCoro::Task<void> setDocumentType(UploadedDocument) override { co_return; }
    QCoro::Task<void> trainDocumentType(UploadedDocument) override { co_return; }
};

// Collects the progress reports of one transfer as (progress, done, error). Both callbacks capture
// `this`, so the object must stay where it is and outlive the transfer that reports to it; tests
// keep it as a local beside the `run` call.
struct DriveReports {
    std::vector<std::tuple<double, bool, std::optional<ActionException>>> all;
    // Called from inside the upload callback, after the report is stored, so a test can act in the
    // middle of a transfer. The cancelling test uses it to cancel at the first report. Download
    // reports do not call it.
    std::function<void()> onReport;
    UploadProgress upload() {
        return [this](double p, bool done, const std::optional<ActionException>& e) {
            all.emplace_back(p, done, e);
            if (onReport) onReport();
        };
    }
    DownloadProgress download() {
        return [this](double p, bool done, const std::optional<ActionException>& e,
                      const std::optional<QString>&) { all.emplace_back(p, done, e); };
    }
    bool lastDone() const { return !all.empty() && std::get<1>(all.back()); }
    // Empty both when nothing was reported and when the last report carried no error. A test that
    // expects success therefore checks `lastDone` or the returned file as well, since a missing
    // error alone proves nothing.
    std::optional<ActionException> lastError() const {
        return all.empty() ? std::nullopt : std::get<2>(all.back());
    }
    QString lastErrorText() const {
        const auto e = lastError();
        return e ? QString::fromUtf8(e->what()) : QString();
    }
};

// Makes repeatable content in which shifted data shows. With seed 7 the bytes start 7, 38, 69, and
// byte 8 is (248 + 7) % 253 = 2. The pattern repeats every 253 bytes, which does not divide the
// chunk unit of 262144 (remainder 36), so a chunk stored one unit off changes the digest.
QByteArray drivePattern(qint64 size, int seed = 7) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed) % 253);
    return bytes;
}

// Lower-case hex, the form compared with the `sha256` field of the peer's items.
std::string sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Turns a failure into its text so a test can match on the message, and drops the result of a task
// that succeeds, answering "done" instead. The task is taken by value, which keeps it alive in
// this coroutine's frame while it is awaited. Exceptions not derived from std::exception pass
// through.
template <class T>
QCoro::Task<QString> driveErrorOf(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QStringLiteral("done");
}

// Sets up the peer, a fake clock and an authorised client for each test, and hands out
// repositories wired to them. The repositories and the client's hooks hold pointers or references
// to these members, so neither may outlive the fixture. `clock` is declared before `authorised`
// and is therefore destroyed after the client whose steps were given it.
class GoogleDriveRepositoryTest : public testing::Test {
protected:
    // One peer serves all the tests of the process, so whatever a test seeds or switches on stays
    // there until the next `reset`.
    test::GDrivePeer& peer = test::GDrivePeer::shared();
    test::FakeClock clock;
    std::unique_ptr<HttpClient> authorised;
    DriveMetadataBackend backend;
    QTemporaryDir dir;
    // Counts the refreshes and also names the tokens they give out: the first refresh yields
    // "token-2".
    int refreshes = 0;
    QString currentToken = QStringLiteral("token-1");
    // The answer to the next name conflict. It is read when the question is asked, so a test can
    // change it between two uploads of the same repository. Left empty it means cancel, so a
    // conflict the test did not expect cannot replace a file.
    std::optional<FileExistsOption> fileExistsAnswer;
    int questions = 0;
    std::vector<QUrl> openedWeb;

    // The token is accepted after the reset; tests that reset the peer again for each of their
    // cases accept it again in the same order.
    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        // The connection's client as the program builds it: the throttle step outside the
        // token step, which sends the token only to the Drive API and refreshes after a 401.
        authorised = std::make_unique<HttpClient>(std::chrono::seconds(30));
        // Waits asked for by a busy service run on the fake clock, so a test can measure them in
        // simulated seconds without spending them.
        authorised->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        TokenRefreshHooks hooks;
        hooks.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return currentToken;
        };
        hooks.authorization = [](const QString& t) { return "Bearer " + t.toUtf8(); };
        // The token never counts as expired beforehand, so a refresh can come only from a refused
        // request. That is what lets a test expect exactly one.
        hooks.expired = [] { return false; };
        // The counter goes up first, so the first call makes "token-2". The peer must accept the
        // new token before it is returned, or the repeated request would be refused as well.
        hooks.refresh = [this]() -> QCoro::Task<QString> {
            ++refreshes;
            currentToken = QStringLiteral("token-%1").arg(refreshes + 1);
            peer.acceptToken(currentToken);
            co_return currentToken;
        };
        // Copied into the lambda, because the hooks live on in the client after this method
        // returns. Only addresses of the API's own origin get the token; the storage origin, which
        // takes the upload chunks, is another one, and `TearDown` checks that it never saw it.
        const QUrl root(peer.base());
        hooks.ownsAddress = [root](const QUrl& url) { return sameOrigin(root, url); };
        authorised->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    }

    void TearDown() override {
        // No request to the storage origin ever carried the connection's token.
        for (const json& entry : peer.log())
            if (entry.value("origin", "") == "storage") {
                // The peer logs header names in lower case, so this spelling is the one to look
                // for. The whole entry is printed on failure to show which request carried the
                // token.
                EXPECT_FALSE(entry["headers"].contains("authorization")) << entry.dump();
            }
    }

    // Each call gives a new repository on the fixture's shared client, clock and backend. A test
    // that calls it once per case thus starts with fresh repository state, while `backend.tags`,
    // `questions` and `refreshes` carry on.
    std::unique_ptr<IFileManagerRepository> repository() {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("1098765432101");
        info.lib.name = QStringLiteral("My Drive");
        info.tenantId = QStringLiteral("1098765432101");
        TenantInfo connection;
        connection.tenantId = *info.tenantId;
        connection.login = QStringLiteral("alice+drive@example.test");
        connection.displayName = QStringLiteral("Alice Example");
        connection.key = QString::fromLatin1(ConnectionKey::googleDrive);
        RepositoryServices services;
        // Lends the fixture's client whatever connection is asked for; the fixture keeps the
        // ownership.
        services.connectionClient = [this](const QString&) { return authorised.get(); };
        services.plainClient = makePlainClient(clock, std::chrono::seconds(30));
        services.clock = &clock;
        services.googleDriveApiUrl = QUrl(peer.base());
        services.googleDriveWebUrl = QUrl(QStringLiteral("https://drive.test/"));
        services.uploadMetadata = &backend;
        // Records the address in place of starting a browser, and reports success.
        services.openUrl = [this](const QUrl& url) {
            openedWeb.push_back(url);
            return true;
        };
        // Takes the place of the dialog. `questions` counts the calls, so a test can tell an
        // upload that asked from one that went ahead silently.
        services.askFileExists = [this](std::optional<QString>, QString,
                                        QString) -> QCoro::Task<FileExistsOption> {
            ++questions;
            co_return fileExistsAnswer.value_or(FileExistsOption::cancel);
        };
        // Made by the factory, as the program makes it.
        return IFileManagerRepository::fromConfig(info, connection, services);
    }

    // Runs the task to its end while moving the fake clock on, so code that waits on the clock
    // does not hold up the test. The task is consumed; what it throws reaches the test, as the
    // error tests rely on.
    template <class T>
    T run(QCoro::Task<T>&& task) {
        return test::runTaskDriving(clock, std::move(task));
    }
    void run(QCoro::Task<void>&& task) { test::runTaskDriving(clock, std::move(task)); }

    // The requests of one origin, as "METHOD path?query" (decoded).
    std::vector<std::string> requests(const char* origin, std::size_t from = 0) {
        // `from` is an index into the whole log, not into the requests of this origin, so the
        // value to pass is an earlier `peer.log().size()`. Decoding leaves a "+" as it is: a space
        // appears in the result only if it was sent as "%20".
        std::vector<std::string> out;
        const json log = peer.log();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].value("origin", "") == origin)
                out.push_back(
                    log[i].value("method", "") + " " +
                    QUrl::fromPercentEncoding(QByteArray::fromStdString(log[i].value("url", "")))
                        .toStdString());
        return out;
    }
    // The Content-Range headers of the upload requests.
    std::vector<std::string> chunkRanges() {
        // Lists every PUT in the order received, so a chunk that was sent again appears again, and
        // a PUT without the header gives an empty string. Ranges include both ends: "bytes
        // 0-999/1000" is 1000 bytes.
        std::vector<std::string> out;
        for (const json& entry : peer.log())
            if (entry.value("origin", "") == "storage" && entry.value("method", "") == "PUT")
                out.push_back(entry["headers"].value("content-range", ""));
        return out;
    }
    // Whether each connection of this process to the storage origin has Nagle's algorithm off.
    std::vector<bool> noDelayOfStorageConnections() {
        // Reads the option from the open sockets themselves, not from the client's settings. A
        // socket that cannot be queried counts as false. With no open connection the list is
        // empty, and "each is true" would hold for nothing, so the caller also has to check that
        // it is not empty.
        std::vector<bool> out;
        forEachTcpConnectionTo(peer.namedPort("storage"), [&](int fd) {
            int on = 0;
            socklen_t size = sizeof on;
            out.push_back(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0);
        });
        return out;
    }
    // A second call with the same name writes to the same path. The file lies in the fixture's
    // temporary directory and goes away with it.
    QString writeLocal(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }
    // A folder known only by its id, which is all that `getDirectory` needs to list it.
    FileManagerDirectory folderOf(const QString& id) {
        FileManagerDirectory folder;
        folder.id = id;
        return folder;
    }
    // Uploads without tags, custom fields, document type or batch id. The last argument,
    // `skipExists`, is false, so a taken name leads to the question in `repository`. Without a
    // folder the file goes to the root. `reports` is captured by the callback and must outlive the
    // call.
    std::optional<FileManagerFile> upload(IFileManagerRepository& repo, const QString& name,
                                          const QString& path, DriveReports& reports,
                                          std::optional<FileManagerDirectory> folder,
                                          std::shared_ptr<CorvantaCancelToken> cancel = nullptr) {
        return run(repo.uploadLocalFile(name, path, std::move(folder), {}, reports.upload(),
                                        std::move(cancel), {}, nullptr, std::nullopt, false));
    }
};

}  // namespace

// Big holds 2100 files and one folder outside the trash. At 1000 items a page that makes pages of
// 1000, 1000 and 101, hence three requests.
TEST_F(GoogleDriveRepositoryTest, FolderPagesRepeatTheirConditionAndOrderAndLeaveTheTrashOut) {
    const QString big = peer.seed(json::array({{{"name", "Big"}, {"folder", true}}}))[0];
    peer.seedMany(2100, big);
    // The trashed file's name sorts before "item-..." in descending order, so it would be the
    // first file of the first page if the condition let it through.
    peer.seed(json::array({{{"name", "Sub"}, {"folder", true}},
                           {{"name", "zz-trashed.txt"}, {"trashed", true}}}),
              big);
    auto repo = repository();
    FileManagerDirectory folder = run(repo->getDirectory(folderOf(big)));
    ASSERT_TRUE(folder.repositoryNextLink);
    // Folders first, then names descending without a sort; nothing from the trash.
    ASSERT_EQ(folder.directories.size(), 1u);
    EXPECT_EQ(folder.directories[0].name, QStringLiteral("Sub"));
    EXPECT_EQ(folder.files[0].name, QStringLiteral("item-002099.txt"));
    while (folder.repositoryNextLink) folder = run(repo->loadMore(folder));
    // `loadMore` returns the folder with the new page added to what it already held, so the last
    // result has all the files. The count alone would not notice a page read twice in place of
    // another; the distinct names below do.
    EXPECT_EQ(folder.files.size(), 2100u);
    QSet<QString> names;
    for (const auto& f : folder.files) names.insert(f.name);
    EXPECT_EQ(names.size(), 2100);
    EXPECT_FALSE(names.contains(QStringLiteral("zz-trashed.txt")));
    const auto listed = requests("api");
    // Opening a folder by its id costs no request besides its pages. Were the folder itself
    // fetched first, there would be a fourth.
    ASSERT_EQ(listed.size(), 3u);
    for (const std::string& r : listed) {
        EXPECT_THAT(
            r, testing::HasSubstr("q='" + big.toStdString() + "' in parents and trashed = false"));
        EXPECT_THAT(r, testing::HasSubstr("orderBy=folder,name desc&pageSize=1000"));
    }
    EXPECT_THAT(listed[2], testing::HasSubstr("pageToken="));

    // An ascending sort, and the root with its continuation.
    peer.seedMany(1001);
    // The root now holds the 1001 new files and Big, 1002 items in all: one page of 1000 and a
    // second of 2.
    FileManagerDirectory root = run(repo->getRoot());
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(root.id, QString::fromLatin1(test::GDrivePeer::kRootId));
    EXPECT_EQ(root.name, QStringLiteral("My Drive"));
    ASSERT_TRUE(root.repositoryNextLink);
    root = run(repo->loadMore(root));
    EXPECT_EQ(root.totalElemts(), 1002);
    EXPECT_FALSE(root.repositoryNextLink);
    const FileManagerDirectory ascending =
        run(repo->getDirectory(folderOf(big), {}, {}, SortDescription{"name", true}));
    EXPECT_EQ(ascending.files[0].name, QStringLiteral("item-000000.txt"));
    // A folder without a next page is answered as it is, without a request.
    const std::size_t before = peer.log().size();
    // Compared with the log's length from before the call: a folder that is already complete must
    // not be listed again.
    const FileManagerDirectory same = run(repo->loadMore(root));
    EXPECT_EQ(same, root);
    EXPECT_EQ(peer.log().size(), before);
}

// Checks the field readers directly, without a repository. One good record is the base, and each
// case changes a single key of it, so a failure points to that key.
TEST_F(GoogleDriveRepositoryTest, TheMappingReadsTheServicesRecordsAndRefusesBrokenOnes) {
    gdrive::MappingContext context;
    context.currentUser.email = QStringLiteral("me@example.test");
    context.currentUser.id = QStringLiteral("me@example.test");
    context.currentUser.displayName = QStringLiteral("Me");
    context.webBase = QStringLiteral("https://drive.test");
    // The size is a decimal string here, and the reader has to turn it into a number. The "&" in
    // the id and the second parent are there for the checks below.
    const json good = {{"id", "a&b"},
                       {"name", "x.png"},
                       {"mimeType", "image/png"},
                       {"size", "12"},
                       {"createdTime", "2026-01-01T10:00:00.000Z"},
                       {"modifiedTime", "2026-01-02T10:00:00Z"},
                       {"parents", json::array({"p1", "p2"})},
                       {"webViewLink", "https://drive.test/file/d/a/view"},
                       {"lastModifyingUser", {{"emailAddress", "bob@example.test"}}}};
    const FileManagerFile image = gdrive::file(good, context);
    EXPECT_EQ(image.size, 12);
    // Of several parents the first one counts.
    EXPECT_EQ(image.parentId, QStringLiteral("p1"));
    // For an image the service's own link gives way to a direct view link built from the web base.
    // The id must be encoded: with a bare "&" the query would read `id=a` followed by a separate
    // parameter `b`.
    EXPECT_EQ(image.webViewLink, QStringLiteral("https://drive.test/uc?export=view&id=a%26b"));
    ASSERT_TRUE(image.lastModifiedBy);
    EXPECT_EQ(image.lastModifiedBy->email, QStringLiteral("bob@example.test"));
    // Absent texts stay absent: no "null" for a missing name or photo.
    EXPECT_EQ(image.lastModifiedBy->displayName, QString());
    EXPECT_FALSE(image.lastModifiedBy->photoLink);

    struct Case {
        const char* name;
        json change;  // merged into the good record; null values remove the key
        std::function<void(const FileManagerFile&)> check;
    };
    // Optional fields and what replaces them: a missing size becomes 0, missing or empty parents
    // become "root", and an editor who is absent or has no mail address becomes the context's
    // current user. In the case of the editor without mail, the name "Anon" is dropped as a whole
    // and not mixed with the user's address.
    const Case cases[] = {
        {"no size", {{"size", nullptr}}, [](const auto& f) { EXPECT_EQ(f.size, 0); }},
        {"no parents",
         {{"parents", nullptr}},
         [](const auto& f) { EXPECT_EQ(f.parentId, QStringLiteral("root")); }},
        {"empty parents",
         {{"parents", json::array()}},
         [](const auto& f) { EXPECT_EQ(f.parentId, QStringLiteral("root")); }},
        {"an editor without mail",
         {{"lastModifyingUser", {{"displayName", "Anon"}}}},
         [](const auto& f) { EXPECT_EQ(f.lastModifiedBy->displayName, QStringLiteral("Me")); }},
        {"no editor",
         {{"lastModifyingUser", nullptr}},
         [](const auto& f) { EXPECT_EQ(f.lastModifiedBy->id, QStringLiteral("me@example.test")); }},
        {"not an image",
         {{"mimeType", "application/pdf"}},
         [](const auto& f) {
             EXPECT_EQ(f.webViewLink, QStringLiteral("https://drive.test/file/d/a/view"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json entry = good;
        // Null means "remove the key" here, so a case cannot give the reader a field that is
        // present and null.
        for (const auto& [key, value] : c.change.items()) {
            if (value.is_null())
                entry.erase(key);
            else
                entry[key] = value;
        }
        c.check(gdrive::file(entry, context));
    }
    // Broken records are a clear error, not an item with made-up values.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, json>>{{"createdTime", nullptr},
                                                   {"modifiedTime", "yesterday"},
                                                   {"size", "12 bytes"},
                                                   {"size", -1},
                                                   {"id", nullptr}}) {
        // A size may be missing, as the case above shows, but one that is present must be a
        // decimal number that is not negative. The id and both dates are required.
        SCOPED_TRACE(key + " " + value.dump());
        json entry = good;
        if (value.is_null())
            entry.erase(key);
        else
            entry[key] = value;
        EXPECT_THROW(gdrive::file(entry, context), JsonFieldError);
    }
    // The page token alone does not make a page; without `files` the answer is refused and not
    // read as an empty page.
    EXPECT_THROW(gdrive::listingPage(json{{"nextPageToken", "t"}}, context), JsonFieldError);

    // Folders have no link and size 0.
    json folder = good;
    folder["mimeType"] = gdrive::kFolderType;
    // The record still carries size "12" and a link, so this shows that the reader leaves them out
    // for folders. The name hides the fixture's temporary directory for the rest of this test.
    const FileManagerDirectory dir = gdrive::directory(folder, context);
    EXPECT_EQ(dir.size, 0);
    EXPECT_FALSE(dir.webUrl);

    // Permissions: users and groups name their grantee, others none; absent texts stay empty.
    const auto permissions = gdrive::permissions(
        json{{"permissions",
              {{{"id", "u1"},
                {"role", "writer"},
                {"type", "user"},
                {"emailAddress", "u@example.test"},
                {"displayName", "U"}},
               {{"id", "g1"}, {"role", "reader"}, {"type", "group"}},
               {{"id", "anyoneWithLink"}, {"role", "reader"}, {"type", "anyone"}}}}});
    ASSERT_EQ(permissions.size(), 3u);
    EXPECT_EQ(permissions[0].roles, QStringList{QStringLiteral("writer")});
    ASSERT_TRUE(permissions[0].grantedToUser);
    EXPECT_EQ(permissions[0].grantedToUser->email, QStringLiteral("u@example.test"));
    EXPECT_FALSE(permissions[0].grantedToGroup);
    ASSERT_TRUE(permissions[1].grantedToGroup);
    // A group without a mail address is still named as the grantee, with an empty address.
    EXPECT_EQ(permissions[1].grantedToGroup->email, QString());
    EXPECT_FALSE(permissions[2].grantedToUser);
    EXPECT_FALSE(permissions[2].grantedToGroup);
    EXPECT_EQ(permissions[2].permissionType, QStringLiteral("anyone"));
}

// Each name is created, looked up and used as a parent, so it passes through the query literal as
// well as through the JSON bodies.
TEST_F(GoogleDriveRepositoryTest, HostileNamesRoundTripThroughLookupsAndPaths) {
    auto repo = repository();
    // Quotes and backslashes test the escaping of query literals; "&", "#" and "+" test the
    // encoding of addresses. The last name would break out of an unescaped literal: `name = 'x' or
    // name != ''` matches every folder that has a name, so the look-up could return a wrong one.
    const QString names[] = {QStringLiteral("Quote\" and 'single'"), QStringLiteral("back\\slash"),
                             QStringLiteral("a & b # c + d"), QStringLiteral("../up"),
                             QStringLiteral("x' or name != '")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const FileManagerDirectory made = run(repo->createDirectory(name));
        EXPECT_EQ(made.name, name);
        const auto found = run(repo->checkIfFolderWithNameExists(std::nullopt, name));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, made.id);
        // A file of that name inside the folder, found there by its name.
        DriveReports reports;
        // The local file has the plain name "f" while the upload gets the difficult one. Used as a
        // local path, "../up" would point outside the temporary directory.
        const auto file =
            upload(*repo, name, writeLocal(QStringLiteral("f"), "abc"), reports, made);
        ASSERT_TRUE(file) << reports.lastErrorText().toStdString();
        // Uploads clean names as every kind does ("#" becomes "-").
        EXPECT_EQ(file->name, removeInvisibleCharsExceptSpace(name));
        // The file is looked up by its cleaned name, as that is the name under which the service
        // stores it.
        const auto again =
            run(repo->checkIfFileWithNameExists(made.id, removeInvisibleCharsExceptSpace(name)));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->id, file->id);
    }
    // A taken name holding "%1" keeps it in its free name.
    const QString taken = peer.seed(json::array({{{"name", "Taken"}, {"folder", true}}}))[0];
    // The cases share one folder, so each runs beside the files seeded by those before it.
    // `c.first` is the free name expected for `c.name`.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        peer.seed(json::array({{{"name", c.name.toStdString()}}}), taken);
        EXPECT_EQ(run(repo->getNewFilenameForExistingFile(taken, c.name)), c.first)
            << c.name.toStdString();
    }
    // Only the folder of exactly that name matches, never one from the trash.
    peer.seed(json::array({{{"name", "Old"}, {"folder", true}, {"trashed", true}}}));
    EXPECT_FALSE(run(repo->checkIfFolderWithNameExists(std::nullopt, QStringLiteral("Old"))));
    EXPECT_FALSE(run(repo->getDirectoryByPath({QStringLiteral("Old")})));
    // A path walks folder by folder; a name that is missing ends it.
    const FileManagerDirectory a = run(repo->createDirectory(QStringLiteral("A")));
    // Builds A / "B & C" / D, so that the path below ends in a folder with exactly one child
    // folder.
    const FileManagerDirectory b = run(repo->createDirectory(QStringLiteral("B & C"), a));
    run(repo->createDirectory(QStringLiteral("D"), b));
    const auto byPath =
        run(repo->getDirectoryByPath({QStringLiteral("A"), QStringLiteral("B & C")}));
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->id, b.id);
    // The folder found by its path comes back with its children already listed.
    ASSERT_EQ(byPath->directories.size(), 1u);
    EXPECT_TRUE(run(repo->listFolderByPath(QStringLiteral("A/missing"))).empty());
    EXPECT_EQ(run(repo->listFolderByPath(QStringLiteral("A/B & C"))).size(), 1u);
    // The empty name between two slashes is kept as a component and not dropped.
    EXPECT_EQ(repo->pathComponents(QStringLiteral("a//b"), false),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

// The steps build on one another: the file starts in Source, moves to Target and is copied back
// into Source, and then Source itself moves into Target.
TEST_F(GoogleDriveRepositoryTest, ItemChangesRenameMoveCopyAndDelete) {
    auto repo = repository();
    const FileManagerDirectory source = run(repo->createDirectory(QStringLiteral("Source")));
    const FileManagerDirectory target = run(repo->createDirectory(QStringLiteral("Target")));
    const QString id = peer.seed(json::array({{{"name", "a.txt"}, {"size", 5}}}), source.id)[0];
    const auto renamed = run(repo->renameItem(false, id, QStringLiteral("b.txt")));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(std::get<FileManagerFile>(*renamed).name, QStringLiteral("b.txt"));
    const auto moved = run(repo->moveFile(id, target.id));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->parentId, target.id);
    // The last request after a move is a read of the item, so the file returned shows what the
    // service holds, including its new parent.
    EXPECT_THAT(requests("api").back(),
                testing::HasSubstr("GET /drive/v3/files/" + id.toStdString()));
    // Source and target are the same repository here. The copy must get an id of its own, or
    // deleting the original below would take the copy with it.
    const auto copy = run(repo->copyFile(repo.get(), *moved, source.id, QString()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, id);
    EXPECT_EQ(copy->parentId, source.id);
    // A folder move also takes a name, so one call moves and renames it.
    const auto movedFolder =
        run(repo->moveDirectory(source.id, QStringLiteral("Moved"), target.id));
    ASSERT_TRUE(movedFolder);
    EXPECT_EQ(movedFolder->name, QStringLiteral("Moved"));
    EXPECT_EQ(movedFolder->parentId, target.id);
    run(repo->deleteItem(id, false));
    EXPECT_TRUE(peer.item(id).is_null());
}

TEST_F(GoogleDriveRepositoryTest, UploadsSendWholeChunksAndEndWithOneReport) {
    struct Case {
        const char* name;
        qint64 size;
        std::vector<std::string> ranges;
    };
    const Case cases[] = {
        {"three chunks",
         600000,
         {"bytes 0-262143/600000", "bytes 262144-524287/600000", "bytes 524288-599999/600000"}},
        {"one small chunk", 1000, {"bytes 0-999/1000"}},
        {"an empty file", 0, {"bytes */0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log of the case before, since `chunkRanges` reads the whole log and is
        // compared exactly.
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        auto repo = repository();
        const QByteArray content = drivePattern(c.size);
        DriveReports reports;
        const auto file =
            upload(*repo, QStringLiteral("up.bin"), writeLocal(QStringLiteral("up.bin"), content),
                   reports, std::nullopt);
        ASSERT_TRUE(file) << reports.lastErrorText().toStdString();
        EXPECT_EQ(file->size, c.size);
        EXPECT_EQ(file->parentId, QString::fromLatin1(test::GDrivePeer::kRootId));
        EXPECT_EQ(chunkRanges(), c.ranges);
        EXPECT_EQ(peer.item(file->id).value("sha256", ""), sha256Hex(content));
        // With Nagle's algorithm on, the end of every chunk waits for the peer's delayed
        // acknowledgement.
        EXPECT_THAT(noDelayOfStorageConnections(),
                    testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(true)));
        // The final report must come last, be the only one marked done and carry no error. A
        // second one would tell the caller twice that the upload has ended.
        ASSERT_TRUE(reports.lastDone());
        EXPECT_FALSE(reports.lastError());
        int done = 0;
        for (const auto& r : reports.all) done += std::get<1>(r) ? 1 : 0;
        EXPECT_EQ(done, 1);
        ASSERT_EQ(backend.tags.size(), 1u);
        EXPECT_EQ(backend.tags[0].documentId, file->id);
        // The backend belongs to the fixture and not to the peer, so the reset at the top of the
        // loop does not empty it.
        backend.tags.clear();
    }
}

// Each case makes the peer fail in one way. Failures that may pass are retried from the point the
// session has reached, and the digest then proves that no byte was lost or doubled. The others
// must end the upload with a telling error.
TEST_F(GoogleDriveRepositoryTest, ChunkFailuresResumeWhereTheSessionStandsOrEndTheUpload) {
    struct Case {
        const char* name;
        json switches;
        bool succeeds;
        const char* error;  // part of the error's text
    };
    // One or two failures stay below the five retries, and a count of 100 outlasts them. The 403
    // is set for a single chunk and still ends the upload, which shows that such a status is not
    // retried at all.
    const Case cases[] = {
        {"the service keeps part of a chunk", {{"keepLess", 262144}}, true, ""},
        {"a 503 on a chunk", {{"chunkStatus", {{"count", 1}, {"status", 503}}}}, true, ""},
        {"a 500 on two chunks", {{"chunkStatus", {{"count", 2}, {"status", 500}}}}, true, ""},
        {"a broken connection", {{"dropChunks", 1}}, true, ""},
        {"a 403 on a chunk",
         {{"chunkStatus", {{"count", 1}, {"status", 403}}}},
         false,
         "Forbidden"},
        {"a 503 on every chunk",
         {{"chunkStatus", {{"count", 100}, {"status", 503}}}},
         false,
         "keeps failing"},
        {"an expired session", {{"sessionLifetimeMs", 1}}, false, "expired"},
        // Answered "go on" without keeping a byte, again and again.
        {"a 308 that keeps nothing", {{"keepNothing", true}}, false, "takes no more"},
    };
    const QByteArray content = drivePattern(600000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.setSwitches(c.switches);
        auto repo = repository();
        DriveReports reports;
        const auto file =
            upload(*repo, QStringLiteral("r.bin"), writeLocal(QStringLiteral("r.bin"), content),
                   reports, std::nullopt);
        ASSERT_TRUE(reports.lastDone());
        EXPECT_EQ(bool(file), c.succeeds) << reports.lastErrorText().toStdString();
        if (c.succeeds) {
            EXPECT_FALSE(reports.lastError());
            EXPECT_EQ(peer.item(file->id).value("sha256", ""), sha256Hex(content));
        } else {
            EXPECT_THAT(reports.lastErrorText().toStdString(), testing::HasSubstr(c.error));
        }
        // However the service answers, the chunks sent stay few.
        int chunks = 0;
        for (const json& e : peer.log())
            chunks += e.value("origin", "") == "storage" && e.value("method", "") == "PUT";
        // The limit is 3 + 2 * (5 + 1) = 15 PUTs: the three chunks of the file, and for each of up
        // to six failures in a row a chunk sent in vain and a query of the session. An upload that
        // kept repeating itself would go past it.
        EXPECT_LE(chunks, 3 + 2 * (GoogleDriveRepository::kChunkRetries + 1));
    }
}

// A large file goes in chunks read from the file as they are sent: memory stays flat, the
// service keeping less of a chunk and a 503 on another are resumed from where the session
// stands, and the stored bytes are the file's: a gibibyte in a bounded number of requests.
TEST_F(GoogleDriveRepositoryTest, ALargeFileStreamsInChunksThroughAPartialKeepAndA503) {
    const qint64 size = qint64(1) << 30;
    const QString local = dir.filePath(QStringLiteral("big.bin"));
    // Written sparse, so that a gibibyte of content need not take a gibibyte of disk.
    ASSERT_TRUE(test::writeSparseFile(local, size));
    peer.setSwitches({{"digestOnly", true},
                      {"keepLess", 262144},
                      {"chunkStatus", {{"count", 1}, {"status", 503}}}});
    auto repo = repository();
    DriveReports reports;
    test::PeakGrowth peak;
    // Measured around the upload only; neither writing the file nor hashing it below counts
    // towards the peak.
    peak.start();
    const auto file = upload(*repo, QStringLiteral("big.bin"), local, reports, std::nullopt);
    peak.stop();
    ASSERT_TRUE(file) << reports.lastErrorText().toStdString();
    EXPECT_EQ(file->size, size);
    const json stored = peer.item(file->id);
    EXPECT_EQ(stored.value("length", 0LL), size);
    EXPECT_EQ(stored.value("sha256", ""), test::sha256OfFile(local));
    // The limit is twice the largest chunk of 16 MiB and a small part of the file's 1024 MiB, so a
    // single chunk may be held in memory but not the file.
    EXPECT_LT(peak.mebibytes(), 32.0) << "the upload holds the file in memory";
    // Every chunk whole; the refused and the partly kept chunk sent again from the session's
    // end.
    const std::vector<std::string> ranges = chunkRanges();
    // No chunk is larger than `kChunkSize`, so a gibibyte takes at least 1073741824 / 16777216 =
    // 64 of them.
    ASSERT_GE(ranges.size(), std::size_t(size / GoogleDriveRepository::kChunkSize));
    EXPECT_EQ(ranges.back(), "bytes 1073479680-1073741823/1073741824");
    // The first unit is sent once, and then once more for each of the two failures switched on
    // above, since neither moves the session past byte 0.
    EXPECT_EQ(std::count(ranges.begin(), ranges.end(), "bytes 0-262143/1073741824"), 3);
    ASSERT_TRUE(reports.lastDone());
    EXPECT_FALSE(reports.lastError());
}

TEST_F(GoogleDriveRepositoryTest, NameConflictsAreAskedAlsoInTheRootAndFailedLookupsEndTheUpload) {
    auto repo = repository();
    const QString path = writeLocal(QStringLiteral("n.txt"), "new content");
    const QString existing = peer.seed(json::array({{{"name", "n.txt"}, {"size", 3}}}))[0];
    // Without a folder the root's file of that name is asked about; cancel keeps it.
    DriveReports cancelled;
    EXPECT_FALSE(upload(*repo, QStringLiteral("n.txt"), path, cancelled, std::nullopt));
    // Exactly one question: the conflict is found although the upload named no folder to look in.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(cancelled.lastDone());
    EXPECT_EQ(peer.item(existing).value("length", 0), 3);
    // Replacing keeps the file's id and adds a version.
    fileExistsAnswer = FileExistsOption::overwrite;
    DriveReports replaced;
    const auto file = upload(*repo, QStringLiteral("n.txt"), path, replaced, std::nullopt);
    ASSERT_TRUE(file) << replaced.lastErrorText().toStdString();
    EXPECT_EQ(file->id, existing);
    // The history lists the replaced bytes and the new ones, each as its own version.
    const auto versions = run(repo->loadHistory(existing));
    // Two versions, the seeded bytes and the upload that replaced them; cancelling the first
    // upload added none.
    ASSERT_EQ(versions.size(), 2u);
    QList<QByteArray> versionBytes;
    for (const FileHistory& v : versions) {
        const QString target = dir.filePath(QStringLiteral("v%1.txt").arg(v.version));
        DriveReports got;
        run(repo->downloadRevision(v, target, got.download(), nullptr));
        versionBytes << test::readFile(target);
    }
    // Sorted so that the check rests on the bytes of the versions and not on the order in which
    // they were listed. The expected array is given its length because its first byte is 0, which
    // would otherwise end the string.
    std::sort(versionBytes.begin(), versionBytes.end());
    // The seeded file's three bytes are 0, 1, 2.
    EXPECT_EQ(versionBytes, QList<QByteArray>({QByteArray("\0\1\2", 3), "new content"}));
    // Replacing goes to the upload address of the existing id. That is why the id stays the same
    // and the history grows, where a new upload would leave two files of one name.
    EXPECT_THAT(requests("api"), testing::Contains(testing::StartsWith(
                                     "PATCH /upload/drive/v3/files/" + existing.toStdString())));
    // Keeping both finds a free name.
    fileExistsAnswer = FileExistsOption::keepAsCopy;
    DriveReports copied;
    const auto copy = upload(*repo, QStringLiteral("n.txt"), path, copied, std::nullopt);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("n_1.txt"));
    // A look-up the service fails is no "no such file": nothing is uploaded.
    peer.setSwitches({{"fail", {{"count", 5}, {"status", 500}, {"path", "/drive/v3/files"}}}});
    DriveReports failed;
    // No exception leaves the upload: the failed look-up arrives as the error of the final report,
    // together with an empty result.
    EXPECT_FALSE(upload(*repo, QStringLiteral("fresh.txt"), path, failed, std::nullopt));
    EXPECT_TRUE(failed.lastDone());
    EXPECT_TRUE(failed.lastError());
    peer.setSwitches(json::object());
    // With the failure switched off the look-up gives a true answer, and it shows that the failed
    // upload left no file behind.
    EXPECT_FALSE(run(repo->checkIfFileWithNameExists(std::nullopt, QStringLiteral("fresh.txt"))));
}

// The content would take three chunks. The token is cancelled at the first report, so a single PUT
// in the log proves that the upload checks the token before it sends the next chunk.
TEST_F(GoogleDriveRepositoryTest, CancellingBetweenChunksReportsCancelled) {
    auto repo = repository();
    auto cancel = std::make_shared<CorvantaCancelToken>();
    DriveReports reports;
    // Cancelled after the first chunk's report.
    reports.onReport = [&] { cancel->cancel(); };
    const auto file = upload(*repo, QStringLiteral("c.bin"),
                             writeLocal(QStringLiteral("c.bin"), drivePattern(600000)), reports,
                             std::nullopt, cancel);
    EXPECT_FALSE(file);
    ASSERT_TRUE(reports.lastDone());
    ASSERT_TRUE(reports.lastError());
    EXPECT_EQ(reports.lastErrorText(), QString::fromUtf8(ActionException::canceled().what()));
    EXPECT_EQ(chunkRanges().size(), 1u);
}

// Reads one uploaded file back in three ways, to a path, into memory and as a stream, and then
// checks that failed downloads leave nothing at their target.
TEST_F(GoogleDriveRepositoryTest, DownloadsWriteWholeFilesOrNothing) {
    auto repo = repository();
    const QByteArray content = drivePattern(700000, 11);
    DriveReports up;
    const auto file = upload(*repo, QStringLiteral("d.bin"),
                             writeLocal(QStringLiteral("d.bin"), content), up, std::nullopt);
    ASSERT_TRUE(file);
    DriveReports reports;
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    run(repo->downloadFile(*file, target, reports.download(), nullptr));
    EXPECT_EQ(test::readFile(target), content);
    ASSERT_TRUE(reports.lastDone());
    EXPECT_FALSE(reports.lastError());
    // At least one report of progress has to come before the final one.
    EXPECT_GE(reports.all.size(), 2u);
    EXPECT_EQ(run(repo->downloadFileBytes(*file, nullptr, nullptr)), content);
    QByteArray streamed;
    bool last = false;
    // The pieces are joined in the order they arrive. `last` keeps the flag of the latest call, so
    // it is true at the end only if the final piece was the one marked as last.
    run(repo->downloadFileStream(
        *file, [&](double, bool isLast, qint64 total, qint64, const QByteArray& piece) {
            EXPECT_EQ(total, content.size());
            streamed += piece;
            last = isLast;
        }));
    EXPECT_EQ(streamed, content);
    EXPECT_TRUE(last);

    // A missing file, a refused one, a cancelled download: done with an error, no file.
    struct Case {
        const char* name;
        json switches;
        bool cancel;
    };
    for (const Case& c : {Case{"404", {{"fail", {{"count", 1}, {"status", 404}}}}, false},
                          Case{"403", {{"fail", {{"count", 1}, {"status", 403}}}}, false},
                          Case{"cancelled", json::object(), true}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches(c.switches);
        // A new token for each case, since a cancelled one must not reach the next. It is
        // cancelled before the download begins, so that case covers a transfer that never gets
        // going.
        auto token = std::make_shared<CorvantaCancelToken>();
        if (c.cancel) token->cancel();
        DriveReports failed;
        const QString missing = dir.filePath(QStringLiteral("missing-%1.bin").arg(c.name));
        // Download errors are reported and not thrown, so `run` returns normally here and the
        // reports have to be checked.
        run(repo->downloadFile(*file, missing, failed.download(), token));
        EXPECT_TRUE(failed.lastDone());
        EXPECT_TRUE(failed.lastError());
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST_F(GoogleDriveRepositoryTest, ErrorsCarryTheServicesMessage) {
    auto repo = repository();
    struct Case {
        int status;
        const char* message;
    };
    for (const Case c :
         {Case{404, "File not found"}, Case{403, "does not have sufficient permissions"},
          Case{500, "Internal Error"}}) {
        SCOPED_TRACE(c.status);
        // Only one request fails. If the repository repeated the read after a 500, the second
        // answer would no longer be that 500, and the status check below would notice.
        peer.setSwitches({{"fail", {{"count", 1}, {"status", c.status}}}});
        try {
            run(repo->getFileById(QStringLiteral("x")));
            // Without this a call that raises nothing would pass the test. An exception of another
            // type is not caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const HttpStatusError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
    // A listing without its files is an error, not an empty folder.
    peer.setSwitches({{"missingFiles", true}});
    // The error names the path of the missing field, hence the search for "files" in its text.
    EXPECT_THAT(run(driveErrorOf(repo->getRoot())).toStdString(), testing::HasSubstr("files"));
}

TEST_F(GoogleDriveRepositoryTest, BusyServicesAreWaitedOutAndExpiredTokensRenewedOnce) {
    auto repo = repository();
    peer.seedMany(3);
    peer.setSwitches({{"throttle", {{"count", 2}, {"retryAfter", 7}}}});
    const QDateTime start = clock.now();
    const FileManagerDirectory root = run(repo->getRoot());
    EXPECT_EQ(root.files.size(), 3u);
    // Two refusals that each ask for 7 seconds make at least 14 on the fake clock.
    EXPECT_GE(start.secsTo(clock.now()), 14);
    peer.setSwitches(json::object());
    // The token expires: one refresh, then the request goes through.
    peer.expireToken(QStringLiteral("token-1"));
    EXPECT_EQ(run(repo->getRoot()).files.size(), 3u);
    // One refresh, and the repeated request below carries its token. That the listing came back
    // complete shows that the caller never sees the 401.
    EXPECT_EQ(refreshes, 1);
    const json log = peer.log();
    EXPECT_EQ(log.back()["headers"].value("authorization", ""), "Bearer token-2");
}

TEST_F(GoogleDriveRepositoryTest, LinksPermissionsVersionsAndPreviews) {
    auto repo = repository();
    const QString id = peer.seed(json::array({{{"name", "s.txt"}, {"size", 4}, {"revisions", 12}},
                                              {{"name", "doc"},
                                               {"native", true},
                                               {"mimeType", "application/vnd.google-apps.document"},
                                               {"revisions", 2}}}))[0];
    // A native document of its own, whose revisions are read further down as those that carry no
    // size.
    const QString native =
        peer.seed(json::array({{{"name", "doc2"},
                                {"native", true},
                                {"mimeType", "application/vnd.google-apps.document"},
                                {"revisions", 2}}}))[0];
    EXPECT_EQ(run(repo->createShareableLink(id)),
              QStringLiteral("https://drive.test/file/d/%1/view").arg(id));
    // Grants write access to anyone with the link until the given day. The date has the form
    // day.month.year and is sent to the service as a UTC time.
    run(repo->createCustomSharableLink(id, QStringLiteral("31.12.2025"), std::nullopt,
                                       AccessibilityOption::anyoneWithTheLink, RoleOption::write,
                                       {}, false));
    // Sharing with specific people grants one permission per address, so this call makes two.
    run(repo->createCustomSharableLink(
        id, std::nullopt, std::nullopt, AccessibilityOption::specificPeople, RoleOption::read,
        {QStringLiteral("a@example.test"), QStringLiteral("b@example.test")}, false));
    const auto permissions = run(repo->listPermissions(id));
    ASSERT_TRUE(permissions);
    // One from the plain link, one from the custom link and two from the addresses, in the order
    // they were granted.
    ASSERT_EQ(permissions->size(), 4u);
    EXPECT_EQ((*permissions)[0].roles, QStringList{QStringLiteral("reader")});
    EXPECT_EQ((*permissions)[1].roles, QStringList{QStringLiteral("writer")});
    ASSERT_TRUE((*permissions)[3].grantedToUser);
    EXPECT_EQ((*permissions)[3].grantedToUser->email, QStringLiteral("b@example.test"));
    // The link's permission carries its expiry as the service reads it.
    std::vector<json> granted;
    // Picks the grants out of the log in the order they were sent, so the indexes below follow the
    // calls above.
    for (const json& e : peer.log())
        if (e.value("method", "") == "POST" &&
            e.value("url", "").find("/permissions") != std::string::npos)
            granted.push_back(e.value("body", json()));
    // The plain link, the custom one with its expiry, then one per person.
    ASSERT_EQ(granted.size(), 4u);
    EXPECT_EQ(granted[1].value("type", ""), "anyone");
    EXPECT_EQ(granted[1].value("role", ""), "writer");
    // The expected value comes from the same helper, so this checks that the expiry reaches the
    // request under this key and not how the date is converted. The loop below checks that grants
    // without an expiry leave the key out altogether.
    EXPECT_EQ(granted[1].value("expirationDateTime", ""),
              linkExpiryUtc("31.12.2025")->toStdString());
    for (const std::size_t i : {0u, 2u, 3u})
        EXPECT_FALSE(granted[i].contains("expirationDateTime")) << granted[i].dump();
    EXPECT_EQ(granted[3].value("emailAddress", ""), "b@example.test");
    // The item has four permissions but one web link, and so one entry.
    const auto links = run(repo->getAllShareableLinks(id, false));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, QStringLiteral("id"));

    const auto history = run(repo->loadHistory(id));
    // Twelve revisions, because versions are texts: sorted as text, "9" would come before "12".
    // With more than nine, the order shows that the numbering follows the list.
    ASSERT_EQ(history.size(), 12u);
    EXPECT_EQ(history.front().version, QStringLiteral("12"));
    EXPECT_EQ(history.back().version, QStringLiteral("1"));
    EXPECT_EQ(history.back().size, 10);
    EXPECT_EQ(history.front().updatedBy, QStringLiteral("Peer User"));
    // Revisions of native documents have no size.
    const auto nativeHistory = run(repo->loadHistory(native));
    ASSERT_EQ(nativeHistory.size(), 2u);
    EXPECT_EQ(nativeHistory[0].size, 0);
    DriveReports reports;
    const QString target = dir.filePath(QStringLiteral("rev.bin"));
    run(repo->downloadRevision(history.back(), target, reports.download(), nullptr));
    // Ten bytes, the size the history gave for version 1, so the revision was fetched and not the
    // current content of 4 bytes.
    EXPECT_EQ(test::readFile(target).size(), 10);

    const auto preview = run(repo->loadPreviewImage(id));
    ASSERT_TRUE(preview && preview->url);
    // The preview image is served from the storage origin, outside the addresses that get the
    // connection's token.
    EXPECT_TRUE(preview->url->startsWith(peer.storageOrigin()));
    EXPECT_EQ(run(repo->loadPreviewUri(id)),
              QStringLiteral("https://drive.test/file/d/%1/view").arg(id));
    // The item is read from the service first, so the page opened belongs to the file as it stands
    // there.
    run(repo->openFileInBrowser(AnyItem(*run(repo->getFileById(id)))));
    ASSERT_EQ(openedWeb.size(), 1u);
    // Searching for people is answered with an empty list, without a request to the service.
    EXPECT_TRUE(run(repo->searchUsers(QStringLiteral("a"))).empty());
}
