// The DRACOON sign-in against the DRACOON peer (tests/peers/dracoon): the sign-in address with
// its `state`, the client credential, the token answer and account, and refreshes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/dracoon_auth_method.h"
#include "peers/dracoon/dracoon_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;
using nlohmann::json;

namespace {

// The same pair is stored as the default credential setting and registered with the peer by the
// cases that expect the default client, so both sides must keep using these constants.
const QString kDracoonDefaultClient = QStringLiteral("default-client");
const QString kDracoonDefaultSecret = QStringLiteral("default-secret");

// The peer and the settings are shared objects that outlive a single test. SetUp and TearDown
// therefore put both back, so that an override or a peer state from one test does not decide the
// next one.
class DracoonSignInTest : public testing::Test {
protected:
    test::DracoonPeer& peer = test::DracoonPeer::shared();
    test::FakeClock clock;

    void SetUp() override {
        auto& s = ServiceSettings::instance();
        // Comes before the setOverride calls below, which it would otherwise wipe out again.
        s.clearOverrides();
        peer.trust();
        peer.reset();
        s.setOverride(AuthSetting::redirectUri, QStringLiteral("http://localhost:8080"));
        // One setting holds both halves, joined by a colon: "default-client:default-secret".
        s.setOverride(AuthSetting::dracoonDefaultClientCredential,
                      kDracoonDefaultClient + QLatin1Char(':') + kDracoonDefaultSecret);
    }
    void TearDown() override {
        ServiceSettings::instance().clearOverrides();
        peer.trust();
    }

    // Without an argument the configuration has no secret, which makes the method fall back to the
    // default credential. The peer must then expect "default-client", although the configuration
    // itself names "instance-client".
    BaseAuthConfig config(std::optional<QString> secret = std::nullopt) {
        BaseAuthConfig c = AuthConfigs::dracoon();
        c.clientId = QStringLiteral("instance-client");
        c.host = peer.host();
        c.secret = std::move(secret);
        return c;
    }
    // Each call gives a new object on which no sign-in has started. codeLogin still works on it
    // and sends the redirect address of the settings, as the credential test expects.
    std::unique_ptr<AuthMethod> method(const BaseAuthConfig& c) {
        return getAuthMethodInstance(c, SignInContext{clock, [] { return true; }, {}});
    }
    // Walks the log from its end, so the newest request with a form wins and requests without one
    // are passed over. If there is none, the result is a null value, on which value() throws, so a
    // check cannot pass on a default by accident.
    json lastForm() {
        const json log = peer.log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->contains("form")) return (*it)["form"];
        return json();
    }
};

}  // namespace

// A new sign-in must carry neither response_mode nor login_hint, an existing connection both. The
// state is then tried out with three redirects that carry the same code, so only the state can
// make the difference.
TEST_F(DracoonSignInTest, TheSignInAddressCarriesAStateAndEncodesEachValue) {
    TenantInfo existing;
    existing.tenantId = peer.host();
    existing.login = QStringLiteral("a+b&c=d@example.test");
    struct Case {
        const char* name;
        std::optional<TenantInfo> connection;
        bool responseMode, loginHint;
    };
    for (const Case& c :
         {Case{"new", std::nullopt, false, false}, Case{"existing", existing, true, true}}) {
        SCOPED_TRACE(c.name);
        auto m = method(config());
        // Strict mode rejects a badly encoded address where the tolerant default would repair it,
        // which gives the isValid check its meaning.
        const QUrl address(runTask(m->authUrl(c.connection, std::nullopt)), QUrl::StrictMode);
        ASSERT_TRUE(address.isValid());
        EXPECT_EQ(address.host(), "127.0.0.1");
        EXPECT_EQ(address.path(), "/oauth/authorize");
        const QUrlQuery query(address);
        EXPECT_EQ(query.queryItemValue("client_id"), "instance-client");
        // Full decoding is asked for because the default form may leave reserved characters
        // percent-encoded, and the comparison would then fail on a correct address.
        EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
                  "http://localhost:8080");
        EXPECT_EQ(query.queryItemValue("scope"), "all");
        EXPECT_EQ(query.hasQueryItem("response_mode"), c.responseMode);
        EXPECT_EQ(query.hasQueryItem("login_hint"), c.loginHint);
        if (c.loginHint) {
            EXPECT_EQ(query.queryItemValue("login_hint", QUrl::FullyDecoded), existing.login)
                << "the plus and ampersand survive";
        }
        // An assertion rather than an expectation, as the lines below dereference the state.
        ASSERT_TRUE(m->oauthState());
        EXPECT_EQ(query.queryItemValue("state"), *m->oauthState());

        QUrl redirect(QStringLiteral("http://localhost:8080/?code=abc&state=") + *m->oauthState());
        EXPECT_EQ(m->codeFromRedirect(redirect), std::optional<QString>("abc"));
        EXPECT_FALSE(m->codeFromRedirect(QUrl("http://localhost:8080/?code=abc&state=forged")));
        EXPECT_FALSE(m->codeFromRedirect(QUrl("http://localhost:8080/?code=abc")));
    }
}

// Each case registers one client with the peer and expects the exchange to succeed, so a method
// that picked the wrong credential would get an error answer instead of a token.
TEST_F(DracoonSignInTest, TheClientAuthenticatesWithItsSecretOrTheDefaultCredential) {
    struct Case {
        const char* name;
        std::optional<QString> secret;
        QString peerClient, peerSecret;
    };
    for (const Case& c :
         {Case{"default credential", std::nullopt, kDracoonDefaultClient, kDracoonDefaultSecret},
          Case{"own secret", QStringLiteral("own-secret"), QStringLiteral("instance-client"),
               QStringLiteral("own-secret")}}) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.setClient(c.peerClient, c.peerSecret);
        peer.addCode(QStringLiteral("code-1"));
        auto m = method(config(c.secret));
        const json answer = runTask(m->codeLogin(QStringLiteral("code-1"), std::nullopt));
        ASSERT_TRUE(answer.contains("access_token")) << answer.dump();
        const json form = lastForm();
        EXPECT_EQ(form.value("grant_type", ""), "authorization_code");
        EXPECT_EQ(form.value("redirect_uri", ""), "http://localhost:8080");
        // The Basic header carries the credential, and a second copy in the form would go
        // unnoticed by the token check above.
        EXPECT_FALSE(form.contains("client_secret")) << "the secret goes only in the header";

        const AuthInfo info = runTask(m->saveTokenModel(answer));
        // The connection is identified by the server's host, whereas login and display name both
        // come from the account.
        EXPECT_EQ(info.tenant.tenantId, peer.host());
        EXPECT_EQ(info.tenant.login, "peer.user@example.test");
        EXPECT_EQ(info.tenant.displayName, "peer.user@example.test");
        EXPECT_EQ(info.tenant.key, std::optional<QString>("DRACOON"));
        // The peer grants 3600 seconds. The exact comparison holds only while the fake clock
        // stands still between saveTokenModel and this line.
        EXPECT_EQ(info.expiry, clock.now().toLocalTime().addSecs(3600));
        ASSERT_TRUE(info.tenant.authConfig);
        // The "own secret" case gives this check its weight: there the configuration did have a
        // secret, and the record must have lost it.
        EXPECT_FALSE(info.tenant.authConfig->secret) << "no client secret in the record";
        EXPECT_EQ(info.tenant.authConfig->host, std::optional<QString>(peer.host()));
    }
    // From here the peer knows only "someone", so the default credential that config() leads to is
    // refused.
    peer.setClient(QStringLiteral("someone"), QStringLiteral("else"));
    peer.addCode(QStringLiteral("code-2"));
    // A refusal does not throw here: codeLogin hands the error object back, and saveTokenModel is
    // the step that rejects it.
    const json refused = runTask(method(config())->codeLogin(QStringLiteral("code-2"), {}));
    EXPECT_EQ(refused.value("error", ""), "invalid_client");
    EXPECT_THROW(runTask(method(config())->saveTokenModel(refused)), AuthAnswerError);
}

// Both fields are mandatory for this service. A missing refresh token is an error here, while the
// Google method accepts an answer without one.
TEST_F(DracoonSignInTest, TokenAnswersNeedTheirLifetimeAndRefreshToken) {
    peer.setClient(kDracoonDefaultClient, kDracoonDefaultSecret);
    struct Case {
        const char* name;
        json switches;
    };
    for (const Case& c : {Case{"no expires_in", json{{"noExpiresIn", true}}},
                          Case{"no refresh_token", json{{"noRefreshToken", true}}}}) {
        SCOPED_TRACE(c.name);
        peer.setSwitches(c.switches);
        peer.addCode(QStringLiteral("code"));
        auto m = method(config());
        // Runs outside the EXPECT_THROW, so the exchange itself has to succeed and the exception
        // can only come from saveTokenModel.
        const json answer = runTask(m->codeLogin(QStringLiteral("code"), std::nullopt));
        EXPECT_THROW(runTask(m->saveTokenModel(answer)), AuthAnswerError);
    }
}

// Signing out is kept for a token the server turned down; a failure that may pass has to surface
// as HttpTransportError instead, so that the caller can tell the two apart.
TEST_F(DracoonSignInTest, OnlyARefusedRefreshSignsOut) {
    peer.setClient(kDracoonDefaultClient, kDracoonDefaultSecret);
    peer.addRefreshToken(QStringLiteral("rt-1"));
    HttpClient client;
    auto m = method(config());
    const RefreshInfo ok = runTask(m->refreshToken(&client, QStringLiteral("rt-1")));
    EXPECT_EQ(ok.status, AuthLoginStatus::ok);
    ASSERT_TRUE(ok.data);
    EXPECT_TRUE(ok.data->contains("access_token"));
    EXPECT_EQ(lastForm().value("grant_type", ""), "refresh_token");

    const RefreshInfo refused = runTask(m->refreshToken(&client, QStringLiteral("unknown")));
    EXPECT_EQ(refused.status, AuthLoginStatus::signOut);
    EXPECT_FALSE(refused.data);

    // A busy, slow or broken server has not refused the token: a network problem.
    for (int status : {408, 429, 500}) {
        // The switch forces the status of the token endpoint, so the outcome depends on the status
        // and not on the token sent.
        peer.setSwitches({{"tokenStatus", status}});
        EXPECT_THROW(runTask(m->refreshToken(&client, QStringLiteral("rt-1"))), HttpTransportError)
            << status;
    }
    peer.setSwitches({{"tokenStatus", 400}});
    EXPECT_EQ(runTask(m->refreshToken(&client, QStringLiteral("rt-1"))).status,
              AuthLoginStatus::signOut);
}

namespace {

// A free function and not a coroutine lambda: its parameters are copied into the coroutine frame,
// whereas the captures of a lambda die with the lambda object. The vector behind the pointer must
// outlive the task.
QCoro::Task<std::optional<QString>> registeredSecretOf(std::vector<QString>* asked,
                                                       std::optional<QString> answer,
                                                       QString tenantId) {
    asked->push_back(tenantId);
    co_return answer;
}

}  // namespace

// The peer accepts a single client per case, so an ok refresh proves that the fetched secret
// arrived before the request went out, or that the default credential took over when none was
// registered.
TEST_F(DracoonSignInTest, AStoredConnectionWithoutSecretFetchesTheRegisteredOneBeforeRefreshing) {
    struct Case {
        const char* name;
        std::optional<QString> registered;
        QString peerClient, peerSecret;
    };
    for (const Case& c :
         {Case{"registered secret", QStringLiteral("kept-secret"),
               QStringLiteral("instance-client"), QStringLiteral("kept-secret")},
          Case{"none registered", std::nullopt, kDracoonDefaultClient, kDracoonDefaultSecret}}) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.setClient(c.peerClient, c.peerSecret);
        peer.addRefreshToken(QStringLiteral("rt-1"));
        std::vector<QString> asked;
        SignInContext context{clock, [] { return true; }, {}};
        // The answer is captured by copy and the vector by reference; the vector is declared in
        // the same scope and lives until the checks are done.
        context.registrationSecret = [&asked, answer = c.registered](QString id) {
            return registeredSecretOf(&asked, answer, std::move(id));
        };
        // The record as stored: the secret is gone.
        auto m = getAuthMethodInstance(config(), context);
        HttpClient client;
        const RefreshInfo info = runTask(m->refreshToken(&client, QStringLiteral("rt-1")));
        EXPECT_EQ(info.status, AuthLoginStatus::ok);
        // Comparing the whole list checks two things: the secret was asked for exactly once, and
        // under the server's host, not the client id.
        EXPECT_EQ(asked, std::vector<QString>{peer.host()});
    }
    // A configuration that brings its secret asks nobody.
    std::vector<QString> asked;
    SignInContext context{clock, [] { return true; }, {}};
    // If it were asked, it would report no secret. The peer accepts only "instance-client" with
    // "own", so the refresh below succeeds with the configuration's own secret.
    context.registrationSecret = [&asked](QString id) {
        return registeredSecretOf(&asked, std::nullopt, std::move(id));
    };
    peer.reset();
    peer.setClient(QStringLiteral("instance-client"), QStringLiteral("own"));
    peer.addRefreshToken(QStringLiteral("rt-2"));
    HttpClient client;
    auto m = getAuthMethodInstance(config(QStringLiteral("own")), context);
    EXPECT_EQ(runTask(m->refreshToken(&client, QStringLiteral("rt-2"))).status,
              AuthLoginStatus::ok);
    EXPECT_TRUE(asked.empty());
}
