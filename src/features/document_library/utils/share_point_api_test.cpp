// The Microsoft Graph connector API and the user photos against the Graph peer
// (tests/peers/graph): paging of sites and roles, errors, hostile ids, guest tenants, and the
// photo memory.
#include "features/document_library/utils/share_point_api.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/api/file_manager_api.h"
#include "features/file_manager/utils/avatar_photo_test_support.h"
#include "peers/graph/graph_peer.h"
#include "support/authorised_test_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

// Runs each test against the shared Graph peer with one valid token and two connections, "t1" of
// SharePoint as the primary and "d1" of another kind. The services read the fixture's members
// through callbacks, so a test may change the state after building the API.
class GraphConnectorTest : public testing::Test {
protected:
    // One peer serves all tests, which is why SetUp resets it before accepting the first token.
    GraphPeer& peer = GraphPeer::shared();
    FakeClock clock;
    std::unique_ptr<HttpClient> authorised;
    std::unique_ptr<HttpClient> plain;
    DocumentLibrariesState state;
    QString currentToken = QStringLiteral("token-1");
    int refreshes = 0;
    // Each owner question as ids and tenant, in the order asked.
    std::vector<std::pair<QStringList, QString>> ownerQueries;

    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
        authorised = authorisedTestClient(
            clock, QUrl(peer.base()), [this] { return currentToken; },
            [this]() -> std::optional<QString> {
                // The count goes up first, so the first refresh gives "token-2". The peer must
                // accept the new token before the client tries it.
                ++refreshes;
                currentToken = QStringLiteral("token-%1").arg(refreshes + 1);
                peer.acceptToken(currentToken);
                return currentToken;
            });
        plain = std::make_unique<HttpClient>(std::chrono::seconds(30));
        state.connections =
            std::vector<TenantInfo>{tenant("t1", "SP", true), tenant("d1", "dorvik")};
    }

    SharePointApiServices services() {
        SharePointApiServices s;
        // Every tenant id gets the same client, so a test sees which connection was used only from
        // ids in results or logged questions.
        s.connectionClient = [this](const QString&) { return authorised.get(); };
        s.plainClient = [this] { return plain.get(); };
        s.graphRoot = QUrl(peer.base());
        s.resourceManagerRoot = QUrl(peer.resourceManagerRoot());
        s.registry = [this]() -> const DocumentLibrariesState& { return state; };
        // Ids ending in "!" count as owned: "a1!" answers true and "a2" false.
        s.drivesOwner = [this](QStringList ids, QString tenantId) -> QCoro::Task<OwnerMap> {
            ownerQueries.emplace_back(ids, tenantId);
            OwnerMap answer;
            for (const QString& id : ids) answer.emplace_back(id, id.endsWith('!'));
            co_return answer;
        };
        return s;
    }

    // Requests of the API origin whose address contains `part`.
    int requestsTo(const QString& part) {
        int n = 0;
        for (const json& entry : peer.log())
            if (QString::fromStdString(entry.value("url", "")).contains(part)) ++n;
        return n;
    }
};

// The description is left out, so a drive has to be readable without one.
json drive(const QString& id, const QString& name) {
    return {{"id", id.toStdString()},
            {"name", name.toStdString()},
            {"webUrl", "https://sharepoint.test/" + id.toStdString()}};
}

}  // namespace

// The exact request counts show that no page is asked twice and no extra page is sought: 450 sites
// at 200 a page take 200 + 200 + 50, so three requests. A listing that exactly fills its page
// takes one, as does an empty one.
TEST_F(GraphConnectorTest, AllSitesArriveThroughEveryPageWithoutARepeatedRequest) {
    SharePointApi api(services());
    struct Case {
        int count;
        int pageSize;
        int requests;
    };
    for (const Case& c :
         std::vector<Case>{{450, 200, 3}, {200, 200, 1}, {0, 200, 1}, {10000, 1000, 10}}) {
        // Starts the count afresh for each case; the token has to be accepted again afterwards.
        peer.reset();
        peer.acceptToken(currentToken);
        peer.setSwitches({{"sites", {{"count", c.count}}}, {"pageSize", c.pageSize}});
        const auto sites = runTask(api.getSites(tenant("t1", "SP")));
        ASSERT_EQ(int(sites.size()), c.count);
        if (c.count > 0) {
            // Numbering starts at zero, so 450 sites must end with "Site number 449", which shows
            // the last page arrived in its place.
            EXPECT_EQ(sites.back().description, QStringLiteral("Site number %1").arg(c.count - 1));
        }
        EXPECT_EQ(requestsTo("/sites?"), c.requests) << c.count;
    }
}

TEST_F(GraphConnectorTest, SiteListingFailuresAreRaisedNotEmptied) {
    SharePointApi api(services());
    struct Case {
        json switches;
        std::string message;
    };
    // The three ways to fail: an error object, whose JSON text follows the prefix and so starts
    // with a brace; a refusing status, whose number follows it; and a site lacking its display
    // name, which must fail the list instead of being dropped.
    const std::vector<Case> cases{
        {{{"sitesError", true}}, "Error while loading sites {"},
        {{{"throttle", {{"count", 10}, {"status", 403}}}}, "Error while loading sites 403"},
        {{{"sites", json::array({{{"id", "x"}, {"webUrl", "u"}}})}}, "displayName"}};
    for (const Case& c : cases) {
        peer.setSwitches(c.switches);
        try {
            runTask(api.getSites(tenant("t1", "SP")));
            ADD_FAILURE() << "no error for " << c.switches.dump();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The peer refuses the expired token, so the client has to refresh and send the request again
// without the caller noticing.
TEST_F(GraphConnectorTest, AnExpiredTokenIsRefreshedOnceForTheListing) {
    SharePointApi api(services());
    peer.setSwitches({{"sites", {{"count", 3}}}});
    peer.expireToken(currentToken);
    EXPECT_EQ(runTask(api.getSites(tenant("t1", "SP"))).size(), 3u);
    EXPECT_EQ(refreshes, 1);
}

// Follows one site through the listing, the choices, the chosen library and a deep link, with the
// second site left without drives.
TEST_F(GraphConnectorTest, LibrariesChoicesAndOneSite) {
    SharePointApi api(services());
    const QString siteId = "peer.test,site-000000";
    peer.setSwitches({{"sites", {{"count", 2}}},
                      {"siteDrives",
                       {{siteId.toStdString(),
                         json::array({drive("b!docs", "Documents"), drive("b!arch", "Archive"),
                                      drive("b!third", "Third")})}}}});
    const auto sites = runTask(api.getSites(tenant("t1", "SP")));
    const auto libraries = runTask(api.getDocumentLibraries(sites.front(), tenant("t1", "SP")));
    ASSERT_EQ(libraries.size(), 3u);
    EXPECT_EQ(libraries[1].name, "Archive");

    // The connection is stored as "t1", so the different case must not stop the listing.
    const auto items = runTask(api.getLibrarySelectionItems("T1"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id1, siteId);
    EXPECT_EQ(items[0].id2, QString());
    EXPECT_EQ(items[0].info, QStringLiteral("Site number 0"));

    // Of the three drives the first listed, "b!docs", is the one taken.
    const auto chosen = runTask(api.getConfigBySelection(items[0]));
    EXPECT_EQ(chosen.lib.id, "b!docs");
    EXPECT_EQ(chosen.site.id, siteId);
    // The second site has no drive.
    EXPECT_THROW(runTask(api.getConfigBySelection(items[1])), std::runtime_error);
    // This id is well formed and passes the id check, so the request is sent and the answer makes
    // it fail. A refused id would raise invalid_argument, which is not a runtime_error.
    EXPECT_THROW(runTask(api.getSiteById("peer.test,nothing", tenant("t1", "SP"))),
                 std::runtime_error);

    // No tenant is passed in; "t1" in the result comes from the primary connection.
    const auto deepLink = runTask(api.loadDocumentLibraryInfo("b!arch", siteId));
    EXPECT_EQ(deepLink.lib.name, "Archive");
    EXPECT_EQ(deepLink.tenantId, QStringLiteral("t1"));
}

TEST_F(GraphConnectorTest, HostileIdsFromALinkSendNothing) {
    SharePointApi api(services());
    struct Case {
        QString siteId;
        QString driveId;
    };
    // Each row pairs one bad id with one that is fine, so the refusal can only come from the bad
    // one. "a..b" has no forbidden character and is caught by the double-dot check alone, and
    // "%2F" stands for an encoded slash.
    const std::vector<Case> cases{{"../me/drive", "b!docs"},
                                  {"site", "x/../../users"},
                                  {"site?$select=secret", "b!d"},
                                  {"site#frag", "b!d"},
                                  {"", "b!d"},
                                  {"a..b", "b!d"},
                                  {"site", "b!d%2F.."}};
    for (const Case& c : cases)
        EXPECT_THROW(runTask(api.loadDocumentLibraryInfo(c.driveId, c.siteId)),
                     std::invalid_argument)
            << c.siteId.toStdString() << " " << c.driveId.toStdString();
    // The drive listing checks the id itself and does not depend on the deep link check.
    EXPECT_THROW(runTask(api.getDrivesBySiteId("../drives", tenant("t1", "SP"))),
                 std::invalid_argument);
    // The whole log is checked, so a request to an unexpected address would show as well.
    EXPECT_TRUE(peer.log().empty());
}

// With 200 entries a page, 250 groups fill two pages, and the administrator role added as entry
// 251 lands on the second. Two calls of two pages make the four requests counted at the end. The
// groups have a null role template, which must neither match nor throw.
TEST_F(GraphConnectorTest, GlobalAdministratorRoleFoundOnALaterPage) {
    SharePointApi api(services());
    json roles = json::array();
    for (int i = 0; i < 250; ++i)
        roles.push_back({{"id", "g" + std::to_string(i)},
                         {"displayName", "Group"},
                         {"roleTemplateId", nullptr}});
    peer.setSwitches({{"memberOf", roles}, {"pageSize", 200}});
    EXPECT_FALSE(runTask(api.userIsAdmin(tenant("t1", "SP"))));
    roles.push_back({{"id", "r1"},
                     {"displayName", "Global Administrator"},
                     {"roleTemplateId", SharePointApi::kGlobalAdminRole}});
    peer.setSwitches({{"memberOf", roles}, {"pageSize", 200}});
    EXPECT_TRUE(runTask(api.userIsAdmin(tenant("t1", "SP"))));
    EXPECT_EQ(requestsTo("memberOf"), 4);
}

TEST_F(GraphConnectorTest, AConnectionAgainstTheFakeListsEverySiteAndIsAdministered) {
    // The lookup hands out a plain pointer, so this owner has to outlive the facade's calls.
    auto shared = std::make_unique<SharePointApi>(services());
    SharePointApi* sp = shared.get();
    ConnectorApiLookup lookup;
    lookup.sharePoint = [sp]() -> IConnectorApi* { return sp; };
    GeneralConnecorApi facade(lookup, [this]() -> const DocumentLibrariesState& { return state; });
    peer.setSwitches(
        {{"sites", {{"count", 450}}},
         {"memberOf",
          json::array({{{"id", "r"}, {"roleTemplateId", SharePointApi::kGlobalAdminRole}}})}});
    EXPECT_EQ(runTask(facade.getSites(tenant("t1", "SP"))).size(), 450u);
    EXPECT_TRUE(runTask(facade.userIsAnyAdmin()));
    // The state also holds "d1", for which the lookup has no API, so only "t1" may be listed.
    EXPECT_EQ(ids(runTask(facade.getAdminTenants())), std::vector<QString>{"t1"});
}

TEST_F(GraphConnectorTest, OwnerChecksGroupSharePointLibrariesByConnection) {
    SharePointApi api(services());
    state.connections =
        std::vector<TenantInfo>{tenant("a", "SP"), tenant("b", "SP"), tenant("d", "dorvik")};
    // "d1!" belongs to another kind of connection and "x1!" to none. Both end in "!", so if they
    // were asked about they would show up as owned. "b1" stands between the two libraries of "a"
    // to show that grouping does not need them side by side.
    state.myLibraries = {library("a1!", "a"), library("b1", "b"), library("a2", "a"),
                         library("d1!", "d"), library("x1!", "gone")};
    const OwnerMap owners = runTask(api.userIsOwner());
    // One question per SharePoint connection, not one per library.
    ASSERT_EQ(ownerQueries.size(), 2u);
    EXPECT_EQ(ownerQueries[0], (std::pair<QStringList, QString>{{"a1!", "a2"}, "a"}));
    EXPECT_EQ(ownerQueries[1], (std::pair<QStringList, QString>{{"b1"}, "b"}));
    EXPECT_EQ(owners, (OwnerMap{{"a1!", true}, {"a2", false}, {"b1", false}}));
}

// The entries bring a login of their own, "other", which the connection's login has to replace.
TEST_F(GraphConnectorTest, GuestTenantsCarryTheConnectionsLogin) {
    SharePointApi api(services());
    json tenants = json::array();
    for (const char* id : {"g1", "g2", "g3"})
        tenants.push_back(
            {{"tenantId", id}, {"displayName", id}, {"defaultDomain", "x.test"}, {"upn", "other"}});
    peer.setSwitches({{"managementToken", "arm-1"}, {"tenants", tenants}});
    const auto guests = runTask(api.getGuestAccounts(tenant("t1", "SP"), "arm-1"));
    ASSERT_EQ(guests.size(), 3u);
    for (const auto& g : guests) EXPECT_EQ(g.upn, QStringLiteral("me@t1"));
}

// The list comes whole, in its order, or not at all: an entry lacking its id, name or domain
// fails it, as does a token the service refuses.
TEST_F(GraphConnectorTest, GuestTenantsComeInTheirOrderOrFailOnAnIncompleteEntry) {
    SharePointApi api(services());
    // "g9" and "Zeta" come before "g1" and "Alpha", so sorting by id or by name would change the
    // result.
    const json good = json::array({
        {{"tenantId", "g9"}, {"displayName", "Zeta"}, {"defaultDomain", "z.test"}},
        {{"tenantId", "g1"}, {"displayName", "Alpha"}, {"defaultDomain", "a.test"}, {"upn", "x"}},
    });
    peer.setSwitches({{"managementToken", "arm-1"}, {"tenants", good}});
    const auto guests = runTask(api.getGuestAccounts(tenant("t1", "SP"), "arm-1"));
    ASSERT_EQ(guests.size(), 2u);
    EXPECT_EQ(guests[0], (SharePointTenant{"g9", "Zeta", "z.test", QStringLiteral("me@t1")}));
    EXPECT_EQ(guests[1], (SharePointTenant{"g1", "Alpha", "a.test", QStringLiteral("me@t1")}));

    // In turn: no id, no domain, no name, an id that is not text, and an entry that is not an
    // object.
    const json incomplete[] = {
        {{"displayName", "No id"}, {"defaultDomain", "n.test"}},
        {{"tenantId", "g2"}, {"displayName", "No domain"}},
        {{"tenantId", "g3"}, {"defaultDomain", "n.test"}},
        {{"tenantId", 5}, {"displayName", "Numeric id"}, {"defaultDomain", "n.test"}},
        "not an object",
    };
    for (const json& entry : incomplete) {
        SCOPED_TRACE(entry.dump());
        json tenants = good;
        // The bad entry comes last, after two good ones have been read, so returning what was
        // gathered so far would show up here.
        tenants.push_back(entry);
        peer.setSwitches({{"managementToken", "arm-1"}, {"tenants", tenants}});
        EXPECT_THROW(runTask(api.getGuestAccounts(tenant("t1", "SP"), "arm-1")),
                     std::runtime_error);
    }
    // The complete list is restored, so the wrong token is the only thing left that can make the
    // call fail.
    peer.setSwitches({{"managementToken", "arm-1"}, {"tenants", good}});
    EXPECT_ANY_THROW(runTask(api.getGuestAccounts(tenant("t1", "SP"), "arm-2")));
}

// ---- user photos ----

namespace {

QByteArray pngBytes() {
    return pngOf(Qt::red, 4);
}

}  // namespace

// Adds the photo loader to the Graph fixture, with "splib" on the SharePoint connection and
// "dvlib" on the other. It is built after the base set-up because it needs the client and the peer
// made there, and as a member of the derived class it is destroyed before them.
class UserPhotoTest : public GraphConnectorTest {
protected:
    std::unique_ptr<FileManagerApi> photos;
    void SetUp() override {
        GraphConnectorTest::SetUp();
        state.myLibraries = {library("splib", "t1"), library("dvlib", "d1")};
        FileManagerApi::Services s;
        s.connectionClient = [this](const QString&) { return authorised.get(); };
        s.graphRoot = QUrl(peer.base());
        s.registry = [this]() -> const DocumentLibrariesState& { return state; };
        s.clock = &clock;
        photos = std::make_unique<FileManagerApi>(s);
    }
    std::optional<QByteArray> load(const QString& user, const QString& lib = "splib",
                                   std::optional<QString> tenantId = std::nullopt) {
        return runTaskDriving(clock, photos->loadUserPhoto(user, lib, tenantId));
    }
};

// A thousand rows over 20 users make 50 rows per user. They must share one request, and each row
// must still get a photo.
TEST_F(UserPhotoTest, ManyRowsOfFewUsersSendOneRequestPerUser) {
    json photoSwitch = json::object();
    const std::string png = pngBytes().toBase64().toStdString();
    for (int u = 0; u < 20; ++u) photoSwitch["user" + std::to_string(u) + "@x.test"] = png;
    peer.setSwitches({{"photos", photoSwitch}});
    // A thousand rows asking at once, as a repaint does.
    std::vector<QCoro::Task<std::optional<QByteArray>>> rows;
    // The tasks are all created before one is waited for, so rows of the same user overlap instead
    // of finding a finished answer.
    for (int row = 0; row < 1000; ++row)
        rows.push_back(photos->loadUserPhoto(QStringLiteral("user%1@x.test").arg(row % 20), "splib",
                                             std::nullopt));
    int withPhoto = 0;
    for (auto& row : rows)
        if (runTask(std::move(row))) ++withPhoto;
    EXPECT_EQ(withPhoto, 1000);
    EXPECT_EQ(requestsTo("/photos/"), 20);
}

TEST_F(UserPhotoTest, AnswersPerStatusAndHowLongTheyAreRemembered) {
    struct Case {
        std::string name;
        json photo;  // the peer's answer for the user
        bool photoExpected;
        int requestsAtOnce;      // after a second call right away
        int requestsAfterPause;  // after a third call two minutes later
    };
    const std::string png = pngBytes().toBase64().toStdString();
    // A photo, a missing photo and bytes that are no image are still remembered after two minutes.
    // A server error is held only for a shorter pause, so the third call asks again and makes two
    // requests. The busy answer names 300 seconds, and after 120 of them nothing more may be sent,
    // so its count stays at 4.
    const std::vector<Case> cases{
        {"photo", png, true, 1, 1},
        {"no photo", json(), false, 1, 1},
        {"not an image", QByteArray("hello").toBase64().toStdString(), false, 1, 1},
        {"server error", {{"status", 500}}, false, 1, 2},
        {"busy, long pause", {{"status", 429}, {"retryAfter", 300}}, false, 4, 4}};
    for (const Case& c : cases) {
        peer.reset();
        peer.acceptToken(currentToken);
        // The photo loader keeps its memory through all cases, and resetting the peer does not
        // clear it, so each case needs a user of its own, "u-0" to "u-4".
        const QString user = QString::fromStdString("u-" + std::to_string(&c - cases.data()));
        json switches = {{"photos", json::object()}};
        // A null photo leaves the user out of the switches, so the peer has none to give.
        if (!c.photo.is_null()) switches["photos"][user.toStdString()] = c.photo;
        peer.setSwitches(switches);
        EXPECT_EQ(load(user).has_value(), c.photoExpected) << c.name;
        // The result does not matter here; the call is made for the request count that follows.
        load(user);
        EXPECT_EQ(requestsTo("/photos/"), c.requestsAtOnce) << c.name;
        clock.advance(std::chrono::minutes(2));
        load(user);
        EXPECT_EQ(requestsTo("/photos/"), c.requestsAfterPause) << c.name;
    }
}

// A slow photo service: rows asking while a user's photo is on its way wait for it instead of
// asking again, every row gets its own user's photo whatever order the answers come in, and an
// answer that arrives after its request gave up never replaces the newer photo in the memory.
TEST_F(UserPhotoTest, SlowAnswersAreAskedOncePerUserAndLateOnesChangeNothing) {
    struct User {
        QString name;
        QByteArray photo;
        int delayMs;
    };
    // The first users asked answer slowest.
    const std::vector<User> users = {{QStringLiteral("slow@x.test"), pngOf(Qt::red), 300},
                                     {QStringLiteral("middle@x.test"), pngOf(Qt::green), 150},
                                     {QStringLiteral("quick@x.test"), pngOf(Qt::blue), 0}};
    json switches = {{"photos", json::object()}};
    for (const User& u : users)
        switches["photos"][u.name.toStdString()] = {{"bytes", u.photo.toBase64().toStdString()},
                                                    {"delayMs", u.delayMs}};
    peer.setSwitches(switches);
    std::vector<QCoro::Task<std::optional<QByteArray>>> rows;
    for (int row = 0; row < 60; ++row)
        rows.push_back(photos->loadUserPhoto(users[std::size_t(row) % users.size()].name, "splib",
                                             std::nullopt));
    // Rows are waited for in the order they asked, while the quick user's answer is due first, so
    // a mix-up between users would give a row the wrong colour.
    for (int row = 0; row < 60; ++row) {
        const std::optional<QByteArray> bytes = runTask(std::move(rows[std::size_t(row)]));
        EXPECT_EQ(bytes.value_or(QByteArray()), users[std::size_t(row) % users.size()].photo)
            << row;
    }
    // Sixty rows, twenty for each of three users, and one request per user.
    EXPECT_EQ(requestsTo("/photos/"), 3);

    // An answer slower than the client's time-out is a failure; after the pause the user is
    // asked again and gets a new photo, and the first answer, due later, does not replace it.
    auto impatient = authorisedTestClient(
        clock, QUrl(peer.base()), [this] { return currentToken; },
        []() -> std::optional<QString> { return std::nullopt; }, "Bearer ",
        std::chrono::milliseconds(500));
    FileManagerApi::Services s;
    s.connectionClient = [&impatient](const QString&) { return impatient.get(); };
    s.graphRoot = QUrl(peer.base());
    s.registry = [this]() -> const DocumentLibrariesState& { return state; };
    s.clock = &clock;
    // A second loader with a memory of its own, so nothing from the rows above is remembered in
    // it. It is declared after the client it uses and so destroyed before it.
    FileManagerApi api(s);
    const QString late = QStringLiteral("late@x.test");
    const QByteArray older = pngOf(Qt::yellow);
    const QByteArray newer = pngOf(Qt::cyan);
    peer.setSwitches(
        {{"photos",
          {{late.toStdString(), {{"bytes", older.toBase64().toStdString()}, {"delayMs", 1500}}}}}});
    // The log's length before the slow request is the index of that request's entry, which the
    // wait below looks at.
    const std::size_t from = peer.log().size();
    EXPECT_FALSE(runTask(api.loadUserPhoto(late, "splib", std::nullopt)));
    // Within the pause nothing is sent again.
    EXPECT_FALSE(runTask(api.loadUserPhoto(late, "splib", std::nullopt)));
    // The three requests from before plus one; the second call was answered from the remembered
    // failure.
    EXPECT_EQ(requestsTo("/photos/"), 4);
    // Only the fake clock jumps past the pause. The peer's delay runs in real time, so the slow
    // answer can still arrive after the newer photo.
    clock.advance(FileManagerApi::kFailurePause + std::chrono::seconds(1));
    peer.setSwitches({{"photos", {{late.toStdString(), newer.toBase64().toStdString()}}}});
    EXPECT_EQ(runTask(api.loadUserPhoto(late, "splib", std::nullopt)), newer);
    // Until the slow answer was due and sent.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The size is checked first, because the entry may not be in the log yet when this is
            // polled.
            const json log = peer.log();
            return log.size() > from && log[from].value("answeredLate", false);
        },
        10000))
        << "the slow answer was not sent";
    // Answered from memory with the newer photo: the count stays at five, three from the rows and
    // two for this user.
    EXPECT_EQ(runTask(api.loadUserPhoto(late, "splib", std::nullopt)), newer);
    EXPECT_EQ(requestsTo("/photos/"), 5);
}

TEST_F(UserPhotoTest, OnlySharePointUsersAreAskedAndTheUserIsEncoded) {
    // The name holds a slash, a question mark and a hash, which would split the address if they
    // were sent unencoded, and the peer would then not find this entry.
    peer.setSwitches({{"photos", {{"a/b?c#d", pngBytes().toBase64().toStdString()}}}});
    // Three calls that must end without a request: a library on the other kind of connection, an
    // unknown library and an empty user.
    EXPECT_FALSE(load("x", "dvlib", QStringLiteral("d1")));
    EXPECT_FALSE(load("x", "nolib"));
    EXPECT_FALSE(load("", "splib"));
    EXPECT_EQ(requestsTo("/photos/"), 0);
    EXPECT_TRUE(load("a/b?c#d", "splib", QStringLiteral("t1")));
    // The primary connection is of another kind: a SharePoint library's people still have their
    // photos, a library of the individual storage none.
    peer.setSwitches({{"photos", {{"someone", pngBytes().toBase64().toStdString()}}}});
    // The loader reads the state through its callback, so the new primary connection applies from
    // the next call on.
    state.connections = std::vector<TenantInfo>{tenant("d1", "dorvik", true), tenant("t1", "SP")};
    EXPECT_TRUE(load("someone", "splib"));
    EXPECT_FALSE(load("other", "dvlib"));
    // One request for the encoded name and one for "someone"; the user of "dvlib" adds none.
    EXPECT_EQ(requestsTo("/photos/"), 2);
}
