// The connector APIs of DRACOON (rooms against the DRACOON peer, tests/peers/dracoon) and of the
// personal drives: sites, libraries and the owner and administrator checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/dracoon_api.h"
#include "features/storage/repositories/repository_errors.h"
#include "peers/dracoon/dracoon_peer.h"
#include "support/authorised_test_client.h"
#include "support/fake_clock.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/token_storage.h"

using namespace corvanta;
using corvanta::test::runTask;
using nlohmann::json;

namespace {

// An empty host leaves `authConfig` unset, which gives the connection without host that the
// listing must refuse with a runtime error.
TenantInfo dracoonConnection(const QString& id, const QString& key, const QString& host = {}) {
    TenantInfo t;
    t.tenantId = id;
    t.key = key;
    if (!host.isEmpty()) {
        t.authConfig = BaseAuthConfig{};
        t.authConfig->host = host;
    }
    return t;
}

// Only the two ids are filled: the owner checks find the connection of a library through its
// `tenantId`.
DocumentLibraryInfo dracoonLibrary(const QString& id, const QString& tenantId) {
    DocumentLibraryInfo l;
    l.lib.id = id;
    l.tenantId = tenantId;
    return l;
}

class DracoonApiTest : public testing::Test {
protected:
    // The peer is shared between tests, so `SetUp` resets it and no room or token of one test may
    // be relied on in the next.
    test::DracoonPeer& peer = test::DracoonPeer::shared();
    // Both lists are read through `this` whenever an API asks, so a test may fill them before or
    // after it builds the API.
    std::vector<TenantInfo> connections;
    std::vector<DocumentLibraryInfo> libraries;
    std::vector<std::pair<QStringList, QString>> ownerQueries;

    // Must stay declared before `client`: members are initialised in declaration order, and the
    // client's initialiser takes this clock.
    test::FakeClock clientClock;
    // The connection's client in small: its token, and a renewal the server does not take.
    std::unique_ptr<HttpClient> client = test::authorisedTestClient(
        clientClock, QUrl(QStringLiteral("https://") + peer.host()),
        [] { return QStringLiteral("token-1"); },
        []() -> std::optional<QString> { return QStringLiteral("not-taken"); });

    // The token is accepted after the reset, so that nothing the reset clears can take it away
    // again.
    void SetUp() override {
        peer.trust();
        peer.reset();
        peer.acceptToken(QStringLiteral("token-1"));
    }

    // The functions capture the fixture, so an API built from them must not outlive the test.
    ConnectorApiServices services() {
        ConnectorApiServices s;
        // Every connection gets the same client, whatever its id; a test here therefore cannot
        // show that the right client was chosen.
        s.connectionClient = [this](const QString&) { return client.get(); };
        s.libraries = [this] { return libraries; };
        // An id that is not in the list answers nullopt, which is how the library of the
        // connection "missing" becomes an orphan.
        s.connection = [this](const QString& id) -> std::optional<TenantInfo> {
            for (const auto& c : connections)
                if (c.tenantId == id) return c;
            return std::nullopt;
        };
        s.checkTenantAdmin = [](QString id) -> QCoro::Task<bool> {
            co_return id == QLatin1String("admin");
        };
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
        // closure lives in the API's services, which outlast the awaited call; the ids and the
        // tenant are taken by value.
        s.checkDrivesOwner =
            [this](QStringList ids,
                   QString tenant) -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
            ownerQueries.emplace_back(ids, tenant);
            std::vector<std::pair<QString, bool>> out;
            // An id ending in 1 counts as owned: h41 and k51 answer true, h42 false.
            for (const QString& id : ids) out.emplace_back(id, id.endsWith(QLatin1Char('1')));
            co_return out;
        };
        return s;
    }
};

}  // namespace

TEST_F(DracoonApiTest, EveryRoomBecomesASiteWithOneLibraryOfTheHostAndNodeNumber) {
    // With 600 rooms and at most 250 a page, the listing needs at least three requests (250, 250,
    // 100); one that stopped after the first page would return 250 sites.
    json rooms = json::array();
    for (int i = 0; i < 600; ++i)
        rooms.push_back({{"name", "Room " + std::to_string(i)}, {"type", "room"}});
    const auto ids = peer.seed(0, rooms);
    peer.setSwitches({{"pageLimit", 250}});
    DracoonApi api(services());
    EXPECT_EQ(api.key(), "DRACOON");
    const TenantInfo tenant = dracoonConnection(peer.host(), "DRACOON", peer.host());
    const auto sites = runTask(api.getSites(tenant));
    ASSERT_EQ(sites.size(), 600u) << "every page of rooms";
    // The node number follows the host without a separator.
    EXPECT_EQ(sites[0].id, peer.host() + QString::number(ids[0]));
    EXPECT_EQ(sites[0].displayName, "Room 0");
    EXPECT_TRUE(sites[0].webUrl.isEmpty());
    EXPECT_EQ(sites[0].jsonObj.value("type", ""), "room");
    // The library is derived from the site handed in, so the second site is used to show that it
    // is not simply the first room.
    const auto libraries = runTask(api.getDocumentLibraries(sites[1], tenant));
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0].id, sites[1].id);
    EXPECT_EQ(libraries[0].name, "Room 1");

    // A refusal the connection's client cannot mend fails the listing.
    peer.expireToken(QStringLiteral("token-1"));
    // The text is caught by hand because EXPECT_THROW checks only the type. Without an exception
    // `error` stays empty and the comparison fails.
    QString error;
    try {
        runTask(api.getSites(tenant));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(error, "Error while loading sites 401");
    EXPECT_THROW(runTask(api.getSites(dracoonConnection("x", "DRACOON"))), std::runtime_error)
        << "a connection without host";
}

TEST_F(DracoonApiTest, OwnersAreAskedPerConnectionAndPersonalDrivesAreOwned) {
    connections = {dracoonConnection("d1", "DRACOON"), dracoonConnection("d2", "DRACOON"),
                   dracoonConnection("g", "GDRIVE"), dracoonConnection("o", "OneDriveP"),
                   dracoonConnection("s", "SP")};
    // d1 has two libraries and d2 one; the remaining four belong to other kinds or to no
    // connection and must not appear among the DRACOON owners.
    libraries = {dracoonLibrary("h41", "d1"),        dracoonLibrary("h42", "d1"),
                 dracoonLibrary("k51", "d2"),        dracoonLibrary("drive", "g"),
                 dracoonLibrary("files", "o"),       dracoonLibrary("site", "s"),
                 dracoonLibrary("orphan", "missing")};
    DracoonApi dracoon(services());
    const OwnerMap owners = runTask(dracoon.userIsOwner());
    // The comparison covers the order of the entries as well as their values.
    EXPECT_EQ(owners, (OwnerMap{{"h41", true}, {"h42", false}, {"k51", true}}));
    // One query per DRACOON connection: h41 and h42 go together for d1, k51 alone for d2.
    ASSERT_EQ(ownerQueries.size(), 2u);
    EXPECT_EQ(ownerQueries[0], std::make_pair(QStringList{"h41", "h42"}, QString("d1")));
    TenantInfo admin;
    admin.tenantId = QStringLiteral("admin");
    EXPECT_TRUE(runTask(dracoon.userIsAdmin(admin)));
    EXPECT_FALSE(runTask(dracoon.userIsAdmin(connections[0])));

    PersonalApi personal(services());
    // Neither id ends in 1, so the owner query above would have answered false; true shows that
    // the answer comes from the kind of connection alone.
    EXPECT_EQ(runTask(personal.userIsOwner()), (OwnerMap{{"drive", true}, {"files", true}}));
    EXPECT_THROW(personal.key(), UnsupportedOperationError);
    EXPECT_THROW(runTask(personal.getSites(connections[2])), UnsupportedOperationError);
}

// In the program the rooms are read through the connection's own client: a stored token that has
// expired is renewed with the refresh token first, instead of failing with "Error while loading
// sites 401".
TEST_F(DracoonApiTest, TheProgramRenewsAnExpiredTokenBeforeListingTheRooms) {
    peer.seed(0, json::array({{{"name", "Room A"}, {"type", "room"}}}));
    // The renewal needs the same client id, secret and refresh token on both sides: here at the
    // peer, below in the connection's configuration and the token storage.
    peer.setClient(QStringLiteral("instance-client"), QStringLiteral("own-secret"));
    peer.addRefreshToken(QStringLiteral("rt-1"));
    test::FakeClock clock{QDateTime::currentDateTime()};
    test::TestProgram program(clock);
    TenantInfo connection = dracoonConnection(peer.host(), "DRACOON");
    connection.displayName = connection.login = QStringLiteral("peer.user@example.test");
    // A copy of the shared DRACOON configuration, so that the client id and host set here stay
    // with this connection.
    BaseAuthConfig config = AuthConfigs::dracoon();
    config.clientId = QStringLiteral("instance-client");
    config.host = peer.host();
    connection.authConfig = config;
    program.services.get<DocumentLibrariesCubit>().addNewConnection(connection);
    auto& tokens = program.services.get<TokenStorage>();
    // All three secrets are stored under this one key; under another key the program would not
    // find them for this connection.
    const QString key = AuthCubit::connectionKey(connection.tenantId);
    test::runTaskDriving(clock, tokens.saveClientSecret(key, QStringLiteral("own-secret")));
    test::runTaskDriving(clock, tokens.saveToken(key, QStringLiteral("expired-token")));
    test::runTaskDriving(clock, tokens.saveRefreshToken(key, QStringLiteral("rt-1")));

    // The API comes from the program's own services, not from the fixture's, so the program's
    // wiring of client and token storage is what is tested.
    const auto sites =
        test::runTaskDriving(clock, program.services.get<DracoonApi>().getSites(connection));
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].displayName, "Room A");
    // Only the change away from the expired token is checked, not the text of the new one.
    const auto stored = test::runTaskDriving(clock, tokens.getToken(key));
    ASSERT_TRUE(stored);
    EXPECT_NE(*stored, "expired-token") << "the renewed token is kept";
}
