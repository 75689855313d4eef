/*
 * Checks the path from service settings to a sign-in: configurations are built from overridden
 * settings, a configuration's key picks the class that signs in, and that class builds the
 * authorization address and reads the redirect. The fixture puts the overrides in place before
 * each test body and clears them afterwards, because all tests share one settings instance.
 * Redirects are composed by hand from the state the method itself drew, so they show which answers
 * belong to a sign-in. The last test covers the single library of a personal drive and the limits
 * on token lifetimes.
 */
#include "features/auth/config/auth_configs.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "features/auth/config/auth_methods/microsoft_auth_methods.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;

namespace {

class AuthConfigTest : public testing::Test {
protected:
    // The default host of the individual storage is not set here; the test that depends on it sets
    // its own override.
    void SetUp() override {
        auto& s = ServiceSettings::instance();
        s.setOverride(AuthSetting::microsoftIdentity, QStringLiteral("https://login.example.test"));
        s.setOverride(AuthSetting::microsoftClientId, QStringLiteral("ms-client"));
        s.setOverride(AuthSetting::redirectUri, QStringLiteral("http://localhost:8080"));
        s.setOverride(AuthSetting::zohoClientSecret, QStringLiteral("zoho-secret"));
        s.setOverride(AuthSetting::dorvikClientId, QStringLiteral("dorvik-client"));
    }
    // The settings instance outlives the fixture, so an override left behind would change the
    // configurations of later tests.
    void TearDown() override { ServiceSettings::instance().clearOverrides(); }
    SignInContext context() { return SignInContext{clock, {}, {}}; }
    SystemClock clock;
};

// The record has no stored configuration, so ofConnection() has to choose by key. Tests that need
// another key or a stored configuration change a copy.
TenantInfo connection(const QString& tenantId, const QString& login) {
    TenantInfo t;
    t.tenantId = tenantId;
    t.displayName = QStringLiteral("Contoso");
    t.login = login;
    t.key = QStringLiteral("SP");
    return t;
}

}  // namespace

TEST_F(AuthConfigTest, MethodTableMatchesKeysExactly) {
    // The method is owned by a temporary that lives until the end of the whole expression, so the
    // raw pointer is still valid while it is cast.
    EXPECT_TRUE(dynamic_cast<SharePointAuthMethod*>(
        getAuthMethodInstance(AuthConfigs::sharePoint(), context()).get()));
    BaseAuthConfig business = AuthConfigs::sharePoint();
    business.key = QStringLiteral("OneDriveB");
    EXPECT_TRUE(
        dynamic_cast<SharePointAuthMethod*>(getAuthMethodInstance(business, context()).get()));
    EXPECT_TRUE(dynamic_cast<OneDrivePersonalAuthMethod*>(
        getAuthMethodInstance(AuthConfigs::oneDrive(), context()).get()));
    BaseAuthConfig lower = AuthConfigs::sharePoint();
    // Keys are compared with their case, so "sp" matches no entry and reaches the exception at the
    // end of getAuthMethodInstance().
    lower.key = QStringLiteral("sp");
    try {
        getAuthMethodInstance(lower, context());
        FAIL() << "a lower-case key was accepted";
    } catch (const std::invalid_argument& e) {
        // Only the fixed part of the message is compared; the message also contains the rejected
        // key.
        EXPECT_NE(std::string(e.what()).find("not recognised"), std::string::npos);
    }
}

TEST_F(AuthConfigTest, BuiltInValuesComeFromSettings) {
    const BaseAuthConfig sp = AuthConfigs::sharePoint();
    EXPECT_EQ(sp.authorizationEndpoint,
              QStringLiteral("https://login.example.test/common/oauth2/v2.0/authorize"));
    EXPECT_EQ(sp.clientId, QStringLiteral("ms-client"));
    EXPECT_FALSE(sp.secret);
    // Teams shares the key "SP", and with it the SharePoint sign-in method.
    EXPECT_EQ(AuthConfigs::teams().key, QStringLiteral("SP"));
    EXPECT_EQ(AuthConfigs::sharePointAdmin().scope.last(), QStringLiteral("Directory.Read.All"));
    EXPECT_EQ(AuthConfigs::oneDrive().scope.first(), QStringLiteral("openid"));
    EXPECT_EQ(AuthConfigs::zoho().clientSecret, QStringLiteral("zoho-secret"));
    // A dialog entry key need not be a configuration key: "GDRIVEB" has to become "GDRIVE", the
    // one getAuthMethodInstance() knows.
    EXPECT_EQ(AuthConfigs::forDialogEntry(QStringLiteral("GDRIVEB")).key, QStringLiteral("GDRIVE"));
    EXPECT_FALSE(AuthConfigs::dorvik().host);

    // The password flag alone decides the kind here, with neither a client id nor scopes given.
    EXPECT_EQ(AuthConfigs::dorvikWithConfig({}, {}, QStringLiteral("h"), true).authType,
              AuthType::basic);
}

// A connection without a stored configuration: SharePoint's for "SP", else the individual
// storage's with its default host, complete with endpoints and client.
TEST_F(AuthConfigTest, AConnectionWithoutStoredConfigurationGetsTheBuiltInOne) {
    ServiceSettings::instance().setOverride(AuthSetting::dorvikDefaultHost,
                                            QStringLiteral("storage.example.test"));
    TenantInfo sp = connection(QStringLiteral("t1"), QStringLiteral("a@contoso.test"));
    EXPECT_EQ(AuthConfigs::ofConnection(sp), AuthConfigs::sharePoint());
    // "GDRIVE" has a built-in configuration of its own, yet a connection with that key and nothing
    // stored still falls back to the individual storage.
    for (const char* key : {"dorvik", "GDRIVE", ""}) {
        SCOPED_TRACE(key);
        TenantInfo other = sp;
        other.key = QString::fromLatin1(key);
        const BaseAuthConfig config = AuthConfigs::ofConnection(other);
        EXPECT_EQ(config.key, QStringLiteral("dorvik"));
        EXPECT_EQ(config.host, QStringLiteral("storage.example.test"));
        EXPECT_EQ(config.clientId, QStringLiteral("dorvik-client"));
        EXPECT_FALSE(config.tokenEndpoint.isEmpty());
    }
    TenantInfo stored = sp;
    // The key stays "SP" while the stored configuration is DRACOON's, which shows that the stored
    // one wins over the key.
    stored.authConfig = AuthConfigs::dracoon();
    EXPECT_EQ(AuthConfigs::ofConnection(stored), AuthConfigs::dracoon());
}

// The host's announcement never changes who signs in or what is asked for.
TEST_F(AuthConfigTest, AnIndividualStorageHostSignsInWithTheBuiltInClientAndScopes) {
    const QStringList builtInScopes = AuthConfigs::dorvik().scope;
    // An assertion that ends the test: comparing against an unexpected scope list further down
    // would prove nothing.
    ASSERT_EQ(builtInScopes.size(), 4);
    struct Case {
        const char* name;
        QString clientId;
        QStringList scopes;
    };
    const Case cases[] = {
        {"another client and wider scopes",
         QStringLiteral("host-client"),
         {QStringLiteral("openid"), QStringLiteral("dms.read"), QStringLiteral("mail.send")}},
        {"blanks around the values", QStringLiteral(" host-client "), {QStringLiteral(" openid ")}},
        {"nothing announced", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BaseAuthConfig d = AuthConfigs::dorvikWithConfig(
            c.clientId, c.scopes, QStringLiteral("dms.example.test"), false);
        EXPECT_EQ(d.authType, AuthType::oauth2);
        EXPECT_EQ(d.clientId, QStringLiteral("dorvik-client"));
        EXPECT_EQ(d.scope, builtInScopes);
        EXPECT_EQ(d.host, QStringLiteral("dms.example.test"));
        // Both endpoints equal those of the configuration without a host, so naming a host does
        // not move the sign-in to it.
        EXPECT_EQ(d.authorizationEndpoint, AuthConfigs::dorvik().authorizationEndpoint);
        EXPECT_EQ(d.tokenEndpoint, AuthConfigs::dorvik().tokenEndpoint);
    }
}

// A new sign-in lets the user pick an account under "common"; a guest or existing connection names
// its login and tenant. The "existing" case passes both a connection and a guest: tenant "t-1" and
// its login must win over "guest-tenant".
TEST_F(AuthConfigTest, SharePointAddressesPerSignInKind) {
    SharePointTenant guest;
    guest.tenantId = QStringLiteral("guest-tenant");
    guest.upn = QStringLiteral("me_guest@fabrikam.test");
    struct Case {
        const char* name;
        std::optional<TenantInfo> connection;
        std::optional<SharePointTenant> guest;
        const char* prompt;
        const char* hint;
        const char* tenantInPath;
    };
    const Case cases[] = {
        {"new", std::nullopt, std::nullopt, "select_account", nullptr, "common"},
        {"guest", std::nullopt, guest, "login", "me_guest@fabrikam.test", "guest-tenant"},
        {"existing", connection(QStringLiteral("t-1"), QStringLiteral("a@contoso.test")), guest,
         "login", "a@contoso.test", "t-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharePointAuthMethod method(AuthConfigs::sharePoint(), context());
        const QString address = QCoro::waitFor(method.authUrl(c.connection, c.guest));
        const QUrl url(address);
        EXPECT_EQ(url.path(), QStringLiteral("/%1/oauth2/v2.0/authorize").arg(c.tenantInPath));
        // Looks at the raw text rather than the parsed URL, because the spaces between scopes have
        // to be sent as %20.
        EXPECT_TRUE(address.contains(QStringLiteral("scope=user.read%20offline_access%20")));
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("prompt")), QString::fromLatin1(c.prompt));
        // A missing parameter reads as an empty string, so the case without a hint expects an
        // empty QString.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("login_hint")),
                  c.hint ? QString::fromLatin1(c.hint) : QString());
        // The state is drawn while the address is built, so it can be read from the method only
        // after authUrl() has finished.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), *method.oauthState());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
                  QStringLiteral("S256"));
        // An S256 challenge is a SHA-256 hash of 32 bytes in unpadded base64url: 256 bits at 6 per
        // character take 43 characters.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    }
    // OneDrive keeps "common" even when signing in again.
    OneDrivePersonalAuthMethod oneDrive(AuthConfigs::oneDrive(), context());
    const QUrl again(QCoro::waitFor(
        oneDrive.authUrl(connection(QStringLiteral("t-2"), QStringLiteral("b@live.test")), guest)));
    EXPECT_EQ(again.path(), QStringLiteral("/common/oauth2/v2.0/authorize"));
    EXPECT_EQ(QUrlQuery(again).queryItemValue(QStringLiteral("login_hint")),
              QStringLiteral("b@live.test"));
}

TEST_F(AuthConfigTest, RedirectNeedsTheStateOfThisSignIn) {
    SharePointAuthMethod method(AuthConfigs::sharePoint(), context());
    // No address has been built yet, so there is no state to match and even a redirect with a code
    // is refused.
    EXPECT_FALSE(method.codeFromRedirect(QUrl(QStringLiteral("http://localhost:8080/?code=c"))));
    (void)QCoro::waitFor(method.authUrl(std::nullopt, std::nullopt));
    // Kept as a copy, because the second authUrl() call below replaces the method's state.
    const QString state = *method.oauthState();
    struct Case {
        QString query;
        std::optional<QString> code;
    };
    // Unknown parameters such as "iss" do no harm. A missing, different or empty state is refused,
    // and so is an error answer that has the right state but no code.
    const Case cases[] = {
        {QStringLiteral("code=abc&state=") + state + QStringLiteral("&iss=x"),
         QStringLiteral("abc")},
        {QStringLiteral("code=abc"), std::nullopt},
        {QStringLiteral("code=abc&state=forged"), std::nullopt},
        {QStringLiteral("code=abc&state="), std::nullopt},
        {QStringLiteral("error=access_denied&state=") + state, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            method.codeFromRedirect(QUrl(QStringLiteral("http://localhost:8080/?") + c.query)),
            c.code)
            << c.query.toStdString();
    // A new sign-in draws a new state: the old redirect no longer counts.
    (void)QCoro::waitFor(method.authUrl(std::nullopt, std::nullopt));
    EXPECT_FALSE(method.codeFromRedirect(
        QUrl(QStringLiteral("http://localhost:8080/?code=abc&state=") + state)));
}

TEST_F(AuthConfigTest, SingleLibraryAndLifetimes) {
    SharePointAuthMethod method(AuthConfigs::oneDrive(), context());
    const DocumentLibraryInfo lib =
        method.getSingleTenantLibrary(connection(QStringLiteral("T"), QStringLiteral("L")));
    // The id is put together from the connection's tenant id and login: "T" and "L" give "T/me/L".
    EXPECT_EQ(lib.lib.id, QStringLiteral("T/me/L"));
    EXPECT_EQ(lib.lib.name, QStringLiteral("My files"));
    EXPECT_EQ(lib.site.id, QStringLiteral("T"));
    // The site is named after the login, not after the connection's display name "Contoso".
    EXPECT_EQ(lib.site.displayName, QStringLiteral("L"));
    EXPECT_EQ(lib.tenantId, QStringLiteral("T"));

    const int year = kMaxTokenLifetimeSeconds;
    // 4294967297 is 2^32 + 1, whose low 32 bits are just 1; 2147483648 is one more than the
    // largest int; 18446744073709551615 would read as -1 in a signed 64-bit integer. Each must
    // give the upper bound, while negative values give 0.
    const std::pair<json, int> lifetimes[] = {
        {json::object(), 3600},
        {json{{"expires_in", 120}}, 120},
        {json{{"expires_in", "3599"}}, 3599},
        // Beyond int: neither wrapped nor cut to its low bits.
        {json{{"expires_in", 4294967297LL}}, year},
        {json{{"expires_in", 2147483648LL}}, year},
        {json{{"expires_in", 18446744073709551615ULL}}, year},
        {json{{"expires_in", "4294967297"}}, year},
        {json{{"expires_in", "99999999999999999999999"}}, year},
        {json{{"expires_in", -5}}, 0},
        {json{{"expires_in", "-1"}}, 0},
    };
    for (const auto& [answer, seconds] : lifetimes)
        EXPECT_EQ(tokenLifetimeSeconds(answer), seconds) << answer.dump();
    // A value that is present but not an integer is an error; only a missing or null one may fall
    // back to 3600.
    for (const json& bad : {json{{"expires_in", 1.5}}, json{{"expires_in", "soon"}},
                            json{{"expires_in", json::array()}}})
        EXPECT_THROW(tokenLifetimeSeconds(bad), AuthAnswerError) << bad.dump();
}
