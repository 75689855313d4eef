// The individual-storage sign-in: the OAuth address and claims, and the password check and
// reset against the service's peer (tests/peers/dorvik).
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/dorvik_auth_method.h"
#include "peers/dorvik/dorvik_peer.h"
#include "support/fake_clock.h"
#include "support/oidc_peer.h"
#include "support/test_support.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;
using nlohmann::json;

namespace {

// Joins a header, the claims and the fixed text "sig" with dots, which is the three-part shape of
// a JWT. The first two parts are Base64url without padding, as that format requires.
QString unsignedJwt(const json& claims) {
    const auto part = [](const json& j) {
        return QString::fromLatin1(QByteArray::fromStdString(j.dump()).toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part({{"alg", "none"}}) + QLatin1Char('.') + part(claims) + QStringLiteral(".sig");
}

// Sets the audience and redirect address for each test and builds method objects on a fake clock.
// The overrides live in one shared settings instance, so TearDown clears them to keep them from
// reaching the next test.
class DorvikSignInTest : public testing::Test {
protected:
    // The context holds a reference to this clock, so it must outlive the method objects; they are
    // locals of the test bodies and go first.
    test::FakeClock clock;

    void SetUp() override {
        // Must be set before a method object is made, because the audience is read in its
        // constructor.
        ServiceSettings::instance().setOverride(AuthSetting::dorvikAudience,
                                                QStringLiteral("https://api.dorvik.test"));
        ServiceSettings::instance().setOverride(AuthSetting::redirectUri,
                                                QStringLiteral("http://localhost:8080"));
    }
    void TearDown() override { ServiceSettings::instance().clearOverrides(); }

    // Goes through the factory, so the configuration's key picks the class. The two empty
    // functions mean that a connection counts as primary and that no browser hook is set.
    std::unique_ptr<AuthMethod> method(const BaseAuthConfig& config) {
        return getAuthMethodInstance(config, SignInContext{clock, {}, {}});
    }
};

TEST_F(DorvikSignInTest, AuthorisationAddressCarriesPkceAudienceAndState) {
    // The configuration below names "host-client" and two scopes, while the checks expect
    // "client-1" and four scopes: the built-in values have to win over the ones passed in.
    ServiceSettings::instance().setOverride(AuthSetting::dorvikClientId,
                                            QStringLiteral("client-1"));
    BaseAuthConfig config = AuthConfigs::dorvikWithConfig(
        QStringLiteral("host-client"), {QStringLiteral("openid"), QStringLiteral("offline_access")},
        QStringLiteral("Store.Example"), false);
    // The endpoint carries a query of its own so that the test can see it replaced and not
    // extended.
    config.authorizationEndpoint = QStringLiteral("https://id.test/authorize?stale=1");
    auto m = method(config);
    TenantInfo existing;
    existing.login = QStringLiteral("a+b@x.test");
    struct Case {
        const char* name;
        std::optional<TenantInfo> connection;
        bool hint;
    };
    // Both cases use one method object. The second authUrl draws a new state, and the redirect
    // check at the end of the round has to go by that one.
    for (const Case& c : {Case{"new", std::nullopt, false}, Case{"existing", existing, true}}) {
        const QUrl address(runTask(m->authUrl(c.connection, std::nullopt)));
        // The built-in client and scopes, whatever the host announced.
        EXPECT_TRUE(address.toString().contains("scope=openid+profile+email+offline_access"))
            << c.name;
        const QUrlQuery query(address);
        EXPECT_EQ(query.queryItemValue("client_id"), "client-1") << c.name;
        EXPECT_FALSE(query.hasQueryItem("stale")) << c.name;
        EXPECT_EQ(query.queryItemValue("audience", QUrl::FullyDecoded), "https://api.dorvik.test");
        EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
        // A login hint belongs only to a sign-in for an existing connection; the new one must not
        // send the field at all.
        EXPECT_EQ(query.hasQueryItem("login_hint"), c.hint) << c.name;
        if (c.hint) {
            EXPECT_EQ(query.queryItemValue("login_hint", QUrl::FullyDecoded), "a+b@x.test");
        }
        // The redirect of this sign-in is accepted, a forged one is not.
        const QString state = query.queryItemValue("state");
        EXPECT_EQ(m->codeFromRedirect(QUrl("http://localhost:8080/?code=abc&state=" + state)),
                  QString("abc"));
        EXPECT_FALSE(m->codeFromRedirect(QUrl("http://localhost:8080/?code=abc&state=x")));
    }
}

TEST_F(DorvikSignInTest, LoginClaimsAndTenantId) {
    // Capitals and a port in the host test the tenant id: the letters are lowered and the port
    // stays, giving "dorvikstore.example:8443".
    BaseAuthConfig config = AuthConfigs::dorvikWithConfig(
        QStringLiteral("c"), {}, QStringLiteral("Store.Example:8443"), false);
    struct Case {
        const char* name;
        json claims;
        std::optional<QString> login;
    };
    // The first two cases hold two login claims each and so check their order. The last holds only
    // "email", which is not among the login claims, and must throw.
    const std::vector<Case> cases = {
        {"upn first", {{"name", "N"}, {"upn", "u@x"}, {"preferred_username", "p@x"}}, "u@x"},
        {"username", {{"name", "N"}, {"username", "user"}, {"unique_name", "un"}}, "user"},
        {"only preferred_username", {{"name", "N"}, {"preferred_username", "p@x"}}, "p@x"},
        {"no login claim", {{"name", "N"}, {"email", "e@x"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = method(config);
        // The answer leaves out "expires_in" on purpose, so the default lifetime of 3600 seconds
        // applies, and the expiry check below counts on it.
        const json answer{{"access_token", unsignedJwt(c.claims).toStdString()},
                          {"refresh_token", "r"}};
        if (!c.login) {
            EXPECT_THROW(runTask(m->saveTokenModel(answer)), AuthAnswerError) << c.name;
            continue;
        }
        const AuthInfo info = runTask(m->saveTokenModel(answer));
        EXPECT_EQ(info.tenant.login, *c.login) << c.name;
        EXPECT_EQ(info.tenant.tenantId, "dorvikstore.example:8443") << c.name;
        EXPECT_EQ(info.expiry, clock.now().toLocalTime().addSecs(3600)) << c.name;
    }
}

// The whole OAuth sign-in against the local OpenID provider: the address with PKCE, the
// provider's login page, the redirect with this sign-in's state, and the code exchanged with the
// verifier for tokens whose login claims name the connection.
TEST_F(DorvikSignInTest, TheCodeOfTheProvidersRedirectIsExchangedWithItsVerifier) {
    test::OidcPeer provider;
    ASSERT_TRUE(provider.running());
    // The provider knows the program's client.
    ServiceSettings::instance().setOverride(AuthSetting::dorvikClientId,
                                            QString::fromLatin1(test::OidcPeer::kClientId));
    // Client id and scopes are left empty here; the client id the provider knows comes from the
    // override above.
    BaseAuthConfig config =
        AuthConfigs::dorvikWithConfig({}, {}, QStringLiteral("Store.Example:8443"), false);
    // Both endpoints must be changed before method() is called, since the object works on its own
    // copy of the configuration.
    config.authorizationEndpoint =
        provider.base() + QStringLiteral("/common/oauth2/v2.0/authorize");
    config.tokenEndpoint = provider.base() + QStringLiteral("/common/oauth2/v2.0/token");
    struct Case {
        const char* user;
        const char* login;
    };
    for (const Case& c : {Case{"alice", "alice@contoso.test"}, Case{"bob", "bob@contoso.test"}}) {
        SCOPED_TRACE(c.user);
        auto m = method(config);
        const QUrl address(runTask(m->authUrl(std::nullopt, std::nullopt)));
        // Plays the user's part: opens the address, signs in as the given user and returns the
        // redirect, whose state codeFromRedirect then compares with the one this object drew.
        const QUrl redirect = provider.signIn(address, QString::fromLatin1(c.user),
                                              QStringLiteral("http://localhost:8080"));
        const auto code = m->codeFromRedirect(redirect);
        ASSERT_TRUE(code) << redirect.toString().toStdString();
        // The same object must make the exchange, because the verifier that fits the challenge in
        // the address is held there.
        const json answer = runTask(m->codeLogin(*code, std::nullopt));
        const AuthInfo info = runTask(m->saveTokenModel(answer));
        EXPECT_EQ(info.tenant.login, QString::fromLatin1(c.login));
        EXPECT_EQ(info.tenant.tenantId, QStringLiteral("dorvikstore.example:8443"));
        // A code is good once: a second exchange brings no token.
        EXPECT_FALSE(runTask(m->codeLogin(*code, std::nullopt)).contains("access_token"));
    }
    // A verifier of another sign-in does not redeem the code.
    auto first = method(config);
    // Both objects call authUrl, so the second one does have a verifier, only not the one that
    // fits the first address. That makes the mismatch the reason for the refusal, not a missing
    // verifier.
    auto second = method(config);
    const QUrl address(runTask(first->authUrl(std::nullopt, std::nullopt)));
    runTask(second->authUrl(std::nullopt, std::nullopt));
    const auto code = first->codeFromRedirect(
        provider.signIn(address, QStringLiteral("alice"), QStringLiteral("http://localhost:8080")));
    ASSERT_TRUE(code);
    EXPECT_FALSE(runTask(second->codeLogin(*code, std::nullopt)).contains("access_token"));
    // Refused exchanges count too: two users with two exchanges each make four, and the one with
    // the other object's verifier makes five.
    EXPECT_EQ(provider.tokenRequests("authorization_code"), 5);
}

// Adds the service's own server to the sign-in fixture. The peer is shared between tests, so it is
// reset for each one, and the account is added after the reset.
class DorvikPasswordTest : public DorvikSignInTest {
protected:
    test::DorvikPeer& peer = test::DorvikPeer::shared();
    void SetUp() override {
        DorvikSignInTest::SetUp();
        peer.trust();
        peer.reset();
        // The colon, the blank and the non-ASCII letter test that the credential is joined and
        // encoded as UTF-8 without loss.
        peer.acceptUser(QStringLiteral("anna"), QStringLiteral("pa:ss wörd"));
    }
};

TEST_F(DorvikPasswordTest, CheckAnswersByStatusAndRefusesOnServerFailure) {
    auto m = method(AuthConfigs::dorvikPassword(peer.host()));
    struct Case {
        const char* name;
        QString password;
        json switches;
        std::optional<bool> accepted;  // none: raises ServiceUnavailableError
    };
    // Password and status are crossed on purpose: the right password with 403 is still refused,
    // and a wrong one with 500 throws, because a failing server gives no verdict on the
    // credentials.
    const std::vector<Case> cases = {
        {"right password", QStringLiteral("pa:ss wörd"), json::object(), true},
        {"wrong password", QStringLiteral("nope"), json::object(), false},
        {"forbidden", QStringLiteral("pa:ss wörd"), {{"checkStatus", 403}}, false},
        {"server failure", QStringLiteral("nope"), {{"checkStatus", 500}}, std::nullopt},
        {"unavailable", QStringLiteral("pa:ss wörd"), {{"checkStatus", 503}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The switches must be set before the call, as they decide the status the peer answers
        // with.
        peer.setSwitches(c.switches);
        if (!c.accepted) {
            EXPECT_THROW(runTask(m->basicLogin(QStringLiteral("anna"), c.password)),
                         ServiceUnavailableError)
                << c.name;
            continue;
        }
        EXPECT_EQ(runTask(m->basicLogin(QStringLiteral("anna"), c.password)), *c.accepted)
            << c.name;
    }
    const auto checks = peer.requests("/dorvik/api/checklogin");
    ASSERT_FALSE(checks.empty());
    // The first recorded check belongs to the first case, the right password. The expected header
    // is built from the whole "anna:pa:ss wörd" in UTF-8, so a wrong split or encoding would show.
    EXPECT_EQ(checks[0]["headers"]["authorization"],
              "Basic " + QByteArray("anna:pa:ss wörd").toBase64().toStdString());

    // Two sign-ins to the same server share the tenant id, whoever signs in.
    const TenantInfo first = runTask(m->saveBasicModel(QStringLiteral("anna")));
    const TenantInfo second = runTask(m->saveBasicModel(QStringLiteral("bert")));
    EXPECT_EQ(first.tenantId, second.tenantId);
    // The peer's host is expected with the prefix and in lower case, the same rule the OAuth
    // connection follows.
    EXPECT_EQ(first.tenantId, ("dorvik" + peer.host()).toLower());
    EXPECT_EQ(second.login, "bert");
    // The password must not end up in the stored configuration: saveBasicModel gets only the user
    // name and copies the configuration as it is.
    EXPECT_FALSE(first.authConfig->secret);

    // A host that does not answer is a network error, not a refusal.
    QTcpServer closed;
    // Listening and closing again yields a port number on which nothing listens any more, so the
    // connection below fails without an answer.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto gone = method(AuthConfigs::dorvikPassword(QStringLiteral("127.0.0.1:%1").arg(port)));
    EXPECT_THROW(runTask(gone->basicLogin(QStringLiteral("anna"), QStringLiteral("x"))),
                 HttpTransportError);
}

TEST_F(DorvikPasswordTest, ResetAnswersTrueOnlyFor200) {
    auto m = method(AuthConfigs::dorvikPassword(peer.host()));
    // The 500 case marks the difference from the password check: there a server failure throws,
    // here it is simply false.
    for (const auto& [status, expected] :
         std::vector<std::pair<int, bool>>{{200, true}, {404, false}, {500, false}}) {
        peer.setSwitches({{"resetStatus", status}});
        EXPECT_EQ(runTask(m->resetBasicPassword(QStringLiteral("a@x.test"))), expected) << status;
    }
    // The address has to arrive as the "email" field of a JSON body, not as form data.
    EXPECT_EQ(peer.requests("/dorvik/api/ForgotPwd").back()["body"]["email"], "a@x.test");
    BaseAuthConfig noHost = AuthConfigs::dorvikPassword(QString());
    // Leaves the host absent, not merely empty. Building the address then throws inside
    // resetBasicPassword, which must turn that into false.
    noHost.host.reset();
    EXPECT_FALSE(runTask(method(noHost)->resetBasicPassword(QStringLiteral("a@x.test"))));
}

}  // namespace
