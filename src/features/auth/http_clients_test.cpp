// The connection clients and the backend's token link against the local OpenID provider: one
// refresh at a time, a request repeated only after a 401, tokens only to the connection's hosts.
#include "features/auth/auth_test_fixture.h"
#include "support/fake_clock.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

class HttpClientsTest : public corvanta::test::AuthPeerTest {};

}  // namespace

TEST_F(HttpClientsTest, ExpiredTokenRefreshesOnceForConcurrentRequestsWithoutRepeatingThem) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    HttpClient* client = httpClients().getDioClient(connection.tenantId);
    EXPECT_EQ(client, httpClients().getDioClient(connection.tenantId));
    // Counted before the token expires: asking the peer runs the event loop, in which the
    // expired token may already be refreshed.
    const int refreshesBefore = peer->tokenRequests("refresh_token");
    const int postsBefore = itemPosts();
    auth().tokenExpiries.insert(connection.tenantId, QDateTime::currentDateTime().addSecs(-5));

    auto a = postItem(client);
    auto b = postItem(client);
    auto c = postItem(client);
    EXPECT_EQ(runTask(std::move(a)).status, 201);
    EXPECT_EQ(runTask(std::move(b)).status, 201);
    EXPECT_EQ(runTask(std::move(c)).status, 201);
    EXPECT_EQ(peer->tokenRequests("refresh_token") - refreshesBefore, 1);
    EXPECT_EQ(itemPosts() - postsBefore, 3);
}

TEST_F(HttpClientsTest, RefusedTokenIsRefreshedOnceAndTheRequestSentOnceMore) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    auto& utils = httpClients();
    HttpClient* client = utils.getDioClient(connection.tenantId);
    utils.setFreshToken(connection.tenantId, QStringLiteral("stale-token"));
    const int refreshesBefore = peer->tokenRequests("refresh_token");
    const int postsBefore = itemPosts();

    auto a = postItem(client);
    auto b = postItem(client);
    EXPECT_EQ(runTask(std::move(a)).status, 201);
    EXPECT_EQ(runTask(std::move(b)).status, 201);
    EXPECT_EQ(peer->tokenRequests("refresh_token") - refreshesBefore, 1);
    EXPECT_EQ(itemPosts() - postsBefore, 2);

    // When the refresh is refused the request fails with its first answer and is not repeated.
    utils.setFreshToken(connection.tenantId, QStringLiteral("stale-token"));
    runTask(tokens().saveRefreshToken(key(), QStringLiteral("revoked")));
    try {
        runTask(postItem(client));
        FAIL() << "a request with a revoked sign-in succeeded";
    } catch (const RevokedRequestError& error) {
        ASSERT_TRUE(error.answer);
        EXPECT_EQ(error.answer->status, 401);
    }
    EXPECT_EQ(itemPosts() - postsBefore, 2);
}

TEST_F(HttpClientsTest, TokenGoesOnlyToTheConnectionsOwnHosts) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    HttpClient* client = httpClients().getDioClient(connection.tenantId);
    const int refreshesBefore = peer->tokenRequests("refresh_token");
    // The same peer under another origin is a foreign host: no token, and no refresh on 401.
    QString foreign = peer->base();
    foreign.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    HttpRequest request;
    request.url = QUrl(foreign + QStringLiteral("/v1.0/me"));
    EXPECT_EQ(runTask(client->send(request)).status, 401);
    EXPECT_EQ(peer->tokenRequests("refresh_token"), refreshesBefore);
    request.url = QUrl(peer->base() + QStringLiteral("/v1.0/me"));
    EXPECT_EQ(runTask(client->send(request)).status, 200);
}

TEST_F(HttpClientsTest, BackendTokenLinkGivesTheTokenAndRefreshesOnceForRefusals) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    auto& link = backendTokens();
    const QString token = *runTask(tokens().getToken(key()));
    EXPECT_EQ(runTask(link.authorization(connection.tenantId)), QStringLiteral("Bearer ") + token);
    EXPECT_FALSE(link.tokenExpired(connection.tenantId));
    auth().tokenExpiries.insert(connection.tenantId, QDateTime::currentDateTime().addSecs(-5));
    EXPECT_TRUE(link.tokenExpired(connection.tenantId));
    // Valid again, so that nothing else of the program refreshes it on its own meanwhile.
    auth().tokenExpiries.insert(connection.tenantId, QDateTime::currentDateTime().addSecs(3600));
    EXPECT_EQ(runTask(link.authorization(connection.tenantId)), QStringLiteral("Bearer ") + token);

    // Two operations refused with the same token: one refresh serves both.
    const int refreshesBefore = peer->tokenRequests("refresh_token");
    auto a = link.refreshToken(connection.tenantId);
    auto b = link.refreshToken(connection.tenantId);
    EXPECT_TRUE(runTask(std::move(a)));
    EXPECT_TRUE(runTask(std::move(b)));
    EXPECT_EQ(peer->tokenRequests("refresh_token") - refreshesBefore, 1);
    const QString fresh = *runTask(tokens().getToken(key()));
    EXPECT_NE(fresh, token);
    EXPECT_EQ(runTask(link.authorization(connection.tenantId)), QStringLiteral("Bearer ") + fresh);

    // A refused refresh: no token, and the link reports it.
    runTask(tokens().saveRefreshToken(key(), QStringLiteral("revoked")));
    EXPECT_FALSE(runTask(link.refreshToken(connection.tenantId)));
    EXPECT_TRUE(runTask(link.authorization(QStringLiteral("nobody"))).isEmpty());
}

TEST_F(HttpClientsTest, ConnectivityIsAskedAtMostOncePerFiveWholeMinutes) {
    corvanta::test::FakeClock fakeClock;
    HttpClientUtils utils(program->services.get<ConnectionSignIn>(), fakeClock);
    TenantInfo connection;
    connection.tenantId = QStringLiteral("t-1");
    connection.displayName = QStringLiteral("T");
    connection.login = QStringLiteral("l");
    connection.key = QStringLiteral("SP");
    registry().addNewConnection(connection);
    const auto checks = [&] {
        return corvanta::test::readFile(logPath).count("Checked Connectivity: ");
    };
    utils.getDioClient(connection.tenantId);
    fakeClock.advance(std::chrono::minutes(5) + std::chrono::seconds(59));
    utils.getDioClient(connection.tenantId);
    EXPECT_EQ(checks(), 0);
    fakeClock.advance(std::chrono::seconds(1));
    utils.getDioClient(connection.tenantId);
    utils.getDioClient(connection.tenantId);
    EXPECT_EQ(checks(), 1);
    EXPECT_NE(utils.getDioAuthClient(), nullptr);
    EXPECT_THROW(utils.getDioClient(QStringLiteral("nobody")), std::exception);
}
