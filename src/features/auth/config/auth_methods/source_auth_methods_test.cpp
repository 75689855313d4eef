// The sign-in of Confluence, Zoho CRM and Budibase against their peers (tests/peers/atlassian,
// zoho, budibase): addresses, token bodies, expiry, profiles, refresh outcomes and API keys.
#include "features/auth/config/auth_methods/source_auth_methods.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/connection_tokens.h"
#include "peers/source_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/connector_settings.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

// Every test shares the process-wide ServiceSettings and the peer of its service, so each one
// starts from a reset peer and TearDown takes back the settings it changed.
class SourceSignInTest : public testing::Test {
protected:
    // The tests measure expiry from this same clock, which makes exact second counts possible.
    FakeClock clock;
    HttpClient tokenClient{std::chrono::seconds(10)};

    SignInContext context() {
        return SignInContext{clock, [] { return true; }, {}};
    }
    // `shared` hands out a peer by name, so it may still hold what an earlier test set. Call this
    // first and set switches afterwards, as the reset comes in here.
    SourcePeer& started(const QString& name) {
        SourcePeer& peer = SourcePeer::shared(name);
        peer.trust();
        peer.reset();
        return peer;
    }
    // Without this, the origins set by one test would still be in force in the next.
    void TearDown() override { ServiceSettings::instance().clearOverrides(); }
    static void set(const char* key, const QString& value) {
        ServiceSettings::instance().setOverride(QString::fromLatin1(key), value);
    }
    // Runs the task and gives the text of its exception, so a test can compare the exact message.
    // A task that completes gives "no failure" and its result is dropped; an exception not derived
    // from std::exception passes through.
    template <class T>
    std::string failureOf(QCoro::Task<T>&& task) {
        try {
            runTask(std::move(task));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }
};

// For "zoho" this gives the id "zoho-1" and the login "me@zoho". `authConfig` stays unset and is
// up to the caller.
TenantInfo tenantFor(const QString& key) {
    TenantInfo t;
    t.tenantId = key + QStringLiteral("-1");
    t.displayName = t.login = QStringLiteral("me@") + key;
    t.key = key;
    return t;
}

}  // namespace

TEST_F(SourceSignInTest, ConfluenceSignsInWithJsonBodiesAndAShortenedExpiry) {
    SourcePeer& peer = started("atlassian");
    set(AuthSetting::atlassianIdentity, peer.origin());
    set(ConnectorSetting::atlassianApi, peer.origin());
    peer.trust();
    // The overrides have to be in place before this object exists: `audience` is a const member,
    // fixed at construction, and is expected below to be the peer's host.
    ConfluenceAuthMethod method(AuthConfigs::conflucenceHost("wiki.example.net"), context());

    const QUrl address(runTask(method.authUrl(std::nullopt, std::nullopt)));
    const QUrlQuery query(address);
    QStringList names;
    for (const auto& item : query.queryItems()) names.append(item.first);
    // Joining the names checks the order too: a missing, added or moved parameter changes the
    // text.
    EXPECT_EQ(names.join(','), "response_type,client_id,redirect_uri,scope,audience,state,prompt");
    EXPECT_EQ(query.queryItemValue("state"), method.state);
    // Fully decoded, so that an escaped colon before the port makes no difference.
    EXPECT_EQ(query.queryItemValue("audience", QUrl::FullyDecoded), peer.host());
    EXPECT_FALSE(address.toString(QUrl::FullyEncoded).contains("%20")) << "blanks are written +";
    // The redirect of this sign-in is the only one accepted.
    QUrl redirect(QStringLiteral("http://localhost:8080/?code=c1&state=") + method.state);
    EXPECT_EQ(method.codeFromRedirect(redirect), QStringLiteral("c1"));
    EXPECT_FALSE(method.codeFromRedirect(QUrl("http://localhost:8080/?code=c1&state=other")));

    struct Case {
        std::string name;
        std::optional<std::string> email;
        std::string failure;  // empty: signed in
    };
    // Both rows exchange the same code; only the e-mail in the profile differs, and without it
    // there is no login to store.
    const std::vector<Case> cases{{"with e-mail", "me@wiki.test", ""},
                                  {"without e-mail", std::nullopt, "Failed to fetch user info"}};
    for (const Case& c : cases) {
        json switches{{"codes", {{"c1", "atl-1"}}}};
        // For the second row the switch is left out altogether rather than set to null or an empty
        // text.
        if (c.email) switches["email"] = *c.email;
        peer.setSwitches(switches);
        const json answer = runTask(method.codeLogin("c1", std::nullopt));
        // Both rows must get past the code exchange, so that the failure expected below can only
        // come from `saveTokenModel`.
        ASSERT_EQ(answer.value("access_token", ""), "atl-1") << answer.dump();
        if (!c.failure.empty()) {
            EXPECT_EQ(failureOf(method.saveTokenModel(answer)), c.failure) << c.name;
            continue;
        }
        const AuthInfo info = runTask(method.saveTokenModel(answer));
        // The id is the host given to the configuration, not the peer's host, while login and
        // display name both come from the e-mail.
        EXPECT_EQ(info.tenant.tenantId, "wiki.example.net");
        EXPECT_EQ(info.tenant.login, "me@wiki.test");
        EXPECT_EQ(info.tenant.displayName, "me@wiki.test");
        EXPECT_EQ(clock.now().secsTo(info.expiry), 3300);
        EXPECT_EQ(info.refreshToken, QStringLiteral("refresh-of-atl-1"));
    }
}

TEST_F(SourceSignInTest, RefreshOutcomesOfTheTokenEndpoint) {
    struct Case {
        int status;
        std::optional<AuthLoginStatus> outcome;  // none: raised as a network problem
    };
    // 201 stands here because only 200 counts as success, not the whole 2xx range. 408 and 429 are
    // the two 4xx statuses that must not sign anyone out.
    const std::vector<Case> cases{{200, AuthLoginStatus::ok},
                                  {400, AuthLoginStatus::signOut},
                                  {401, AuthLoginStatus::signOut},
                                  {403, AuthLoginStatus::signOut},
                                  {408, std::nullopt},
                                  {429, std::nullopt},
                                  {500, std::nullopt},
                                  {201, std::nullopt}};
    for (const Case& c : cases) {
        // The body is the same for every status and even holds a token, so the outcome can depend
        // on the status alone.
        HttpResponse answer{c.status, R"({"access_token":"a"})", {}};
        if (!c.outcome) {
            EXPECT_THROW(refreshOutcome(answer), HttpTransportError) << c.status;
            continue;
        }
        EXPECT_EQ(refreshOutcome(answer).status, *c.outcome) << c.status;
    }
}

TEST_F(SourceSignInTest, ConfluenceRefreshAgainstTheService) {
    SourcePeer& peer = started("atlassian");
    set(AuthSetting::atlassianIdentity, peer.origin());
    peer.trust();
    ConfluenceAuthMethod method(AuthConfigs::conflucenceHost("wiki.example.net"), context());
    // The peer knows "r1" only, which makes "unknown" below a refusal and so a sign-out.
    peer.setSwitches({{"refreshTokens", {{"r1", "atl-2"}}}});
    const RefreshInfo fresh = runTask(method.refreshToken(&tokenClient, "r1"));
    ASSERT_EQ(fresh.status, AuthLoginStatus::ok);
    EXPECT_EQ(fresh.data->value("access_token", ""), "atl-2");
    EXPECT_EQ(runTask(method.refreshToken(&tokenClient, "unknown")).status,
              AuthLoginStatus::signOut);
    // "r1" stays valid here, so the exception comes from the busy answer and not from a refused
    // token.
    peer.setSwitches(
        {{"busy", {{"count", 1}, {"retryAfter", 1}}}, {"refreshTokens", {{"r1", "atl-2"}}}});
    EXPECT_THROW(runTask(method.refreshToken(&tokenClient, "r1")), HttpTransportError)
        << "a busy token endpoint does not sign the connection out";
}

TEST_F(SourceSignInTest, ZohoMultipartCodeFormRefreshAndTheUsedRefreshToken) {
    SourcePeer& peer = started("zoho");
    set(AuthSetting::zohoAccounts, peer.origin());
    set(AuthSetting::zohoClientSecret, "zoho-secret");
    set(ConnectorSetting::zohoCrm, peer.origin());
    peer.trust();
    // The client secret is set above, before the configuration is built with the installed
    // secrets.
    ZohoAuthMethod method(AuthConfigs::withInstalledSecrets(AuthConfigs::zoho()), context());
    const QUrlQuery query{QUrl(runTask(method.authUrl(std::nullopt, std::nullopt)))};
    // Zoho issues a refresh token only for offline access.
    EXPECT_EQ(query.queryItemValue("access_type"), "offline");

    // The braces build a list with one object in it, the shape of a CRM list whose first entry is
    // read. The organisation's id is a number here and must come out as the text "20077".
    const json users = {{{"email", "crm@zoho.test"}}};
    const json org = {{{"id", 20077}}};
    peer.setSwitches({{"codes", {{"z1", "zt-1"}}}, {"users", users}, {"org", org}});
    const json answer = runTask(method.codeLogin("z1", std::nullopt));
    const AuthInfo info = runTask(method.saveTokenModel(answer));
    EXPECT_EQ(info.tenant.tenantId, "20077");
    EXPECT_EQ(info.tenant.login, "crm@zoho.test");
    EXPECT_EQ(clock.now().secsTo(info.expiry), 3300);

    // A refresh whose answer brings no refresh token keeps the one that was used.
    peer.setSwitches({{"refreshTokens", {{"zr", "zt-2"}}},
                      {"noRefreshToken", true},
                      {"users", users},
                      {"org", org}});
    // The same object has to do the refresh and the save: it remembers "zr" from this call, and
    // `saveTokenModel` falls back on it because the answer has no refresh token.
    const RefreshInfo fresh = runTask(method.refreshToken(&tokenClient, "zr"));
    ASSERT_EQ(fresh.status, AuthLoginStatus::ok);
    EXPECT_EQ(runTask(method.saveTokenModel(*fresh.data)).refreshToken, QStringLiteral("zr"));
    // The text "secret" catches both the value "zoho-secret" and a parameter named client_secret.
    for (const json& entry : peer.log())
        EXPECT_EQ(entry.value("url", "").find("secret"), std::string::npos)
            << "no secret in an address";

    // An empty list of users fails the sign-in.
    peer.setSwitches({{"codes", {{"z1", "zt-3"}}}, {"users", json::array()}, {"org", org}});
    // The inner `runTask` is evaluated before `failureOf` is entered, so a failing code exchange
    // would end the test instead of passing for the missing user.
    EXPECT_EQ(failureOf(method.saveTokenModel(runTask(method.codeLogin("z1", std::nullopt)))),
              "Failed to fetch user info");
    // Without a refresh token and before any refresh, a fresh method object has none to fall back
    // on.
    ZohoAuthMethod fresh2(AuthConfigs::withInstalledSecrets(AuthConfigs::zoho()), context());
    EXPECT_NE(failureOf(fresh2.saveTokenModel(json{{"access_token", "zt-2"}})), "no failure");
}

TEST_F(SourceSignInTest, BudibaseApiKeyCheck) {
    SourcePeer& peer = started("budibase");
    peer.setSwitches({{"apiKey", "key-1"}});
    BudibaseAuthMethod method(AuthConfigs::budibase(), context());
    // Finds a port where nobody answers: the system picks a free one, its number is read while the
    // server still listens, and then the server is closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString deadHost = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    struct Case {
        QString host;
        QString key;
        bool accepted;
    };
    // A scheme and a closing slash are tolerated, but a host with a path is refused even with the
    // right key. The dead and the empty host must give false, not an exception.
    const std::vector<Case> cases{{peer.host(), "key-1", true},
                                  {"https://" + peer.host() + "/", "key-1", true},
                                  {peer.host(), "wrong", false},
                                  {deadHost, "key-1", false},
                                  {peer.host() + "/api/evil", "key-1", false},
                                  {"", "key-1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(runTask(method.basicLogin(c.host, c.key)), c.accepted) << c.host.toStdString();
    // The address is reduced to its bare host, which then serves as both id and login.
    const TenantInfo connection = runTask(method.saveBasicModel("https://budi.example.com/"));
    EXPECT_EQ(connection.tenantId, "budi.example.com");
    EXPECT_EQ(connection.login, "budi.example.com");
    EXPECT_EQ(connection.key, QStringLiteral("budibase"));
    // An API key needs no browser, so there is no address to open.
    EXPECT_TRUE(runTask(method.authUrl(std::nullopt, std::nullopt)).isEmpty());
    // Unlike `basicLogin`, which answers false for an unusable host, saving one throws.
    EXPECT_THROW(runTask(method.saveBasicModel("  ")), std::invalid_argument);
}

// Nothing is sent here: `ownsAddress` only compares addresses, so invented hosts will do and no
// peer is started.
TEST_F(SourceSignInTest, TheSourcesApiRootsReceiveTheirConnectionsTokens) {
    set(ConnectorSetting::atlassianApi, "https://api.atlassian.test");
    set(ConnectorSetting::zohoCrm, "https://www.zohoapis.test");
    set(AuthSetting::atlassianIdentity, "https://auth.atlassian.test");
    TenantInfo confluence = tenantFor("confluence");
    confluence.authConfig = AuthConfigs::conflucenceHost("wiki.example.net");
    TenantInfo zoho = tenantFor("zoho");
    zoho.authConfig = AuthConfigs::zoho();
    struct Case {
        const TenantInfo* connection;
        QString address;
        bool owned;
    };
    // Each connection owns its own API root and not the other's. The identity service is refused
    // although it belongs to the same provider, and the last row differs from an owned address in
    // its scheme alone.
    const std::vector<Case> cases{
        {&confluence, "https://api.atlassian.test/oauth/token/accessible-resources", true},
        {&confluence, "https://auth.atlassian.test/oauth/token", false},
        {&confluence, "https://www.zohoapis.test/crm/v2/org", false},
        {&zoho, "https://www.zohoapis.test/crm/v2/org", true},
        {&zoho, "https://api.atlassian.test/me", false},
        {&zoho, "http://www.zohoapis.test/crm/v2/org", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionTokens::ownsAddress(*c.connection, QUrl(c.address)), c.owned)
            << c.connection->keyText().toStdString() << " " << c.address.toStdString();
}
