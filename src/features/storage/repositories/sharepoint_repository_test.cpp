// The Microsoft Graph repository against the Graph peer (tests/peers/graph): addresses, paging,
// item changes, upload sessions, downloads, copies, sharing and the tokens on the wire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "features/storage/interfaces/upload_metadata_backend.h"
#include "features/storage/repositories/file_exists_question.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/repository_errors.h"
#include "features/storage/repositories/sharepoint_mapping.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "peers/graph/graph_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/json_fields.h"
#include "utils/name_cleaners.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::runTaskDriving;
using nlohmann::json;

namespace {

// The expected addresses in the tests spell this id out as `drives/lib-1/`, so changing the value
// here means changing those strings too.
const QString kGraphDrive = QStringLiteral("lib-1");

// Keeps each document it is handed and finishes at once, without failing. The lists grow over a
// whole test, so a test that counts entries per case has to clear them between cases, as the chunk
// test does with `tags`.
struct RecordingMetadataBackend : IUploadMetadataBackend {
    std::vector<UploadedDocument> tags, types, trained;
    QCoro::Task<void> registerTags(UploadedDocument d) override {
        tags.push_back(std::move(d));
        co_return;
    }
    QCoro::Task<void> setDocumentType(UploadedDocument d) override {
        types.push_back(std::move(d));
        co_return;
    }
    QCoro::Task<void> trainDocumentType(UploadedDocument d) override {
        trained.push_back(std::move(d));
        co_return;
    }
};

// Collects progress reports in the order they arrive, so a test can look at how a transfer ended.
// The callbacks capture `this`: the object has to stay where it is until the task that reports to
// it has finished.
struct GraphReports {
    std::vector<std::tuple<double, bool, std::optional<ActionException>>> all;
    UploadProgress upload() {
        return [this](double p, bool done, const std::optional<ActionException>& e) {
            all.emplace_back(p, done, e);
        };
    }
    // Same record as for uploads. The fourth argument of a download report, an optional string, is
    // dropped.
    DownloadProgress download() {
        return [this](double p, bool done, const std::optional<ActionException>& e,
                      const std::optional<QString>&) { all.emplace_back(p, done, e); };
    }
    // The last report: done, with or without an error.
    std::optional<ActionException> lastError() const { return std::get<2>(all.back()); }
    // Answers false while nothing has been reported. lastError() reads back() and so needs at
    // least one report, which is why most tests assert this first.
    bool lastDone() const { return !all.empty() && std::get<1>(all.back()); }
};

// Byte i is (i + seed) % 251. As 251 is prime, the pattern does not line up with chunk sizes: the
// chunk starting at 327680 begins with value 125, not 0, so a lost, doubled or swapped chunk
// changes the digest. The peer fills seeded files the same way, which the opening test relies on.
QByteArray graphPattern(qint64 size, int seed = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char((i + seed) % 251);
    return bytes;
}

class GraphRepositoryTest : public testing::Test {
protected:
    // One peer serves every test of the fixture, so its items, switches, tokens and log carry over
    // until reset() is called.
    test::GraphPeer& peer = test::GraphPeer::shared();
    // The clock handed to the repository and its clients (throttle waits, copy polls, the
    // watch of opened copies).
    test::FakeClock clock;
    // Owned here and handed to repositories as a raw pointer. It is declared after `clock`, so it
    // is destroyed before the clock its throttle step refers to.
    std::unique_ptr<HttpClient> authorised;
    RecordingMetadataBackend backend;
    QTemporaryDir dir;
    // Counted by the refresh hook, which also numbers the new token by it: the first refresh makes
    // this 1 and answers `token-2`.
    int refreshes = 0;
    // The refresh hook does not write its new token here, so readToken goes on answering
    // `token-1`. The interceptor has to keep the refreshed token itself, or each later request
    // would be refused and refreshed again.
    QString currentToken = QStringLiteral("token-1");
    // Filled by the openUrl service, which sorts what it is given by the kind of address. One
    // openFile call is judged by which of these three lists grew.
    std::vector<QString> openedLocal;
    std::vector<QUrl> openedWeb;
    std::vector<QString> officeUris;
    // The answer to name conflicts; none: every question is answered `cancel`.
    std::optional<FileExistsOption> fileExistsAnswer;

    // Runs before each test. The reset is followed by acceptToken, and tests that reset the peer
    // between cases repeat that pair before they send anything.
    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        // The connection's client as the program builds it: the throttle step outside the token
        // step, which sends the token only to the Graph root and refreshes once after a 401.
        authorised = std::make_unique<HttpClient>(std::chrono::seconds(30));
        // Takes the fake clock, so a wait asked for by the service passes only when a test drives
        // the clock and costs no real time.
        authorised->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
        TokenRefreshHooks hooks;
        hooks.readToken = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return currentToken;
        };
        hooks.authorization = [](const QString& t) { return "Bearer " + t.toUtf8(); };
        // The token never counts as expired beforehand, so a refresh can come only from a 401.
        // That makes the number of refreshes in the tests predictable.
        hooks.expired = [] { return false; };
        hooks.refresh = [this]() -> QCoro::Task<QString> {
            ++refreshes;
            co_return QStringLiteral("token-%1").arg(refreshes + 1);
        };
        const QUrl root(peer.base());
        // Compares origins, not host names alone: the peer's API and storage origins are told
        // apart this way, and a request to storage keeps its headers free of the token. `root` is
        // captured by value because it is a local variable.
        hooks.ownsAddress = [root](const QUrl& url) { return sameOrigin(root, url); };
        authorised->addInterceptor(std::make_shared<RefreshingInterceptor>(hooks));
    }

    // Looks at the log since the last reset. In tests that reset the peer for each case, this
    // covers the last case.
    void TearDown() override {
        // No request to the storage origin ever carried the connection's token.
        for (const json& entry : peer.log()) {
            if (entry.value("origin", "") == "storage") {
                EXPECT_FALSE(entry["headers"].contains("authorization")) << entry.dump();
            }
        }
    }

    // Builds a new repository on the fixture's services. `key` selects the connection kind, which
    // decides the form of the addresses. Two repositories made in one test share the authorised
    // client, the clock and the backend, but each has its own plain client.
    std::unique_ptr<SharePointRepository> repository(const QString& key = QStringLiteral("SP"),
                                                     const QString& drive = kGraphDrive) {
        DocumentLibraryInfo info;
        info.lib.id = drive;
        info.lib.name = QStringLiteral("Documents");
        // The blank is percent-encoded here. openUrl decodes Office addresses before recording
        // them, so the opening test expects `Shared Documents` with a plain blank.
        info.lib.webUrl = QStringLiteral("https://sharepoint.test/sites/peer/Shared%20Documents");
        info.tenantId = QStringLiteral("t1");
        RepositoryServices services;
        // Answers the same client whatever connection is asked for. The raw pointer leaves
        // ownership with the fixture.
        services.connectionClient = [this](const QString&) { return authorised.get(); };
        // A client without the token step, for addresses that must not see the connection's token.
        // TearDown fails if a storage request went through the authorised client with the header
        // on it.
        services.plainClient = makePlainClient(clock, std::chrono::seconds(30));
        services.clock = &clock;
        services.graphBaseUrl = QUrl(peer.base());
        services.uploadMetadata = &backend;
        // Local copies, web addresses and Office URIs all reach the system's opener.
        services.openUrl = [this](const QUrl& url) {
            // The order of the checks sorts the addresses: local files first, then https, and
            // whatever is left goes to `officeUris`, whatever its scheme. Office addresses are
            // stored decoded so that tests can compare readable text.
            if (url.isLocalFile())
                openedLocal.push_back(url.toLocalFile());
            else if (url.scheme() == QLatin1String("https"))
                openedWeb.push_back(url);
            else
                officeUris.push_back(QUrl::fromPercentEncoding(url.toEncoded()));
            // Reports success for each address, so the tests do not cover what happens when the
            // system has no program to open it.
            return true;
        };
        services.askFileExists = [this](std::optional<QString>, QString,
                                        QString) -> QCoro::Task<FileExistsOption> {
            // Read when the question is asked, not when the repository is built, so a test can
            // change the answer between two uploads of one repository.
            co_return fileExistsAnswer.value_or(FileExistsOption::cancel);
        };
        return std::make_unique<SharePointRepository>(info, key, services);
    }

    // The Graph requests of the log since `from`, as "METHOD path?query" (decoded).
    std::vector<std::string> apiRequests(std::size_t from = 0) {
        // `from` counts entries of the whole log, storage requests included, so it has to come
        // from peer.log().size() and not from the size of an earlier result of this method.
        std::vector<std::string> out;
        const json log = peer.log();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].value("origin", "") == "api")
                out.push_back(
                    log[i].value("method", "") + " " +
                    QUrl::fromPercentEncoding(QByteArray::fromStdString(log[i].value("url", "")))
                        .toStdString());
        return out;
    }
    // The peer's log entries of listing pages that start at entry `skip` (a next link's
    // $skiptoken).
    std::vector<json> pageRequests(int skip) {
        // The closing `(&|$)` keeps 200 from matching a token of 2000. The address is decoded
        // before matching because the dollar sign of the parameter may arrive percent-encoded.
        const QRegularExpression token(QStringLiteral("[?&]\\$skiptoken=%1(&|$)").arg(skip));
        std::vector<json> out;
        for (const json& entry : peer.log())
            if (token
                    .match(QUrl::fromPercentEncoding(
                        QByteArray::fromStdString(entry.value("url", ""))))
                    .hasMatch())
                out.push_back(entry);
        return out;
    }
    // Covers the chunks of upload sessions, the bytes of downloads and also a request that
    // followed a foreign page link, which is why the paging test expects this list to be empty.
    std::vector<json> storageRequests() {
        std::vector<json> out;
        for (const json& entry : peer.log())
            if (entry.value("origin", "") == "storage") out.push_back(entry);
        return out;
    }
    QString writeLocal(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        test::writeFile(path, content);
        return path;
    }
    // Writes what graphPattern(size) would hold, without building a large file in memory. A size
    // of 0 skips the loop and leaves an empty file.
    QString writeLocalPattern(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // An ASSERT cannot be used here, as it returns without a value and this method answers a
        // string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A whole number of 251-byte periods, so each piece starts again at value 0 exactly where
        // the pattern would. With another size the pattern would break at the seams and differ
        // from graphPattern.
        constexpr qint64 kPiece = 251 * 4096;
        const QByteArray piece = graphPattern(kPiece);
        for (qint64 written = 0; written < size; written += kPiece)
            file.write(piece.constData(), std::min(kPiece, size - written));
        return path;
    }
    // Reads the file through the hash piece by piece, so the 100 MiB case does not need the
    // content in memory. A file that cannot be opened gives an empty array.
    static QByteArray digest(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result();
    }
    // The id is asked from the peer on each call, so a folder made after a reset carries the id
    // that is valid then.
    FileManagerDirectory top() {
        FileManagerDirectory root;
        root.id = peer.rootId(kGraphDrive);
        root.isRoot = true;
        return root;
    }
    // A new folder of `count` files, seeded on the peer; answers its id.
    QString seededFolder(int count) {
        // seed() answers the new ids in the order of the entries given, so [0] is the folder. The
        // files are then put under that id.
        const QString id =
            peer.seed(kGraphDrive, json::array({{{"name", "Big"}, {"folder", true}}}))[0];
        peer.seedMany(kGraphDrive, count, id);
        return id;
    }
    // Sets nothing but the id, so tests that list, create or load through it also show that the
    // repository needs no other field of the folder for that.
    FileManagerDirectory folderOf(const QString& id) {
        FileManagerDirectory folder;
        folder.id = id;
        return folder;
    }
};

// Ends with the error text of a task, or "done".
template <class T>
QCoro::Task<QString> graphErrorOf(QCoro::Task<T> task) {
    // Lets a test compare an error as plain text. The task is a by-value parameter and so lives in
    // this coroutine's frame until it has been awaited; its result is thrown away. Exceptions not
    // derived from std::exception pass through to runTask.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QStringLiteral("done");
}

}  // namespace

// Makes the same calls for each connection kind and compares the requests in the order the peer
// received them. Within one kind the two forms mix: listings, file lookups, plain links and
// versions use the drive form, while creating folders, custom links and permissions use the
// personal form.
TEST_F(GraphRepositoryTest, EachConnectionKindAddressesItsDriveInTheRightForm) {
    struct Case {
        const char* key;
        const char* driveForm;     // drives/{id}/
        const char* personalForm;  // me/drive/ for OneDrive, else the drive form
    };
    for (const Case c : {Case{"SP", "drives/lib-1/", "drives/lib-1/"},
                         Case{"OneDriveB", "drives/me/", "me/drive/"},
                         Case{"OneDriveP", "drives/me/", "me/drive/"},
                         Case{"Dorvik", "drives/lib-1/", "drives/lib-1/"}}) {
        SCOPED_TRACE(c.key);
        // Empties the log, so apiRequests() without a start index holds the requests of this kind
        // alone.
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        auto repo = repository(QString::fromLatin1(c.key));
        // The OneDrive kinds address drive `me` although `lib-1` was passed in, so the file is
        // seeded into the drive the repository names and not into kGraphDrive.
        const QString drive = repo->driveId();
        const std::vector<QString> ids = peer.seed(drive, json::array({{{"name", "a.txt"}}}));
        runTask(repo->getRoot());
        runTask(repo->createDirectory(QStringLiteral("New")));
        runTask(repo->getFile(ids[0]));
        runTask(repo->createShareableLink(ids[0]));
        runTask(repo->createCustomSharableLink(ids[0], {}, {}, AccessibilityOption::inOrganisation,
                                               RoleOption::read, {}, false));
        runTask(repo->listPermissions(ids[0]));
        runTask(repo->loadHistory(ids[0]));
        const std::string d = c.driveForm, p = c.personalForm, id = ids[0].toStdString();
        const std::string full =
            "id,createdDateTime,lastModifiedDateTime,name,size,folder,parentReference,createdBy,"
            "lastModifiedBy,webUrl";
        // The root and its children are asked for together, so they may arrive in either order.
        std::vector<std::string> sent = apiRequests();
        // The two ranges below are cut at begin() + 2, which needs at least two entries. It has to
        // be an ASSERT, because an EXPECT would let the test go on past the end of the vector.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_THAT(
            std::vector<std::string>(sent.begin(), sent.begin() + 2),
            testing::UnorderedElementsAre("GET /v1.0/" + d + "root?select=id,size",
                                          "GET /v1.0/" + d + "root/children?select=" + full));
        // These calls ran one after the other, so their order is fixed. The single-file lookup
        // asks for the same fields without the last one: cutting 7 characters removes `,webUrl`.
        EXPECT_THAT(std::vector<std::string>(sent.begin() + 2, sent.end()),
                    testing::ElementsAre("POST /v1.0/" + p + "items/root/children",
                                         "GET /v1.0/" + d + "items/" + id +
                                             "?select=" + full.substr(0, full.size() - 7),
                                         "POST /v1.0/" + d + "items/" + id + "/createLink",
                                         "POST /v1.0/" + p + "items/" + id + "/createLink",
                                         "GET /v1.0/" + p + "items/" + id + "/permissions",
                                         "GET /v1.0/" + d + "items/" + id + "/versions"));
    }
}

// The peer serves pages of 200 entries, so 1050 files make five full pages and one of 50. The
// three broken cases all end at 400: a repeated link and a page of known items stop the listing
// quietly, a foreign link raises an error.
TEST_F(GraphRepositoryTest, PagingFollowsOnlyTheServicesLinksAndStopsOnRepeats) {
    struct Case {
        const char* name;
        json switches;
        std::size_t expectedItems;
        bool foreign;
    };
    const Case cases[] = {
        {"six pages", json::object(), 1050, false},
        {"a repeated link", {{"repeatLinkAtPage", 2}}, 400, false},
        {"a page of known items", {{"knownItemsAtPage", 3}}, 400, false},
        {"a foreign link", {{"foreignLinkAtPage", 2}}, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.setSwitches(c.switches);
        const QString folderId = seededFolder(1050);
        auto repo = repository();
        FileManagerDirectory folder = runTask(repo->getDirectory(folderOf(folderId)));
        EXPECT_EQ(folder.files.size(), 200u);
        QString error;
        // The limit of 20 rounds is well above the six pages needed. It keeps a listing that never
        // runs out of links from hanging the test, which then fails on the item count.
        for (int page = 0; page < 20 && folder.repositoryNextLink && error.isEmpty(); ++page) {
            try {
                // If loadMore throws, the assignment does not happen and `folder` keeps its
                // entries. In the foreign case the first call brings the list to 400 and the
                // second throws, so 400 is still what is counted below.
                folder = runTask(repo->loadMore(folder));
            } catch (const ForeignPageLinkError& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        EXPECT_EQ(folder.files.size(), c.expectedItems);
        // A set of ids as large as the list shows that no entry was added twice, which the count
        // alone would not tell.
        QSet<QString> ids;
        for (const auto& f : folder.files) ids.insert(f.id);
        EXPECT_EQ(std::size_t(ids.size()), folder.files.size());
        EXPECT_EQ(!error.isEmpty(), c.foreign) << error.toStdString();
        // Nothing went to the foreign address.
        EXPECT_TRUE(storageRequests().empty());
    }
    // The root pages like any folder.
    peer.reset();
    peer.acceptToken(QStringLiteral("token-1"));
    // 250 entries make one full page and one of 50. After the second there must be no link left,
    // or a caller would go on offering more.
    peer.seedMany(kGraphDrive, 250);
    auto repo = repository();
    FileManagerDirectory root = runTask(repo->getRoot());
    ASSERT_TRUE(root.repositoryNextLink);
    root = runTask(repo->loadMore(root));
    EXPECT_EQ(root.files.size(), 250u);
    EXPECT_FALSE(root.repositoryNextLink);
}

// Reading one page sends the request for the next, and loadMore has to use that answer instead of
// asking again. The log shows both halves: the early request, and a single request for each page
// at the end.
TEST_F(GraphRepositoryTest, TheNextPageIsAskedForWhileAPageIsReadAndServesTheNextLoad) {
    const QString folderId = seededFolder(1050);
    auto repo = repository();
    FileManagerDirectory folder = runTask(repo->getDirectory(folderOf(folderId)));
    // Asked for before anyone loads more.
    EXPECT_TRUE(test::waitUntil([&] { return !pageRequests(200).empty(); }));
    while (folder.repositoryNextLink) folder = runTask(repo->loadMore(folder));
    EXPECT_EQ(folder.files.size(), 1050u);
    // Each page was asked for once.
    for (int skip = 200; skip <= 1000; skip += 200) {
        SCOPED_TRACE(skip);
        EXPECT_EQ(pageRequests(skip).size(), 1u);
    }
    EXPECT_TRUE(pageRequests(1200).empty());
}

// The peer holds back the second page, so the request for it is surely open when the listing is
// dropped. Each case then expects the peer to see that request aborted, and for the two item
// changes also that loadMore asks for the page anew.
TEST_F(GraphRepositoryTest, APageAskedForAheadIsCancelledWhenTheListingIsDropped) {
    // `drop` gets the owning pointer by reference, since one case destroys the repository itself.
    // The cases that go on need both the repository and the old folder record afterwards.
    struct Case {
        const char* name;
        // What drops the listing whose second page is on its way.
        std::function<void(std::unique_ptr<SharePointRepository>&, const FileManagerDirectory&)>
            drop;
        // The listing goes on afterwards and asks for the page again.
        bool goesOn;
    };
    const Case cases[] = {
        {"the repository goes", [](auto& repo, const auto&) { repo.reset(); }, false},
        {"an item is created",
         [](auto& repo, const auto&) { runTask(repo->createDirectory(QStringLiteral("New"))); },
         true},
        {"an item is renamed",
         [](auto& repo, const auto& folder) {
             runTask(repo->renameItem(false, folder.files[0].id, QStringLiteral("renamed.txt")));
         },
         true},
        {"the folder is listed anew",
         [](auto& repo, const auto& folder) { runTask(repo->getDirectory(folder)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        const QString folderId = seededFolder(450);
        // Set before the folder is listed, because the second page is requested as soon as the
        // first is read. Set later, the page could already have been answered and there would be
        // nothing to abort.
        peer.setSwitches({{"holdPage", 2}});
        auto repo = repository();
        FileManagerDirectory folder = runTask(repo->getDirectory(folderOf(folderId)));
        ASSERT_TRUE(test::waitUntil([&] { return !pageRequests(200).empty(); }));
        c.drop(repo, folder);
        EXPECT_TRUE(test::waitUntil([&] {
            const std::vector<json> second = pageRequests(200);
            // Looks at the first request for the page. Listing the folder anew sends another
            // request for the same page, and that one is not the one to be aborted.
            return !second.empty() && second.front().value("aborted", false);
        }));
        if (!c.goesOn) continue;
        // Ends the hold, or the repeated request for page 2 would wait like the first.
        peer.setSwitches(json::object());
        folder = runTask(repo->loadMore(folder));
        // The 200 entries of the first page and 200 of the second; the last 50 of the 450 are not
        // loaded here. The two requests counted next are the aborted one and its repeat.
        EXPECT_EQ(folder.files.size(), 400u);
        EXPECT_EQ(pageRequests(200).size(), 2u);
    }
}

// Checks two layers. An answer of the wrong shape must fail the listing with some text, and an
// entry lacking a required field must fail its reader with JsonFieldError instead of being filled
// with defaults.
TEST_F(GraphRepositoryTest, AnAnswerThatIsNotAListingIsAClearError) {
    auto repo = repository();
    const FileManagerDirectory root = top();
    for (const json& switches : {json{{"notObject", true}}, json{{"dropValue", true}}}) {
        SCOPED_TRACE(switches.dump());
        peer.setSwitches(switches);
        const QString error = runTask(graphErrorOf(repo->getDirectory(root)));
        EXPECT_NE(error, "done");
        EXPECT_FALSE(error.isEmpty());
    }
    // Entries the mapping cannot read: no size, no dates.
    const json good = {{"id", "x"},
                       {"name", "a"},
                       {"size", 1},
                       {"createdDateTime", "2026-01-01T10:00:00Z"},
                       {"lastModifiedDateTime", "2026-01-02T10:00:00Z"},
                       {"parentReference", {{"id", "p"}}}};
    // Shows that the complete entry can be read, so each failure below is due to the one field
    // that was removed or spoiled.
    EXPECT_EQ(graph::file(good).size, 1);
    for (const char* missing :
         {"size", "createdDateTime", "lastModifiedDateTime", "parentReference"}) {
        SCOPED_TRACE(missing);
        json entry = good;
        entry.erase(missing);
        EXPECT_THROW(graph::file(entry), JsonFieldError);
        // One unreadable entry fails its whole page; it is not left out, so a user never sees a
        // listing that silently lacks a file.
        EXPECT_THROW(graph::listingPage(json{{"value", json::array({entry})}}), JsonFieldError);
    }
    json badDate = good;
    badDate["createdDateTime"] = "yesterday";
    EXPECT_THROW(graph::file(badDate), JsonFieldError);
}

// Takes each name through creating, finding, filtering, renaming and uploading. The names hold
// characters with a meaning in query strings, in quoted filter values or in the `%` escapes of
// addresses, so a missing escape at one step shows as a wrong name or an item not found.
TEST_F(GraphRepositoryTest, AwkwardNamesSurviveCreateRenameFilterAndUpload) {
    auto repo = repository();
    // 251 letters and the four characters of `.txt` give 255 in all.
    const QString long255 = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    for (const QString& name :
         {QStringLiteral("O'Brien's \"quotes\""), QStringLiteral("hash # and % and + and & too"),
          QStringLiteral("line\nbreak"), long255}) {
        SCOPED_TRACE(name.toStdString());
        const FileManagerDirectory created = runTask(repo->createDirectory(name));
        // Creating a folder drops the line break, so `line\nbreak` is stored as `linebreak`. The
        // search below still uses the raw name, which works only if it cleans the name as the
        // creation does.
        const QString stored = QString(name).remove(QLatin1Char('\n'));
        EXPECT_EQ(created.name, stored);
        const auto found = runTask(repo->checkIfFolderWithNameExists(std::nullopt, name));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, created.id);
        // Filters by the first 12 characters. For the first name that is `O'Brien's "q`, which
        // holds both kinds of quotes.
        const FileManagerDirectory filtered = runTask(repo->getRoot(stored.left(12)));
        EXPECT_TRUE(std::any_of(filtered.directories.begin(), filtered.directories.end(),
                                [&](const auto& d) { return d.id == created.id; }));
        // Renaming the folder also gives up the name `stored`, which the upload below then uses
        // for a file in the same place.
        const auto renamed =
            runTask(repo->renameItem(true, created.id, stored + QStringLiteral("!")));
        ASSERT_TRUE(renamed);
        EXPECT_EQ(std::get<FileManagerDirectory>(*renamed).name, stored + QStringLiteral("!"));
        // Uploads clean only the characters the service refuses.
        GraphReports reports;
        // The last argument is true here and in the other uploads without a question about
        // existing files; the last test passes false to be asked. `nullptr` as cancel token means
        // the upload cannot be cancelled.
        const auto file = runTask(
            repo->uploadLocalFile(stored, writeLocal(QStringLiteral("up.bin"), "abc"), top(), {},
                                  reports.upload(), nullptr, {}, nullptr, std::nullopt, true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->name, replaceSpecialChars(stored));
        EXPECT_TRUE(runTask(repo->checkIfFileWithNameExists(top().id, file->name)));
    }
}

// Compares the content ranges on the wire with an exact list and the digest of what the peer
// stored with the local file. The ranges show where the chunks are cut, the digest that the right
// bytes were in them.
TEST_F(GraphRepositoryTest, UploadsGoInChunksOfTheServicesUnitAndArriveWhole) {
    struct Case {
        qint64 size;
        std::vector<std::string> ranges;
        int expectedStatus;
    };
    const qint64 mib100 = 100LL * 1024 * 1024;
    std::vector<std::string> big;
    // 100 MiB divides evenly into 20 chunks of 5242880 bytes, from `bytes 0-5242879/104857600` on.
    // Range ends are inclusive, hence the 5242879.
    for (qint64 at = 0; at < mib100; at += 5242880)
        big.push_back("bytes " + std::to_string(at) + "-" + std::to_string(at + 5242879) + "/" +
                      std::to_string(mib100));
    // For 1000000 bytes, three chunks of 327680 reach 983040 and the last carries the remaining
    // 16960; the last chunk is free of the unit. An empty file has no byte range to name, so it
    // sends no chunk at all.
    const Case cases[] = {
        {0, {}, 201},
        {1, {"bytes 0-0/1"}, 201},
        {300000, {"bytes 0-299999/300000"}, 201},
        {1000000,
         {"bytes 0-327679/1000000", "bytes 327680-655359/1000000", "bytes 655360-983039/1000000",
          "bytes 983040-999999/1000000"},
         201},
        {mib100, big, 201},
    };
    auto repo = repository();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        // The reset clears the peer, not the backend, and each case below expects exactly one
        // registration.
        backend.tags.clear();
        const QString local = writeLocalPattern(QStringLiteral("f.bin"), c.size);
        GraphReports reports;
        const auto file = runTask(repo->uploadLocalFile(
            QStringLiteral("f.bin"), local, top(), {QStringLiteral("tag")}, reports.upload(),
            std::make_shared<CorvantaCancelToken>(), {}, nullptr, std::nullopt, true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->size, c.size);
        std::vector<std::string> ranges;
        for (const json& entry : storageRequests())
            if (entry.value("method", "") == "PUT")
                ranges.push_back(entry["headers"].value("content-range", ""));
        EXPECT_EQ(ranges, c.ranges);
        const json stored = peer.item(kGraphDrive, file->id);
        // The peer keeps stored content in a file of its own and gives its path in `file`, so both
        // sides are hashed from disk.
        EXPECT_EQ(digest(QString::fromStdString(stored.value("file", ""))), digest(local));
        ASSERT_TRUE(reports.lastDone());
        EXPECT_FALSE(reports.lastError());
        // Progress is counted in percent, so a finished upload ends at 100, not at 1. The empty
        // file has to get there as well.
        EXPECT_EQ(std::get<0>(reports.all.back()), 100);
        ASSERT_EQ(backend.tags.size(), 1u);
        EXPECT_EQ(backend.tags[0].documentId, file->id);
        EXPECT_EQ(backend.tags[0].tags, QStringList{QStringLiteral("tag")});
    }
    // 327680 bytes is the unit that chunks of an upload session must be a multiple of. For the
    // large file the size is 16 units.
    EXPECT_EQ(SharePointRepository::chunkSize(1000000) % 327680, 0);
    EXPECT_EQ(SharePointRepository::chunkSize(mib100), 5242880);
}

// Runs one 1000000-byte file through sessions that misbehave in different ways. Whatever happens,
// the last report must be marked done; a failure gives no file and an error in that report, not an
// exception.
TEST_F(GraphRepositoryTest, AnUploadFollowsTheServicesRangesAndEndsCleanlyOnEveryFailure) {
    struct Case {
        const char* name;
        json switches;
        bool cancelAfterFirstChunk;
        bool smart;
        QString expected;  // "done", "canceled", "unknow" or words of the service's message
    };
    // The first two cases succeed because the next chunk starts where the service says it stopped,
    // not where the last chunk ended. If 100000 bytes of the first chunk were kept, the next one
    // has to start at byte 100000.
    const Case cases[] = {
        {"the service keeps part of a chunk", {{"keepPartOfChunk", 100000}}, false, false, "done"},
        {"open ranges", {{"keepPartOfChunk", 1000}, {"openRanges", true}}, false, false, "done"},
        {"a wrong start gets 416", {{"misreportRangeBy", 7}}, false, false, "overlaps or skips"},
        {"an expired session", {{"sessionLifetimeMs", 1}}, false, false, "has expired"},
        {"a dropped connection", {{"dropChunks", 5}}, false, false, "unknow"},
        {"a service that takes nothing", {{"keepNothing", true}}, false, false, "takes no more"},
        {"cancelled between chunks", json::object(), true, false, "canceled"},
        {"the smart path cancelled", json::object(), true, true, "canceled"},
    };
    auto repo = repository();
    // Written once and used by each case, so a case that changed or kept hold of the file would
    // disturb those after it.
    const QString local = writeLocalPattern(QStringLiteral("m.bin"), 1000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.setSwitches(c.switches);
        auto token = std::make_shared<CorvantaCancelToken>();
        GraphReports reports;
        UploadProgress progress = [&](double p, bool done,
                                      const std::optional<ActionException>& e) {
            reports.all.emplace_back(p, done, e);
            // Cancels from inside the report, while the upload is running. With four chunks to
            // send, there is still work left at the first report, so the token has to be looked at
            // again before the upload goes on.
            if (c.cancelAfterFirstChunk && !done) token->cancel();
        };
        std::optional<FileManagerFile> file;
        // Both paths get the same token and progress callback, so the checks after the branch hold
        // for either. The smart request names no folder and carries an empty document type.
        if (c.smart) {
            AutoUploadRequest request;
            request.cancelToken = token;
            request.documentType = std::make_shared<BackEndDocumentTypeResult>();
            request.filename = QStringLiteral("m.bin");
            request.localPath = local;
            request.onProgress = progress;
            file = runTask(repo->autoUploadLocalFile(request));
        } else {
            file = runTask(repo->uploadLocalFile(QStringLiteral("m.bin"), local, top(), {},
                                                 progress, token, {}, nullptr, std::nullopt, true));
        }
        ASSERT_TRUE(reports.lastDone());
        // In the successful cases the digest matters most: a wrong restart after a partly kept
        // chunk would leave a file of the right size with shifted bytes.
        if (c.expected == "done") {
            ASSERT_TRUE(file);
            EXPECT_FALSE(reports.lastError());
            EXPECT_EQ(
                digest(QString::fromStdString(peer.item(kGraphDrive, file->id).value("file", ""))),
                digest(local));
            continue;
        }
        EXPECT_FALSE(file);
        ASSERT_TRUE(reports.lastError());
        const ActionException error = *reports.lastError();
        // Cancelling is told by its flag and the dropped connection by its title, as its message
        // is not fixed. The other cases compare words from the service's answer, which must reach
        // the user.
        if (c.expected == "canceled")
            EXPECT_TRUE(error.isCanceled());
        else if (c.expected == "unknow")
            EXPECT_EQ(error.title(), ActionException::unknow(QString()).title());
        else
            EXPECT_TRUE(error.message().contains(c.expected)) << error.toString().toStdString();
        // The local file is closed: it can be removed and written again.
        QFile again(local);
        EXPECT_TRUE(again.open(QIODevice::ReadWrite));
    }
}

// An empty file goes in one request; an answer that is no item is a clear failure.
TEST_F(GraphRepositoryTest, AnEmptyFileIsStoredInOneRequestAndABrokenAnswerFailsClearly) {
    // Runs the same upload twice, once with a proper item as answer and once with plain text. The
    // second shows that a successful request is not enough: without an item to read, the upload
    // has to end with an error and no file.
    auto repo = repository();
    const QString local = writeLocalPattern(QStringLiteral("empty.txt"), 0);
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "a text answer" : "an item answer");
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.setSwitches(json{{"plainContentAnswer", plain}});
        GraphReports reports;
        const auto file = runTask(repo->uploadLocalFile(QStringLiteral("empty.txt"), local, top(),
                                                        {}, reports.upload(), nullptr, {}, nullptr,
                                                        std::nullopt, true));
        ASSERT_TRUE(reports.lastDone());
        // A file is expected exactly when the answer was an item.
        EXPECT_EQ(bool(file), !plain);
        if (plain) {
            ASSERT_TRUE(reports.lastError());
            EXPECT_TRUE(reports.lastError()->message().contains("not a JSON object"))
                << reports.lastError()->toString().toStdString();
        } else {
            EXPECT_FALSE(reports.lastError());
            EXPECT_EQ(file->size, 0);
        }
    }
}

TEST_F(GraphRepositoryTest, ConflictsAndLocksAreReportedWithTheServicesWords) {
    auto repo = repository();
    // The ids come in seeding order: 0 is `Taken`, 1 `Target`, 2 `a.txt`, 3 `b.txt`. `Target` then
    // gets an `a.txt` of its own to collide with.
    const std::vector<QString> ids =
        peer.seed(kGraphDrive, json::array({{{"name", "Taken"}, {"folder", true}},
                                            {{"name", "Target"}, {"folder", true}},
                                            {{"name", "a.txt"}},
                                            {{"name", "b.txt"}}}));
    peer.seed(kGraphDrive, json::array({{{"name", "a.txt"}}}), ids[1]);
    EXPECT_EQ(runTask(graphErrorOf(repo->createDirectory(QStringLiteral("Taken")))),
              "The specified item name already exists.");
    // Renaming does not look for a free name by itself; the refusal comes back as an error.
    // Moving, below, behaves differently and gets a new name.
    EXPECT_EQ(runTask(graphErrorOf(repo->renameItem(false, ids[3], QStringLiteral("a.txt")))),
              "The specified item name already exists.");
    // A move into a folder that holds the name renames the moved file.
    const auto moved = runTask(repo->moveFile(ids[2], ids[1]));
    ASSERT_TRUE(moved);
    // A moved file gets a blank before the number, `a 1.txt`, while the upload's free name uses an
    // underscore, `a_1.txt`. Code that looks for either has to know which path the file came by.
    EXPECT_EQ(moved->name, "a 1.txt");
    EXPECT_EQ(moved->parentId, ids[1]);
    // Locks `Target` and `b.txt`. `Taken` stays open, so the move into it fails because of the
    // locked file, and the free-name cases below can still be seeded there.
    peer.setSwitches({{"lockedIds", json::array({ids[1].toStdString(), ids[3].toStdString()})}});
    EXPECT_THAT(
        runTask(graphErrorOf(repo->createDirectory(QStringLiteral("Inner"), folderOf(ids[1]))))
            .toStdString(),
        testing::HasSubstr("resourceLocked"));
    EXPECT_THAT(runTask(graphErrorOf(repo->moveFile(ids[3], ids[0]))).toStdString(),
                testing::HasSubstr("The item is locked"));
    // The name check of uploads and its free names.
    EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(ids[1], QStringLiteral("a.txt"))),
              QStringLiteral("a_1.txt"));
    // Names holding "%1" keep it in their free names.
    for (const test::FreeNameCase& c : test::freeNameCases()) {
        // The name is taken first, so `first` is the first free name after it. A name that itself
        // holds `%1` would be mangled if the free name were made by replacing placeholders in the
        // whole text.
        peer.seed(kGraphDrive, json::array({{{"name", c.name.toStdString()}}}), ids[0]);
        EXPECT_EQ(runTask(repo->getNewFilenameForExistingFile(ids[0], c.name)), c.first)
            << c.name.toStdString();
    }
}

// 700 files make four pages. The token expires between the second and the third, and the test
// counts each request after that point to show that one refusal costs one refresh and one repeat.
TEST_F(GraphRepositoryTest, AnExpiredTokenMidListingIsRefreshedOnceAndNothingIsSentTwice) {
    const QString folderId = seededFolder(700);
    auto repo = repository();
    FileManagerDirectory folder = runTask(repo->getDirectory(folderOf(folderId)));
    // The second page, asked for as the first arrived, is answered before the token expires.
    ASSERT_TRUE(test::waitUntil([&] {
        // An entry has a `status` once it has been answered. Without this wait the early request
        // for page 2 could itself meet the expired token, and the counts below would not hold.
        const std::vector<json> second = pageRequests(200);
        return !second.empty() && second.front().contains("status");
    }));
    peer.expireToken(QStringLiteral("token-1"));
    peer.acceptToken(QStringLiteral("token-2"));
    // Taken after page 2 has arrived. What follows is page 3 refused, page 3 again, page 4 and the
    // new folder, four requests in all.
    const std::size_t before = peer.log().size();
    while (folder.repositoryNextLink) folder = runTask(repo->loadMore(folder));
    runTask(repo->createDirectory(QStringLiteral("After")));
    EXPECT_EQ(folder.files.size(), 700u);
    // Stays at one although several requests follow, which shows that they go out with the
    // refreshed token.
    EXPECT_EQ(refreshes, 1);
    const std::vector<std::string> sent = apiRequests(before);
    // The refused third page once more, then the last; the folder is created by one request.
    EXPECT_EQ(sent.size(), 1u + 2u + 1u);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.starts_with("POST"); }),
              1);
    const json log = peer.log();
    // The first entry after the expiry must be the refused one; otherwise the count of four could
    // come from some other order of requests.
    EXPECT_EQ(log[before]["status"], 401);
}

// Each refusal asks for 3 seconds. runTaskDriving moves the fake clock on while the task waits, so
// the time measured is the time the repository asked to wait.
TEST_F(GraphRepositoryTest, ABusyServiceIsWaitedOutOnTheClock) {
    peer.seed(kGraphDrive, json::array({{{"name", "a.txt"}}}));
    struct Case {
        const char* name;
        bool root;
        int refusals;
        qint64 seconds;
    };
    // A folder's one request, refused twice, waits twice. The root's two requests go out
    // together: the one refused waits while the other is already answered.
    for (const Case c : {Case{"a folder", false, 2, 6}, Case{"the root", true, 1, 3}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches({{"throttle", {{"count", c.refusals}, {"retryAfter", 3}}}});
        auto repo = repository();
        // The clock runs on from one case to the next, so each case measures from its own start.
        const QDateTime start = clock.now();
        const FileManagerDirectory listed = c.root
                                                ? runTaskDriving(clock, repo->getRoot())
                                                : runTaskDriving(clock, repo->getDirectory(top()));
        EXPECT_EQ(listed.id, peer.rootId(kGraphDrive));
        EXPECT_EQ(listed.files.size(), 1u);
        EXPECT_EQ(start.secsTo(clock.now()), c.seconds);
    }
}

// Status 403 is not waited out, so it must reach the caller. The root's two requests run together
// and one may fail while the other is still open; the error has to wait for both, or the late
// answer would meet a repository that is gone.
TEST_F(GraphRepositoryTest, ARefusedRootListingIsAnErrorAndLeavesNoRequestBehind) {
    peer.seed(kGraphDrive, json::array({{{"name", "a.txt"}}}));
    // The first refusal meets the root's request or its children's, whichever arrives first;
    // the second both.
    for (int refused : {1, 2}) {
        SCOPED_TRACE(refused);
        peer.setSwitches({{"throttle", {{"count", refused}, {"status", 403}}}});
        // The peer is not reset in this loop, so the case counts its requests from here.
        const std::size_t before = peer.log().size();
        auto repo = repository();
        EXPECT_NE(runTask(graphErrorOf(repo->getRoot())), QStringLiteral("done"));
        // Both requests were answered before the error came back: the repository may go at
        // once without an answer arriving for it later.
        repo.reset();
        // Exactly two: neither request was left out after the first failure, and a refused one was
        // not sent again.
        EXPECT_EQ(apiRequests(before).size(), 2u);
        // The condition never holds, so this runs the event loop for 50 ms. An answer still on its
        // way would arrive now, with the repository already destroyed.
        test::waitUntil([] { return false; }, 50);
    }
    peer.setSwitches(json::object());
    EXPECT_EQ(runTask(repository()->getRoot()).files.size(), 1u);
}

// The peer answers the polls with the listed states, and driving the fake clock makes even the
// time limit pass at once. Three polls take 6 seconds and two take 4, so the repository waits 2
// seconds before each poll.
TEST_F(GraphRepositoryTest, TheCopyMonitorEndsOnCompletionFailureOrItsTimeLimit) {
    struct Case {
        const char* name;
        json statuses;
        QString expected;
        qint64 seconds;
    };
    const Case cases[] = {
        {"completes on the third poll", json::array({"inProgress", "inProgress", "completed"}),
         "done", 6},
        {"fails on the second", json::array({"inProgress", "failed"}), "The copy failed", 4},
        {"never finishes", json::array({"inProgress"}),
         "The service did not finish the copy in time",
         std::chrono::duration_cast<std::chrono::seconds>(SharePointRepository::kCopyTimeLimit)
             .count()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        peer.setSwitches({{"copyStatuses", c.statuses}});
        const std::vector<QString> ids =
            peer.seed(kGraphDrive, json::array({{{"name", "Target"}, {"folder", true}},
                                                {{"name", "c.txt"}, {"size", 5}}}));
        auto repo = repository();
        FileManagerFile file;
        file.id = ids[1];
        const QDateTime start = clock.now();
        std::optional<FileManagerFile> copy;
        QString error = QStringLiteral("done");
        try {
            // The same repository is source and target, and of the source file only the id is set.
            copy = runTaskDriving(clock, repo->copyFile(repo.get(), file, ids[0], kGraphDrive));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, c.expected);
        EXPECT_GE(start.secsTo(clock.now()), c.seconds);
        // Leaves room for one more poll interval, since the clock is moved on in steps and the
        // time limit may be noticed at the next poll.
        EXPECT_LE(start.secsTo(clock.now()), c.seconds + 2);
        if (c.expected == "done") {
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->name, "c.txt");
            EXPECT_EQ(copy->parentId, ids[0]);
        }
    }
}

// Reads one stored file to disk, as a stream and into memory, and checks what a failed or
// cancelled download leaves behind. Downloads to disk report failures through the callback, so the
// tests call them without catching.
TEST_F(GraphRepositoryTest, DownloadsComeFromTheStorageHostAndOnlyWholeFilesReachTheDisk) {
    auto repo = repository();
    // Three bytes more than 3 MiB, so the last piece is a short one and a reader that handles full
    // blocks alone would lose it.
    const QString local = writeLocalPattern(QStringLiteral("src.bin"), 3 * 1024 * 1024 + 3);
    const auto uploaded =
        runTask(repo->uploadLocalFile(QStringLiteral("d.bin"), local, top(), {}, nullptr, nullptr,
                                      {}, nullptr, std::nullopt, true));
    ASSERT_TRUE(uploaded);
    // To disk.
    GraphReports reports;
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    EXPECT_EQ(runTask(repo->downloadFile(*uploaded, target, reports.download(), nullptr)), target);
    EXPECT_EQ(digest(target), digest(local));
    ASSERT_TRUE(reports.lastDone());
    EXPECT_FALSE(reports.lastError());
    // A missing file: done with an error, nothing on disk.
    FileManagerFile missing = *uploaded;
    missing.id = QStringLiteral("nope");
    GraphReports failed;
    const QString nothing = dir.filePath(QStringLiteral("missing.bin"));
    runTask(repo->downloadFile(missing, nothing, failed.download(), nullptr));
    EXPECT_TRUE(failed.lastDone());
    EXPECT_TRUE(failed.lastError());
    EXPECT_FALSE(QFile::exists(nothing));
    // Counts `src.bin` and `out.bin`. Hidden files are included so that a partly written temporary
    // file beside the target would be noticed as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Cancelled before it starts.
    auto token = std::make_shared<CorvantaCancelToken>();
    // Cancelled beforehand, so the download must stop before its first request; the count of
    // content requests at the end depends on this.
    token->cancel();
    GraphReports cancelled;
    runTask(repo->downloadFile(*uploaded, nothing, cancelled.download(), token));
    ASSERT_TRUE(cancelled.lastError());
    EXPECT_TRUE(cancelled.lastError()->isCanceled());
    EXPECT_FALSE(QFile::exists(nothing));
    // As a stream, in pieces that add up, the last one marked done.
    QByteArray joined;
    bool lastDone = false;
    // Each piece names the size of the whole file and its own length. `lastDone` is overwritten by
    // each call, so what remains is the mark of the last piece.
    runTask(repo->downloadFileStream(
        *uploaded, [&](double, bool done, qint64 total, qint64 length, const QByteArray& bytes) {
            EXPECT_EQ(total, 3 * 1024 * 1024 + 3);
            EXPECT_EQ(length, bytes.size());
            joined += bytes;
            lastDone = done;
        }));
    EXPECT_EQ(joined, test::readFile(local));
    EXPECT_TRUE(lastDone);
    // Into memory.
    const auto bytes = runTask(repo->downloadFileBytes(*uploaded, nullptr, nullptr));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 3 * 1024 * 1024 + 3);
    // The content requests went to Graph with the token, the bytes came from storage without.
    int contentRequests = 0;
    // Four content requests: to disk, for the missing file, as a stream and into memory. The
    // cancelled download adds none.
    for (const json& entry : peer.log())
        if (entry.value("origin", "") == "api" &&
            entry.value("url", "").find("/content") != std::string::npos) {
            ++contentRequests;
            EXPECT_EQ(entry["headers"].value("authorization", ""), "Bearer token-1");
        }
    EXPECT_EQ(contentRequests, 4);
}

// The two files lie in A/B, so the Office address shows that the folder path is put together from
// the drive's web address and the file's parents. The recorded lists tell which way each file
// took.
TEST_F(GraphRepositoryTest, OpeningHandsOfficeFilesToOfficeAndDownloadsTheRest) {
    auto repo = repository();
    const QString a = peer.seed(kGraphDrive, json::array({{{"name", "A"}, {"folder", true}}}))[0];
    const QString b =
        peer.seed(kGraphDrive, json::array({{{"name", "B"}, {"folder", true}}}), a)[0];
    const std::vector<QString> files = peer.seed(
        kGraphDrive,
        json::array({{{"name", "report.docx"}, {"size", 3}}, {{"name", "scan.pdf"}, {"size", 4}}}),
        b);
    const auto docx = runTask(repo->getFileById(files[0]));
    runTask(repo->openFile(*docx, nullptr, nullptr));
    EXPECT_THAT(
        officeUris,
        testing::ElementsAre(
            "ms-word:ofe|u|https://sharepoint.test/sites/peer/Shared Documents/A/B/report.docx"));
    const auto pdf = runTask(repo->getFileById(files[1]));
    runTask(repo->openFile(*pdf, nullptr, nullptr));
    ASSERT_EQ(openedLocal.size(), 1u);
    // The seeded file has size 4, and the peer fills it with the same pattern as graphPattern. The
    // local copy is still there after openFile has returned, so the test removes it.
    EXPECT_EQ(test::readFile(openedLocal[0]), graphPattern(4));
    QFile::remove(openedLocal[0]);
    // The browser gets https addresses only; a file without one opens its preview.
    FileManagerFile noLink = *pdf;
    // Two files without a usable address: one has no link, the other a link that is not https. The
    // first opens its preview, the second opens nothing in the browser, so a single address is
    // expected below.
    noLink.webViewLink.reset();
    runTask(repo->openFileInBrowser(noLink));
    FileManagerFile script = *pdf;
    script.webViewLink = QStringLiteral("javascript:alert(1)");
    runTask(repo->openFileInBrowser(script));
    ASSERT_EQ(openedWeb.size(), 1u);
    EXPECT_EQ(openedWeb[0].toString().left(peer.storageOrigin().size()), peer.storageOrigin());
}

// Compares the parsed request bodies, so the order of keys does not matter but an extra or missing
// option does. For specific people a link alone gives nobody access; a second request invites the
// addresses.
TEST_F(GraphRepositoryTest, LinksSendTheirOptionsAndInvitationsMustSucceed) {
    auto repo = repository();
    const QString id = peer.seed(kGraphDrive, json::array({{{"name", "s.txt"}}}))[0];
    struct Case {
        const char* name;
        std::optional<QString> expiry, password;
        AccessibilityOption audience;
        RoleOption role;
        QStringList mails;
        json body;
        int grants;
    };
    const QStringList two{QStringLiteral("a@x.test"), QStringLiteral("b@x.test")};
    const Case cases[] = {
        {"organisation, write",
         {},
         {},
         AccessibilityOption::inOrganisation,
         RoleOption::write,
         {},
         {{"type", "edit"}, {"scope", "organization"}, {"retainInheritedPermissions", false}},
         0},
        {"anyone, with password and expiry, mails unused",
         QStringLiteral("31.12.2025"),
         QStringLiteral("pw"),
         AccessibilityOption::anyoneWithTheLink,
         RoleOption::read,
         two,
         {{"type", "view"},
          {"scope", "anonymous"},
          {"retainInheritedPermissions", false},
          {"password", "pw"},
          {"expirationDateTime", linkExpiryUtc("31.12.2025")->toStdString()}},
         0},
        {"specific people",
         {},
         {},
         AccessibilityOption::specificPeople,
         RoleOption::read,
         two,
         {{"type", "view"}, {"scope", "users"}, {"retainInheritedPermissions", false}},
         1},
    };
    // Creating the link is the first request of each call, which makes log[before] its body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = peer.log().size();
        const QString link = runTask(repo->createCustomSharableLink(
            id, c.expiry, c.password, c.audience, c.role, c.mails, false));
        EXPECT_TRUE(link.startsWith("https://share.test/"));
        const json log = peer.log();
        EXPECT_EQ(json::parse(log[before].value("body", "{}")), c.body);
        // Both addresses go out in one grant, hence 1 and not 2. The case for anyone passes the
        // same addresses and must send no grant.
        int grants = 0;
        for (std::size_t i = before; i < log.size(); ++i)
            if (log[i].value("url", "").find("/permission/grant") != std::string::npos) {
                ++grants;
                EXPECT_EQ(json::parse(log[i].value("body", "{}")),
                          json({{"recipients", {{{"email", "a@x.test"}}, {{"email", "b@x.test"}}}},
                                {"roles", json::array({"read"})}}));
            }
        EXPECT_EQ(grants, c.grants);
    }
    // Here the link itself was created and the invitation refused. The call still has to fail, or
    // the user would pass on a link that the invited people cannot open.
    peer.setSwitches({{"grantFails", true}});
    EXPECT_EQ(runTask(graphErrorOf(repo->createCustomSharableLink(
                  id, {}, {}, AccessibilityOption::specificPeople, RoleOption::write, two, false))),
              "Invalid recipients: nobody@nowhere");
    peer.setSwitches({{"linkForbidden", true}});
    EXPECT_EQ(runTask(graphErrorOf(repo->createCustomSharableLink(
                  id, {}, {}, AccessibilityOption::inOrganisation, RoleOption::read, {}, false))),
              "Sharing links are disabled for this site.");
}

// Sets the peer's answers for all four areas at once and then calls one method for each.
TEST_F(GraphRepositoryTest, PeopleVersionsPermissionsAndThumbnails) {
    auto repo = repository();
    const QString id = peer.seed(kGraphDrive, json::array({{{"name", "p.txt"}}}))[0];
    const json version = {{"id", "2.0"},
                          {"lastModifiedDateTime", "2026-03-01T08:00:00Z"},
                          {"size", 12},
                          {"lastModifiedBy", {{"user", {{"displayName", "Ann"}}}}}};
    peer.setSwitches(
        {{"users",
          {{{"id", "1"}, {"displayName", "Ann O'Neil"}, {"userPrincipalName", "ann@x.test"}},
           {{"id", "2"}, {"displayName", "Bob"}, {"userPrincipalName", "bob@x.test"}}}},
         {"versions", json::array({version})},
         {"permissions",
          {{{"id", "p1"},
            {"roles", json::array({"read"})},
            {"link", {{"webUrl", "https://l/1"}, {"type", "view"}}}},
           {{"id", "p2"},
            {"roles", json::array({"write"})},
            {"grantedTo", {{"user", {{"id", "u"}}}}}}}}});
    // The quote in the search text has to be doubled inside the service's filter, so `o'n` is sent
    // as `o''n`. Left single, it would end the quoted value early.
    const auto people = runTask(repo->searchUsers(QStringLiteral("ann o'n")));
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].email, QStringLiteral("ann@x.test"));
    const std::string search = apiRequests().back();
    EXPECT_THAT(search, testing::HasSubstr("startswith(displayName,'ann o''n') or "
                                           "startswith(givenName,'ann o''n')"));
    EXPECT_THAT(search, testing::HasSubstr("&$count=true&$top=10"));

    const auto history = runTask(repo->loadHistory(id));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].updatedBy, "Ann");
    EXPECT_EQ(history[0].size, 12);
    // The version entry holds no file id; the record gets the one passed to loadHistory.
    EXPECT_EQ(history[0].fileId, id);

    const auto links = runTask(repo->getAllShareableLinks(id, false));
    // Of the two permissions, `p1` has a link and `p2` names a user, so one remains.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, "p1");
    EXPECT_EQ(links[0].url, "https://l/1");

    const auto thumbnail = runTask(repo->loadPreviewImage(id));
    ASSERT_TRUE(thumbnail && thumbnail->url && thumbnail->bytes);
    EXPECT_TRUE(thumbnail->url->startsWith(peer.storageOrigin()));
    // The start of the PNG signature. The `P` is not a hex digit, so the escape ends after `89` as
    // intended.
    EXPECT_TRUE(thumbnail->bytes->startsWith("\x89PNG"));
}

// A listing page read from its text, entry by entry, is the page read from the parsed answer:
// the same records, link and errors.
TEST(GraphReaders, AListingReadFromItsTextIsTheListingOfTheParsedAnswer) {
    const json user = {{"user", {{"id", "u1"}, {"displayName", "Ann"}, {"email", "ann@x.test"}}}};
    const json other = {{"user", {{"id", "u2"}, {"displayName", "Ben"}}}};
    // Builds an entry with the fields the readers need, plus some they ignore. `file` and `extra`
    // hold keys named `value` deeper down, which a text reader looking for the list by its key
    // alone would take for the listing.
    const auto entry = [&](const char* id, bool folder, const json& by) {
        json e = {{"id", id},
                  {"name", std::string(id) + (folder ? "" : ".txt")},
                  {"size", 10},
                  {"createdDateTime", "2026-01-01T10:00:00Z"},
                  {"lastModifiedDateTime", "2026-01-02T10:00:00Z"},
                  {"createdBy", by},
                  {"lastModifiedBy", user},
                  {"webUrl", "https://sharepoint.test/" + std::string(id)},
                  {"parentReference", {{"id", "p"}, {"path", "/drives/d/root:/P"}}},
                  {"file", {{"hashes", {{"value", "x"}}}}},
                  {"extra", json::array({1, {{"value", 2}}, json::array({3})})}};
        if (folder) e["folder"] = {{"childCount", 2}};
        return e;
    };
    json broken = entry("c", false, user);
    broken.erase("size");
    const std::string link = "https://127.0.0.1:1/v1.0/drives/d/items/p/children?$skiptoken=3";
    struct Case {
        const char* name;
        std::string text;
        bool fails;
    };
    // Where a list is given twice, the JSON parser keeps the last one, so the text reader has to
    // drop what it read from the first. In the first case entry `b` occurs twice, to show that
    // both readers treat repeats alike.
    const Case cases[] = {
        {"folders, files and repeated users",
         json{{"@odata.nextLink", link},
              {"other", json::array({{{"value", 1}}})},
              {"value", json::array({entry("a", true, user), entry("b", false, other),
                                     entry("c", false, user), entry("b", false, user)})}}
             .dump(),
         false},
        {"the link after the list, with blanks",
         "{ \"value\" : [ " + entry("a", false, other).dump(2) + " ] ,\n \"@odata.nextLink\" : \"" +
             link + "\" }",
         false},
        {"a list given twice",
         "{\"value\": [" + entry("a", false, user).dump() + "], \"value\": [" +
             entry("b", true, user).dump() + "]}",
         false},
        {"no list", R"({"@odata.nextLink": "x"})", true},
        {"a list that is an object", R"({"value": {"value": 1}})", true},
        {"entries that are not objects", R"({"value": [1]})", true},
        {"an entry that cannot be read",
         json{{"value", json::array({entry("a", false, user), broken})}}.dump(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reader gets its own set of known ids. With a shared one, the second reader would
        // find the ids of the first and treat its entries as repeats.
        QSet<QString> knownParsed, knownText;
        std::optional<graph::ListingPage> parsed;
        std::string parsedError, textError;
        try {
            parsed = graph::listingPage(json::parse(c.text), &knownParsed);
        } catch (const JsonFieldError& e) {
            parsedError = e.what();
        }
        std::optional<graph::ListingPage> read;
        try {
            // The overload for text answers an optional: no value means that the text is no
            // readable object, while a field error is thrown as by the other overload.
            read = graph::listingPage(QByteArray::fromStdString(c.text), &knownText);
            ASSERT_TRUE(read);
        } catch (const JsonFieldError& e) {
            textError = e.what();
        }
        // Compares the error texts, not just that both failed, so a user reads the same message
        // whichever reader was used.
        EXPECT_EQ(textError, parsedError);
        EXPECT_EQ(!textError.empty(), c.fails) << textError;
        EXPECT_EQ(read.has_value(), parsed.has_value());
        if (!read || !parsed) continue;
        EXPECT_EQ(read->directories, parsed->directories);
        EXPECT_EQ(read->files, parsed->files);
        EXPECT_EQ(read->nextLink, parsed->nextLink);
        EXPECT_EQ(knownText, knownParsed);
    }
    // Valid JSON that is no object and text that is cut off both give no value and throw nothing.
    EXPECT_FALSE(graph::listingPage(QByteArray("[1, 2]")));
    EXPECT_FALSE(graph::listingPage(QByteArray("{\"value\": [")));
}

// Each case carries its own check, since the fields of interest differ from entry to entry.
TEST(GraphReaders, PermissionsAndVersionsReadAsTheServiceWritesThem) {
    const json user = {{"user", {{"id", "u"}, {"email", "e"}, {"displayName", "D"}}}};
    struct Case {
        const char* name;
        json entry;
        std::function<void(const Permission&)> check;
    };
    const Case cases[] = {
        {"empty inheritedFrom",
         {{"id", "1"}, {"inheritedFrom", json::object()}},
         [](const Permission& p) {
             // The presence of the key marks the permission as inherited. An empty object has no
             // source to name, so the details stay unset.
             EXPECT_EQ(p.inherited, true);
             EXPECT_FALSE(p.permissionInherited);
         }},
        {"filled inheritedFrom",
         {{"id", "1"}, {"inheritedFrom", {{"driveId", "d"}, {"id", "i"}, {"path", "/p"}}}},
         [](const Permission& p) {
             EXPECT_EQ(p.permissionInherited, (PermissionInherited{"d", "i", "/p"}));
         }},
        {"identities with and without user",
         {{"id", "1"},
          {"grantedToIdentitiesV2", json::array({user, {{"application", {{"id", "a"}}}}})}},
         [](const Permission& p) {
             // Two identities go in and one comes out: the application has no `user` part and is
             // left out without an error.
             ASSERT_TRUE(p.grantedToIdentitiesV2);
             EXPECT_EQ(p.grantedToIdentitiesV2->size(), 1u);
         }},
        {"neither grantedTo nor link",
         {{"id", "1"}},
         [](const Permission& p) {
             // `link` is the type an entry gets when it names nobody, even if it has no link. Code
             // that sees this type must still check the link before using it.
             EXPECT_EQ(p.permissionTypeSharePoint, PermissionTypeSharePoint::link);
             EXPECT_FALSE(p.link);
         }},
        {"grantedTo and a v2 group",
         {{"id", "1"},
          {"grantedTo", user},
          {"grantedToV2",
           {{"siteGroup", {{"id", "g"}, {"loginName", "l"}, {"displayName", "G"}}}}}},
         [](const Permission& p) {
             // An entry may fill both the older and the v2 field. The type follows `grantedTo`,
             // and the group from the v2 field is kept beside the user.
             EXPECT_EQ(p.permissionTypeSharePoint, PermissionTypeSharePoint::grantedTo);
             EXPECT_EQ(p.grantedToUser, (PermissionGrantedToUser{"u", "e", "D"}));
             EXPECT_EQ(p.grantedToV2Group, (PermissionGrantedToV2Group{"g", "l", "G"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(graph::permission(c.entry));
    }
    EXPECT_THROW(graph::permission({{"grantedToV2", {{"user", nullptr}}}}), std::runtime_error);
    for (const char* missing : {"lastModifiedBy", "size"}) {
        json version = {{"id", "1"},
                        {"lastModifiedDateTime", "2026-03-01T08:00:00Z"},
                        {"size", 1},
                        {"lastModifiedBy", {{"user", {{"displayName", "A"}}}}}};
        version.erase(missing);
        EXPECT_THROW(graph::fileHistory(version, "f"), JsonFieldError) << missing;
    }
    // Takes the folder names after `root:`. A file directly in the root has nothing there and
    // gives an empty list, not a list with one empty name.
    EXPECT_EQ(SharePointRepository::graphPathComponents("/drives/x/root:/A/B"),
              (QStringList{"A", "B"}));
    EXPECT_TRUE(SharePointRepository::graphPathComponents("/drives/x/root:").isEmpty());
}

// Seeds `A b/C` with two files and a folder and reaches it by path, by id, filtered and sorted.
// The blank in the first name shows whether paths are escaped.
TEST_F(GraphRepositoryTest, NavigationByPathFilterAndSort) {
    auto repo = repository();
    const QString a = peer.seed(kGraphDrive, json::array({{{"name", "A b"}, {"folder", true}}}))[0];
    const QString c =
        peer.seed(kGraphDrive, json::array({{{"name", "C"}, {"folder", true}}}), a)[0];
    peer.seed(kGraphDrive,
              json::array({{{"name", "Report.pdf"}},
                           {{"name", "invoice.pdf"}},
                           {{"name", "Sub"}, {"folder", true}}}),
              c);
    const std::size_t before = peer.log().size();
    const auto found =
        runTask(repo->getDirectoryByPath({QStringLiteral("A b"), QStringLiteral("C")}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, c);
    EXPECT_EQ(found->parentId, a);
    EXPECT_EQ(found->files.size(), 2u);
    const json log = peer.log();
    // Reads the raw address from the log, as apiRequests() would decode the `%20` that is to be
    // checked. The path is resolved by this one request, not folder by folder.
    EXPECT_EQ(log[before].value("url", ""),
              "/v1.0/drives/lib-1/root:/A%20b/C:?select=parentReference,name,id");
    // The drive's root is no folder of a path.
    EXPECT_FALSE(runTask(repo->getDirectoryByPath({})));
    // A name filter keeps folders and the files whose names hold it.
    const FileManagerDirectory filtered =
        runTask(repo->getDirectory(*found, std::nullopt, QStringLiteral("rep")));
    // `rep` finds `Report.pdf`, so case does not count.
    ASSERT_EQ(filtered.files.size(), 1u);
    EXPECT_EQ(filtered.files[0].name, "Report.pdf");
    EXPECT_EQ(filtered.directories.size(), 1u);
    // Only the name column is sorted by the service.
    runTask(repo->getDirectory(*found, 3, std::nullopt, SortDescription{"name", false}));
    // The 3 goes out as `top=1500`, so the argument is not a number of entries. `false` in the
    // sort description means descending.
    EXPECT_THAT(apiRequests().back(), testing::EndsWith("&top=1500&$orderby=name desc"));
    runTask(repo->getDirectory(*found, std::nullopt, std::nullopt, SortDescription{"size", true}));
    // Sorting by size must not reach the service's query; the listing is still answered.
    EXPECT_THAT(apiRequests().back(), testing::Not(testing::HasSubstr("orderby")));
    // Sub-folders by path, escaped, and by id; none on an error.
    const auto byPath = runTask(repo->listFolderByPath(QStringLiteral("A b/C")));
    ASSERT_EQ(byPath.size(), 1u);
    EXPECT_EQ(byPath[0].name, "Sub");
    // With an id given, the path may be empty and the folder is found by the id.
    EXPECT_EQ(runTask(repo->listFolderByPath(QString(), c)).size(), 1u);
    // Unescaped, the `#` would cut the address short and `missing ` would be asked for. A folder
    // that is not found gives an empty list here instead of an exception.
    EXPECT_TRUE(runTask(repo->listFolderByPath(QStringLiteral("missing #1"))).empty());
}

// Follows a smart upload from the request to the records in the metadata backend, then uploads the
// same name again to reach the question about existing files.
TEST_F(GraphRepositoryTest, SmartUploadStoresItsDocumentTypeAndConflictsAreAsked) {
    auto repo = repository();
    const QString local = writeLocal(QStringLiteral("scan 1.pdf"), "pdf!");
    auto type = std::make_shared<BackEndDocumentTypeResult>();
    type->name = QStringLiteral("Invoice");
    AutoUploadRequest request;
    request.documentType = type;
    request.filename = QStringLiteral("Invoice: 42.pdf");
    request.localPath = local;
    // Neither folder exists yet, so the upload has to create both. The callback below is
    // nevertheless expected once, so it stands for the whole path and not for each folder.
    request.smartPathComponents = QStringList{QStringLiteral("2026"), QStringLiteral("Invoices")};
    request.customFieldValues = {{7, QStringLiteral("42")}};
    request.changedPredictions = {QStringLiteral("p1")};
    int created = 0;
    request.onDirectoryCreated = [&created] { ++created; };
    GraphReports reports;
    request.onProgress = reports.upload();
    const auto file = runTask(repo->autoUploadLocalFile(request));
    ASSERT_TRUE(file);
    // The smart path also folds the blank left by the colon into one.
    EXPECT_EQ(file->name, "Invoice 42.pdf");
    EXPECT_EQ(created, 1);
    ASSERT_EQ(backend.types.size(), 1u);
    // Compares pointers: the backend gets the very object the request carried.
    EXPECT_EQ(backend.types[0].documentType, type);
    EXPECT_EQ(backend.types[0].customFieldValues.value(7), "42");
    // The name of the local file, not the name it was uploaded under.
    EXPECT_EQ(backend.types[0].sourceFileName, "scan 1.pdf");
    // Training may still be running when the upload returns, so it is waited for, while the
    // document type is checked at once.
    EXPECT_TRUE(test::waitUntil([&] { return backend.trained.size() == 1; }));
    EXPECT_FALSE(reports.lastError());

    // The same name again: the user's answer decides.
    const auto folder = runTask(repo->getEmptyDirectory(file->parentId));
    for (const FileExistsOption option : {FileExistsOption::keepAsCopy, FileExistsOption::cancel}) {
        // The service reads this member when the question comes up, so the same repository gets a
        // different answer in each round.
        fileExistsAnswer = option;
        GraphReports again;
        // The false at the end lets the question be asked. A copy gets the underscore form,
        // `Invoice 42_1.pdf`; cancelling gives no file and a last report that counts as cancelled,
        // just as if a token had stopped the upload.
        const auto second =
            runTask(repo->uploadLocalFile(file->name, local, folder, {}, again.upload(), nullptr,
                                          {}, nullptr, std::nullopt, false));
        if (option == FileExistsOption::keepAsCopy) {
            ASSERT_TRUE(second);
            EXPECT_EQ(second->name, "Invoice 42_1.pdf");
        } else {
            EXPECT_FALSE(second);
            ASSERT_TRUE(again.lastError());
            EXPECT_TRUE(again.lastError()->isCanceled());
        }
    }
}
