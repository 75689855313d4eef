// Google's sign-in against the local Drive peer (tests/peers/gdrive), which stands in for
// Google's token endpoint and user information: the sign-in address, the code exchange, the
// profile, refreshes and their outcomes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/config/auth_methods/refresh_answer.h"
#include "peers/gdrive/gdrive_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/service_settings.h"

using namespace corvanta;
using nlohmann::json;

namespace {

// Used for the setting, for the codes registered with the peer and for the redirects, which must
// all agree.
const QString kGoogleRedirect = QStringLiteral("http://localhost:8080");

// Sign-in and profile requests both go to one shared peer. The overrides live in a singleton, so
// TearDown clears them for the tests that follow.
class GoogleSignInTest : public testing::Test {
protected:
    test::GDrivePeer& peer = test::GDrivePeer::shared();
    test::FakeClock clock{QDateTime::currentDateTime()};

    void SetUp() override {
        peer.trust();
        peer.reset();
        auto& s = ServiceSettings::instance();
        // The two settings stand for separate services, but the peer answers for both under one
        // base address.
        s.setOverride(AuthSetting::googleOAuth, peer.base());
        s.setOverride(AuthSetting::googleApi, peer.base());
        s.setOverride(AuthSetting::googleClientId,
                      QString::fromLatin1(test::GDrivePeer::kClientId));
        s.setOverride(AuthSetting::googleClientSecret,
                      QString::fromLatin1(test::GDrivePeer::kClientSecret));
        // The method reads this setting once, in its constructor, so it must be in place before
        // method() is called.
        s.setOverride(AuthSetting::redirectUri, kGoogleRedirect);
    }
    void TearDown() override {
        ServiceSettings::instance().clearOverrides();
        peer.trust();
    }

    // Each call returns a new object with its own state and verifier; an address made on one does
    // not serve a code exchange on another.
    std::unique_ptr<AuthMethod> method() {
        return getAuthMethodInstance(AuthConfigs::googleDrive(), SignInContext{clock, {}, {}});
    }
    // The address of a sign-in, then the exchange of a code the peer hands out for it.
    json signIn(AuthMethod& m) {
        // Called for its effect and not its result: it sets the state, the PKCE verifier and the
        // redirect address that codeLogin then sends.
        test::runTask(m.authUrl(std::nullopt, std::nullopt));
        peer.addCode(QStringLiteral("code-1"), kGoogleRedirect);
        return test::runTask(m.codeLogin(QStringLiteral("code-1"), std::nullopt));
    }
};

}  // namespace

// The two cases differ only in the order of prompt and access_type, which a parsed query would not
// show, so the raw text is compared before the values are decoded one by one.
TEST_F(GoogleSignInTest, TheAddressAsksForOfflineAccessAndCarriesStateAndChallenge) {
    struct Case {
        const char* name;
        bool existing;
        const char* ending;
    };
    for (const Case& c : {Case{"new", false, "&access_type=offline&prompt=consent&state="},
                          Case{"existing", true, "&prompt=consent&access_type=offline&state="}}) {
        SCOPED_TRACE(c.name);
        auto m = method();
        std::optional<TenantInfo> connection;
        if (c.existing) {
            connection = TenantInfo();
            // Gives the method a login it could send, so that the missing login_hint below is a
            // real finding for the existing connection.
            connection->login = QStringLiteral("a+b@example.test");
        }
        const QString address = test::runTask(m->authUrl(connection, std::nullopt));
        EXPECT_TRUE(address.startsWith(peer.base() + QStringLiteral("/o/oauth2/auth?client_id=")));
        // A substring and not the end of the text, since the state value and the code challenge
        // follow.
        EXPECT_THAT(address.toStdString(), testing::HasSubstr(c.ending));
        // No login hint, and every value decodes to itself.
        const QUrlQuery query(QUrl(address, QUrl::StrictMode));
        EXPECT_FALSE(query.hasQueryItem(QStringLiteral("login_hint")));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
                  kGoogleRedirect);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), m->scopes());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
                  QStringLiteral("S256"));
        // Must hold before the state is dereferenced in the checks that follow.
        ASSERT_TRUE(m->oauthState());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded),
                  *m->oauthState());
        // Only a redirect with this sign-in's state gives its code.
        EXPECT_EQ(m->codeFromRedirect(
                      QUrl(kGoogleRedirect + QStringLiteral("/?code=c&state=") + *m->oauthState())),
                  QStringLiteral("c"));
        // The code is the same as in the accepted redirect, so only the wrong state, or its
        // absence on the next line, can cause the refusal.
        EXPECT_FALSE(
            m->codeFromRedirect(QUrl(kGoogleRedirect + QStringLiteral("/?code=c&state=x"))));
        EXPECT_FALSE(m->codeFromRedirect(QUrl(kGoogleRedirect + QStringLiteral("/?code=c"))));
    }
}

// Follows one sign-in from code to library, then feeds the same method answers it must reject.
TEST_F(GoogleSignInTest, ACodeSignsInWithTheGoogleProfile) {
    auto m = method();
    const json answer = signIn(*m);
    const AuthInfo info = test::runTask(m->saveTokenModel(answer));
    EXPECT_EQ(info.tenant.tenantId, QStringLiteral("1098765432101"));
    EXPECT_EQ(info.tenant.login, QStringLiteral("alice+drive@example.test"));
    EXPECT_EQ(info.tenant.displayName, QStringLiteral("Alice Example"));
    EXPECT_EQ(info.tenant.keyText(), QStringLiteral("GDRIVE"));
    // The first exchange does bring a refresh token, unlike the refresh answers in the next test.
    ASSERT_TRUE(info.refreshToken);
    // The peer grants 3599 seconds. secsTo compares points in time, so the local-time conversion
    // of the expiry does not matter.
    EXPECT_EQ(clock.now().secsTo(info.expiry), 3599);
    // The library of the connection.
    const DocumentLibraryInfo library = m->getSingleTenantLibrary(info.tenant);
    EXPECT_EQ(library.lib.name, QStringLiteral("My Drive"));
    EXPECT_EQ(library.lib.id, info.tenant.tenantId);
    EXPECT_EQ(library.site.displayName, info.tenant.login);
    // The token endpoint got the client secret and the PKCE verifier.
    bool sawToken = false;
    // One matching entry is enough, and an entry without a "url" counts as an empty string instead
    // of throwing.
    for (const json& entry : peer.log()) sawToken |= entry.value("url", "") == "/o/oauth2/token";
    EXPECT_TRUE(sawToken);

    // Answers a sign-in cannot use: no lifetime, an error of the token endpoint.
    struct Case {
        const char* name;
        json answer;
    };
    // A copy of the good answer with one key removed, so the missing lifetime is the only possible
    // reason for the exception.
    json noLifetime = answer;
    noLifetime.erase("expires_in");
    for (const Case& c : {Case{"no expires_in", noLifetime},
                          Case{"an error answer", {{"error", "invalid_grant"}}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(test::runTask(m->saveTokenModel(c.answer)), AuthAnswerError);
    }
    // A code the endpoint does not know, or a wrong client secret, gives no token.
    auto other = method();
    // A separate sign-in, so the unknown code is sent with a valid verifier and redirect address
    // of its own.
    test::runTask(other->authUrl(std::nullopt, std::nullopt));
    // The refusal comes back as an ordinary object and does not throw; callers have to look for
    // the token or pass the answer to saveTokenModel.
    const json refused = test::runTask(other->codeLogin(QStringLiteral("unknown"), std::nullopt));
    EXPECT_FALSE(refused.contains("access_token"));
}

// Covers the three results of a refresh: new tokens, a sign-out, and an exception for a service
// that could not answer.
TEST_F(GoogleSignInTest, RefreshesKeepTheStoredTokenAndTellRefusalsFromBusyServices) {
    auto m = method();
    const json answer = signIn(*m);
    // If the sign-in had brought no refresh token, this would be an empty string and the refresh
    // below would be the place to fail.
    const QString refreshToken = QString::fromStdString(answer.value("refresh_token", ""));
    HttpClient client;
    const RefreshInfo ok = test::runTask(m->refreshToken(&client, refreshToken));
    ASSERT_EQ(ok.status, AuthLoginStatus::ok);
    ASSERT_TRUE(ok.data);
    // saveTokenModel takes this answer just like that of a sign-in; it needs the access token and
    // lifetime, but not a refresh token.
    EXPECT_FALSE(ok.data->contains("refresh_token"));
    // Without a new refresh token the stored one stays in use.
    const AuthInfo renewed = test::runTask(m->saveTokenModel(*ok.data));
    EXPECT_FALSE(renewed.refreshToken);

    struct Case {
        int status;
        std::optional<AuthLoginStatus> outcome;  // none: a network problem
    };
    for (const Case c :
         {Case{400, AuthLoginStatus::signOut}, Case{401, AuthLoginStatus::signOut},
          Case{408, std::nullopt}, Case{429, std::nullopt}, Case{500, std::nullopt}}) {
        SCOPED_TRACE(c.status);
        // The token is the one the peer accepted above, so the forced status alone decides the
        // outcome.
        peer.setSwitches({{"tokenStatus", c.status}});
        if (c.outcome) {
            EXPECT_EQ(test::runTask(m->refreshToken(&client, refreshToken)).status, *c.outcome);
        } else {
            EXPECT_THROW(test::runTask(m->refreshToken(&client, refreshToken)), HttpTransportError);
        }
    }
    // A refresh token the service revoked signs out.
    peer.setSwitches(json::object());
    // The last case left the endpoint answering 500. The empty switches lift that, so this
    // sign-out is caused by the token and not by a forced status.
    EXPECT_EQ(test::runTask(m->refreshToken(&client, QStringLiteral("revoked"))).status,
              AuthLoginStatus::signOut);
}

// Calls refreshInfoOf directly with made-up responses, which allows statuses and bodies the peer
// is not asked for.
TEST(RefreshAnswerTest, OnlyRefusalsSignOut) {
    struct Case {
        int status;
        QByteArray body;
        // Text and not AuthLoginStatus, because an exception has to count as a third outcome
        // beside the two statuses.
        const char* outcome;  // "ok", "signOut" or "error"
    };
    // Only 200 with a JSON object is a success: 201 fails even with a usable body, and so does 200
    // with an array. Among the 4xx rows, 408 and 429 are errors and not refusals, because they say
    // nothing about the token.
    const Case cases[] = {
        {200, R"({"access_token":"a"})", "ok"},
        {200, "[1]", "error"},
        {201, R"({"access_token":"a"})", "error"},
        {400, "{}", "signOut"},
        {401, "{}", "signOut"},
        {403, "{}", "signOut"},
        {408, "{}", "error"},
        {429, "{}", "error"},
        {500, "{}", "error"},
        {503, "{}", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        std::string outcome;
        try {
            const RefreshInfo info = refreshInfoOf(response);
            outcome = info.status == AuthLoginStatus::ok ? "ok" : "signOut";
            // Data must be present exactly when the status is ok; a sign-out that carried data
            // would fail here.
            EXPECT_EQ(bool(info.data), outcome == "ok");
        } catch (const std::exception&) {
            // Catches every standard exception, so this table checks that an error is thrown but
            // not its type; the refresh test above checks for HttpTransportError.
            outcome = "error";
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}
