// Which addresses the sign-in browser opens, which one it takes for the redirect, and which
// redirect answers give a code.
#include "features/auth/utils/sign_in_navigation.h"

#include <gtest/gtest.h>

#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/service_settings.h"

using namespace corvanta;

TEST(SignInRedirect, OnlyTheParsedRedirectAddressMatches) {
    const QUrl redirect(QStringLiteral("http://localhost:8080"));
    struct Case {
        const char* address;
        bool matches;
    };
    const Case cases[] = {
        {"http://localhost:8080", true},
        {"http://localhost:8080/", true},
        {"http://localhost:8080/?code=abc&state=s", true},
        {"http://LOCALHOST:8080/?code=abc", true},
        {"http://localhost:8080#code=abc", true},
        // Look-alikes that a prefix test of the text lets through.
        {"http://localhost:8080.evil.test/?code=abc", false},
        {"http://localhost:80800/?code=abc", false},
        {"http://localhost:8080@evil.test/?code=abc", false},
        {"http://user@localhost:8080/?code=abc", false},
        {"http://localhost:8080/other?code=abc", false},
        // Another scheme, host or port.
        {"https://localhost:8080/?code=abc", false},
        {"http://127.0.0.1:8080/?code=abc", false},
        {"http://localhost:8081/?code=abc", false},
        {"http://localhost/?code=abc", false},
        // The redirect written into another address's query is not the redirect.
        {"https://login.example.test/authorize?redirect_uri=http://localhost:8080", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isRedirectAddress(QUrl(QString::fromLatin1(c.address)), redirect), c.matches);
    }
    // A redirect with a path matches that path only.
    const QUrl withPath(QStringLiteral("http://127.0.0.1:5000/auth.html"));
    EXPECT_TRUE(isRedirectAddress(QUrl(QStringLiteral("http://127.0.0.1:5000/auth.html?code=1")),
                                  withPath));
    EXPECT_FALSE(
        isRedirectAddress(QUrl(QStringLiteral("http://127.0.0.1:5000/?code=1")), withPath));
    EXPECT_FALSE(isRedirectAddress(QUrl(QStringLiteral("http://127.0.0.1:5000/auth.html.x?code=1")),
                                   withPath));
}

TEST(SignInNavigationPolicy, OpensHttpsPagesAndTheIdentityServiceOnly) {
    const SignInNavigationPolicy policy(
        QUrl(QStringLiteral("http://localhost:8080")),
        {QUrl(QStringLiteral("http://127.0.0.1:4100/common/oauth2/v2.0/authorize")),
         QUrl(QStringLiteral("https://login.example.test/common/oauth2/v2.0/token"))});
    using N = SignInNavigation;
    struct Case {
        const char* address;
        N decision;
    };
    const Case cases[] = {
        {"https://login.example.test/common/oauth2/v2.0/authorize?x=1", N::allow},
        {"https://accounts.other.test/sso", N::allow},
        {"http://127.0.0.1:4100/interaction/abc", N::allow},
        {"http://localhost:8080/?code=abc", N::redirect},
        // Anything else at the redirect's origin would hand data to whatever listens there.
        {"http://localhost:8080/favicon.ico", N::block},
        {"http://localhost:8080.evil.test/?code=abc", N::block},
        // Plain http elsewhere, and loopback services the identity service is not.
        {"http://login.example.test/", N::block},
        {"http://127.0.0.1:4101/", N::block},
        {"https://127.0.0.1:4100/", N::block},
        {"http://localhost:4100/", N::block},
        {"https://localhost:9000/", N::block},
        {"http://[::1]:4100/", N::block},
        // Files, this program's own links and other schemes.
        {"file:///etc/passwd", N::block},
        {"corvanta://quicksetup_firstconnection?host=abc", N::block},
        {"javascript:alert(1)", N::block},
        {"data:text/html,<p>x</p>", N::block},
        {"ftp://files.example.test/", N::block},
        {"about:blank", N::block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(policy.decide(QUrl(QString::fromLatin1(c.address))), c.decision);
    }
    EXPECT_TRUE(policy.targetsRedirectOrigin(QUrl(QStringLiteral("http://localhost:8080/x.png"))));
    EXPECT_FALSE(policy.targetsRedirectOrigin(QUrl(QStringLiteral("http://localhost:8081/"))));
}

TEST(SignInRedirect, EveryCodeFlowTakesOnlyItsOwnStateAndAPlausibleCode) {
    ServiceSettings::instance().setOverride(AuthSetting::redirectUri,
                                            QStringLiteral("http://localhost:8080"));
    test::FakeClock clock;
    const SignInContext context{clock, {}, {}};
    const BaseAuthConfig configs[] = {
        AuthConfigs::sharePoint(), AuthConfigs::oneDrive(), AuthConfigs::googleDrive(),
        AuthConfigs::confluence(), AuthConfigs::zoho(),     AuthConfigs::dorvikWithDefaultHost()};
    for (const BaseAuthConfig& config : configs) {
        SCOPED_TRACE(config.key.toStdString());
        auto method = getAuthMethodInstance(config, context);
        test::runTask(method->authUrl(std::nullopt, std::nullopt));
        ASSERT_TRUE(method->oauthState());
        const QString state = *method->oauthState();
        const QString base = QStringLiteral("http://localhost:8080/?state=") + state;
        struct Case {
            QString query;
            bool accepted;
        };
        const Case cases[] = {
            {QStringLiteral("&code=abc"), true},
            {QStringLiteral("&code=") + QString(kMaxAuthorizationCodeLength, QLatin1Char('a')),
             true},
            {QStringLiteral("&code=") + QString(10000, QLatin1Char('a')), false},
            {QStringLiteral("&code="), false},
            {QStringLiteral("&error=access_denied"), false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(method->codeFromRedirect(QUrl(base + c.query)).has_value(), c.accepted)
                << c.query.left(40).toStdString();
        }
        EXPECT_FALSE(
            method->codeFromRedirect(QUrl(QStringLiteral("http://localhost:8080/?code=abc"))));
        EXPECT_FALSE(
            method->codeFromRedirect(QUrl(QStringLiteral("http://localhost:8080/?code=abc&state=") +
                                          state + QStringLiteral("x"))));
    }
    ServiceSettings::instance().clearOverrides();
}
