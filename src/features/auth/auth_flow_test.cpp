// Sign-in, refresh, start-up check and sign-out against the local OpenID provider, with the
// tokens in the test session's real Secret Service.
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrlQuery>

#include "features/auth/auth_test_fixture.h"
#include "features/auth/config/auth_methods/system_browser_sign_in.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class AuthFlowTest : public corvanta::test::AuthPeerTest {};

// A connection that signs in with a user name and password. It is registered directly, without any
// stored credentials, and its id doubles as its display name.
TenantInfo basicConnection(const QString& id) {
    TenantInfo t;
    t.tenantId = id;
    t.displayName = id;
    t.login = QStringLiteral("user");
    t.key = QStringLiteral("dorvik");
    t.authConfig = AuthConfigs::dorvikPassword(QStringLiteral("dms.example.test"));
    return t;
}

}  // namespace

// Follows one sign-in through the places where it leaves a trace: the registry, the token store,
// the cubit's state, the HTTP client and the log.
TEST_F(AuthFlowTest, SignInStoresTokensRegistersConnectionAndKeepsSecretsOutOfTheLog) {
    QString code;
    // The code comes out through the pointer so that the log can be searched for it later.
    const TenantInfo connection = signIn(QStringLiteral("alice"), &code);
    EXPECT_EQ(connection.displayName, QStringLiteral("Alice Example"));
    EXPECT_EQ(connection.login, QStringLiteral("alice@contoso.test"));
    EXPECT_TRUE(connection.primary());
    ASSERT_TRUE(connection.authConfig);
    EXPECT_FALSE(connection.authConfig->toJson().dump().empty());

    const auto access = runTask(tokens().getToken(key()));
    const auto refresh = runTask(tokens().getRefreshToken(key()));
    // Both values are dereferenced further down, so the test stops here if either is missing.
    ASSERT_TRUE(access && refresh);
    EXPECT_TRUE(auth().isTenantsAuthenticated(connection.tenantId));
    EXPECT_TRUE(auth().allTenantsAuthenticated());
    EXPECT_EQ(auth().state().signedIn, true);
    EXPECT_FALSE(auth().tokenExpiredSync(connection.tenantId));
    EXPECT_GE(peer->tokenRequests("authorization_code"), 1);

    // A refresh through the state holder, then a request through the connection's client.
    EXPECT_TRUE(runTask(auth().refreshToken(connection.tenantId)));
    const auto refreshed = runTask(tokens().getRefreshToken(key()));
    // The provider hands out a new refresh token with the refresh, and the new one has to replace
    // the old one in the store.
    EXPECT_NE(refreshed, refresh);
    HttpClient* client = httpClients().getDioClient(connection.tenantId);
    // The sign-out test gets 401 from the same request without a token, so 201 here means that the
    // client sent one that was accepted.
    EXPECT_EQ(runTask(postItem(client)).status, 201);

    // Read after the refresh and the request, so their log lines are covered as well.
    const QByteArray log = corvanta::test::readFile(logPath);
    // These two lines must be present, because the searches for secrets below would also pass on
    // an empty log.
    EXPECT_TRUE(log.contains("Refreshing token"));
    EXPECT_TRUE(log.contains("Expiry of token for"));
    // The access and refresh tokens of the sign-in, the refresh token that replaced the old one,
    // the sign-in code, and the access token stored now.
    for (const QString& secret :
         {*access, *refresh, *refreshed, code, *runTask(tokens().getToken(key()))})
        EXPECT_FALSE(log.contains(secret.toUtf8())) << "a secret is in the log";
    // Also looks for the names that surround secrets in headers and form bodies, which would
    // reveal a logged request even if the value itself were encoded differently.
    EXPECT_FALSE(log.contains("Bearer"));
    EXPECT_FALSE(log.contains("code_verifier"));
    EXPECT_FALSE(log.contains("refresh_token="));

    // Sharing mode keeps its own entries: the normal sign-in's token is not found there.
    registry().setAppMode(AppMode::sharing);
    EXPECT_FALSE(runTask(tokens().getToken(key())));
    registry().setAppMode(AppMode::normal);
    // Found again after switching back, so the mode selects a separate set of entries and does not
    // delete any.
    EXPECT_TRUE(runTask(tokens().getToken(key())));
}

TEST_F(AuthFlowTest, LoginFallsBackToUniqueName) {
    const TenantInfo connection = signIn(QStringLiteral("bob"));
    EXPECT_EQ(connection.login, QStringLiteral("bob@contoso.test"));
}

// Calls the sign-in method directly, without the cubit, to separate its three results: new tokens,
// a refusal that calls for a new sign-in, and a failure that says nothing about the token and is
// thrown.
TEST_F(AuthFlowTest, RefreshOutcomes) {
    signIn(QStringLiteral("alice"));
    auto method = getAuthMethodInstance(AuthConfigs::sharePoint(), auth().signInContext());
    const QString stored = *runTask(tokens().getRefreshToken(key()));
    struct Case {
        int forcedStatus;  // 0: the provider answers for itself
        QString refreshToken;
        std::optional<AuthLoginStatus> status;  // nothing: the call fails
    };
    // 400 and 401 count as a refusal of the token. 500 is a failure, and so is 201, although it is
    // a success code. The cases without a forced status come first, so they do not depend on how
    // long a forced one lasts.
    const Case cases[] = {
        {0, stored, AuthLoginStatus::ok},
        {0, QStringLiteral("not-a-refresh-token"), AuthLoginStatus::signOut},
        {400, stored, AuthLoginStatus::signOut},
        {401, stored, AuthLoginStatus::signOut},
        {500, stored, std::nullopt},
        {201, stored, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forcedStatus);
        if (c.forcedStatus)
            peer->post(QStringLiteral("/test/token-status?status=%1").arg(c.forcedStatus));
        // The client is owned by this iteration, and runTask finishes before it is released.
        auto client = httpClients().getDioAuthClient();
        if (c.status) {
            const RefreshInfo info = runTask(method->refreshToken(client.get(), c.refreshToken));
            EXPECT_EQ(info.status, *c.status);
            // Data comes with ok and with no other status.
            EXPECT_EQ(info.data.has_value(), *c.status == AuthLoginStatus::ok);
            if (info.data) {
                EXPECT_TRUE(info.data->contains("access_token"));
            }
        } else {
            EXPECT_THROW(runTask(method->refreshToken(client.get(), c.refreshToken)),
                         HttpTransportError);
        }
    }
}

TEST_F(AuthFlowTest, RefreshReportsItsRealOutcomeAndKeepsTokensWhenRefused) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    // Replaces the stored token with one the provider did not issue, so the next refresh is
    // refused.
    runTask(tokens().saveRefreshToken(key(), QStringLiteral("revoked")));
    EXPECT_FALSE(runTask(auth().refreshToken(connection.tenantId)));
    // A refusal marks this connection as needing a sign-in, which is enough to make the whole set
    // count as not authenticated.
    EXPECT_TRUE(auth().state().credentials.at(connection.tenantId).signInRequired);
    EXPECT_FALSE(auth().allTenantsAuthenticated());
    // The refused token stays in the store; a failed refresh does not clear it.
    EXPECT_EQ(runTask(tokens().getRefreshToken(key())), QStringLiteral("revoked"));
    // The provider did answer, so a refusal is not reported as a network error.
    EXPECT_FALSE(auth().state().netWorkError);

    // A server failure is a network problem, not a success either.
    peer->post(QStringLiteral("/test/token-status?status=500"));
    // The stored token is still the bad one, but the forced 500 decides the outcome, so the
    // network flag is set this time.
    EXPECT_FALSE(runTask(auth().refreshToken(connection.tenantId)));
    EXPECT_TRUE(auth().state().netWorkError);

    // An unknown connection fails.
    EXPECT_ANY_THROW(runTask(auth().refreshToken(QStringLiteral("nobody"))));
}

TEST_F(AuthFlowTest, StartUpCheckExpiryAndAuthenticatedTenants) {
    // No connections: signed out after the check's second.
    runTask(auth().checkAuth());
    EXPECT_EQ(auth().state().signedIn, false);
    // An empty set of connections does not count as authenticated.
    EXPECT_FALSE(auth().allTenantsAuthenticated());

    const TenantInfo connection = signIn(QStringLiteral("alice"));
    // Never saved in this process: counts as expired; a past expiry too.
    auth().tokenExpiries.remove(connection.tenantId);
    EXPECT_TRUE(auth().tokenExpiredSync(connection.tenantId));
    // One second in the past is enough to count as expired.
    auth().tokenExpiries.insert(connection.tenantId, QDateTime::currentDateTime().addSecs(-1));
    EXPECT_TRUE(auth().tokenExpiredSync(connection.tenantId));
    // The start-up check refreshes and stores the new expiry.
    runTask(auth().checkAuthOnlyPrimary());
    // The expiry was a second in the past before the check, so only a refresh that saved a new one
    // can make this false.
    EXPECT_FALSE(auth().tokenExpiredSync(connection.tenantId));
    EXPECT_EQ(auth().state().signedIn, true);
    // An id without a connection throws; it is not reported as expired.
    EXPECT_THROW(auth().tokenExpiredSync(QStringLiteral("nobody")), std::exception);

    // A basic connection never counts as expired; without stored credentials it needs a new
    // sign-in, which keeps the whole set from counting as authenticated.
    registry().addNewConnection(basicConnection(QStringLiteral("dorvik-basic")));
    // No expiry is saved for this connection either, yet it is not expired, unlike the OAuth
    // connection above after its expiry was removed.
    EXPECT_FALSE(auth().tokenExpiredSync(QStringLiteral("dorvik-basic")));
    EXPECT_FALSE(auth().allTenantsAuthenticated());
    runTask(auth().checkAuthByTenantId(QStringLiteral("dorvik-basic")));
    EXPECT_TRUE(auth().state().credentials.at(QStringLiteral("dorvik-basic")).signInRequired);
    EXPECT_FALSE(auth().allTenantsAuthenticated());
    // The state is kept per connection: the one that needs a sign-in does not affect the other.
    EXPECT_TRUE(auth().isTenantsAuthenticated(connection.tenantId));

    // Basic credentials for the Authorization header, an empty password included.
    const QString basicKey = AuthCubit::connectionKey(QStringLiteral("dorvik-basic"));
    runTask(tokens().saveUsername(basicKey, QStringLiteral("anna")));
    runTask(tokens().savePassword(basicKey, QString()));
    // The user name and password are joined by a colon that stays when the password is empty:
    // "anna:" becomes "YW5uYTo=". An empty password is therefore a stored value and not a missing
    // one.
    EXPECT_EQ(runTask(auth().getToken(QStringLiteral("dorvik-basic"))),
              QString::fromLatin1(QByteArray("anna:").toBase64()));

    // A primary connection without a refresh token needs a new sign-in but counts as checked.
    runTask(tokens().deleteConnection(key()));
    runTask(auth().checkAuthOnlyPrimary());
    EXPECT_TRUE(auth().state().credentials.at(connection.tenantId).signInRequired);
    // signedIn and signInRequired are independent: the check can end as signed in while a
    // connection waits for a new sign-in.
    EXPECT_EQ(auth().state().signedIn, true);
}

TEST_F(AuthFlowTest, SaveLoginRequiresTheDataOfItsKind) {
    auto method = getAuthMethodInstance(AuthConfigs::sharePoint(), auth().signInContext());
    // Caught by hand because the message is compared as well as the type.
    try {
        runTask(auth().saveLogin(method.get(), std::nullopt));
        FAIL() << "an OAuth sign-in without data was saved";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "When using oauth the param data must not be null");
    }
    // The missing data must be noticed before anything is registered, or a connection without
    // tokens would remain.
    EXPECT_TRUE(registry().state().cloudConnections().empty());
}

TEST_F(AuthFlowTest, SignOutEmptiesTheStoreAndTheRegistryAndClientsForgetTheToken) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    // Taken and used before the sign-out, so the last request goes through a client that has
    // already sent a token.
    HttpClient* client = httpClients().getDioClient(connection.tenantId);
    EXPECT_EQ(runTask(postItem(client)).status, 201);
    // Created after the sign-in, so it counts only the signals that the sign-out causes.
    QSignalSpy changed(&backendTokens(), &BackendTokenProvider::signInChanged);

    runTask(auth().signOut());
    EXPECT_EQ(auth().state().signedIn, false);
    EXPECT_TRUE(auth().state().credentials.empty());
    EXPECT_TRUE(registry().state().cloudConnections().empty());
    EXPECT_FALSE(runTask(tokens().getToken(key())));
    EXPECT_FALSE(runTask(tokens().getRefreshToken(key())));
    EXPECT_GE(changed.count(), 1);
    // The cached client no longer holds the token: the request goes out without one.
    EXPECT_EQ(runTask(postItem(client)).status, 401);
}

TEST_F(AuthFlowTest, RemovingAConnectionDeletesItsTokens) {
    const TenantInfo connection = signIn(QStringLiteral("alice"));
    HttpClient* client = httpClients().getDioClient(connection.tenantId);
    // Only the registry is called here. Removing the tokens and clearing the client have to follow
    // from that call.
    runTask(registry().deleteConnection(connection));
    EXPECT_FALSE(runTask(tokens().getToken(key())));
    EXPECT_FALSE(runTask(tokens().getRefreshToken(key())));
    // The connection's client holds no token of it any more.
    EXPECT_EQ(runTask(postItem(client)).status, 401);
}

TEST_F(AuthFlowTest, BrowserFlowRedeemsTheCodeOfItsOwnRedirect) {
    // Takes the place of opening the system browser and receives the address that the flow would
    // show there.
    browser = [](const QUrl& address) {
        // Defers the sign-in until the hook has returned and the event loop runs again, so the
        // flow can go on to wait for its redirect.
        QTimer::singleShot(0, [address] {
            const QUrlQuery query(address);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
                      QStringLiteral("S256"));
            EXPECT_FALSE(query.queryItemValue(QStringLiteral("state")).isEmpty());
            // The listener's address is read from the request, since the flow chooses it and the
            // test does not know it beforehand.
            const QString listener =
                query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            const QUrl redirect = peer->signIn(address, QStringLiteral("alice"), listener);
            // The browser lands on the listener.
            static QNetworkAccessManager network;
            // The request runs on after this lambda returns. A local manager would be destroyed at
            // that point and abort it, which is why it is static.
            network.get(QNetworkRequest(redirect));
        });
    };
    // The test passes no code on by hand, so the tokens checked below can only have come through
    // the listener.
    runTask(auth().runWebFlow(QStringLiteral("alice@contoso.test")));
    // Cleared so that a later sign-in does not run this lambda.
    browser = nullptr;
    EXPECT_TRUE(runTask(tokens().getToken(key())));
    EXPECT_EQ(registry().getTenantById(tenantId()).login, QStringLiteral("alice@contoso.test"));
}

TEST_F(AuthFlowTest, BrowserSignInOfTheOtherCodeKindsExchangesTheCodeWithItsVerifier) {
    const QString authorize = peer->base() + QStringLiteral("/common/oauth2/v2.0/authorize");
    const QString token = peer->base() + QStringLiteral("/common/oauth2/v2.0/token");
    struct Case {
        BaseAuthConfig config;
        bool audience;
    };
    // Only the last kind is expected to send an audience parameter.
    const Case cases[] = {{AuthConfigs::confluence(), false},
                          {AuthConfigs::zoho(), false},
                          {AuthConfigs::dorvikWithDefaultHost(), true}};
    // Taken by value because the configuration is rewritten below.
    for (Case c : cases) {
        SCOPED_TRACE(c.config.key.toStdString());
        // Points the configuration at the local provider while the rest of its kind stays, so each
        // kind runs its own code path.
        c.config.authorizationEndpoint = authorize;
        c.config.tokenEndpoint = token;
        c.config.clientId = QString::fromLatin1(test::OidcPeer::kClientId);
        // Both secrets are cleared, so the exchange goes out without one.
        c.config.clientSecret.reset();
        c.config.secret.reset();
        c.config.scope = QStringList{QStringLiteral("openid"), QStringLiteral("offline_access"),
                                     QStringLiteral("user.read")};
        auto method = getAuthMethodInstance(c.config, auth().signInContext());
        // The hook writes to this variable by reference, so it is declared before the hook and the
        // hook is cleared before the iteration ends.
        QUrlQuery sent;
        browser = [&sent](const QUrl& address) {
            sent = QUrlQuery(address);
            QTimer::singleShot(0, [address] {
                const QString listener = QUrlQuery(address).queryItemValue(
                    QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
                const QUrl redirect = peer->signIn(address, QStringLiteral("alice"), listener);
                static QNetworkAccessManager network;
                network.get(QNetworkRequest(redirect));
            });
        };
        // The provider's count keeps growing from case to case, so each case compares against its
        // own starting value.
        const int before = peer->tokenRequests("authorization_code");
        // The method returns the token answer itself; storing it is not part of this call.
        const json answer = runTask(
            method->runWebFlow(QStringLiteral("alice@contoso.test"), QStringLiteral("login")));
        browser = nullptr;
        EXPECT_TRUE(answer.contains("access_token"));
        EXPECT_TRUE(answer.contains("refresh_token"));
        EXPECT_EQ(peer->tokenRequests("authorization_code") - before, 1);
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("code_challenge_method")),
                  QStringLiteral("S256"));
        // Read fully decoded because the address may carry the "@" in encoded form.
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("login_hint"), QUrl::FullyDecoded),
                  QStringLiteral("alice@contoso.test"));
        EXPECT_EQ(sent.hasQueryItem(QStringLiteral("audience")), c.audience);
    }
}

TEST_F(AuthFlowTest, AdminConsentExchangesItsCodeWithTheVerifierOfItsOwnAddress) {
    // Signs in at the administrator-consent address and gives the redirect's code.
    const auto consentCode = [this]() -> std::optional<QString> {
        const QString address = runTask(auth().adminConsentAuthUrl());
        EXPECT_TRUE(QUrlQuery(QUrl(address))
                        .queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded)
                        .endsWith(QStringLiteral("Directory.Read.All")));
        // The redirect is not fetched by anything. Its address is handed to adminConsentCode,
        // which takes the code out of it.
        const QUrl redirect = peer->signIn(QUrl(address), QStringLiteral("alice"),
                                           QStringLiteral("http://localhost:8080"));
        return auth().adminConsentCode(redirect);
    };
    TenantInfo connection;
    connection.tenantId = tenantId();
    connection.login = QStringLiteral("alice@contoso.test");
    const BaseAuthConfig sharePoint = AuthConfigs::sharePoint();
    const QString clientId = sharePoint.clientId;
    const QString scope = sharePoint.scope.join(QLatin1Char(' '));
    // A separate sign-in object that takes the verifier as an argument, so that the refused cases
    // can send a wrong one or none.
    AzureManagementSignIn direct(QStringLiteral("http://localhost:8080"));

    enum class Exchange { ownVerifier, afterAnotherAddress, otherVerifier, noVerifier };
    struct Case {
        const char* name;
        Exchange exchange;
        bool accepted;
    };
    const Case cases[] = {
        {"the address's own verifier", Exchange::ownVerifier, true},
        // The guest window's address draws a pair of its own in between.
        {"another address drawn meanwhile", Exchange::afterAnotherAddress, true},
        {"a verifier of another pair", Exchange::otherVerifier, false},
        {"no verifier", Exchange::noVerifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = peer->tokenRequests("authorization_code");
        const auto code = consentCode();
        ASSERT_TRUE(code);
        // An ordinary lambda that is called at once and returns the task of the chosen exchange.
        // It is not a coroutine itself, so its captures by reference are needed only while it
        // picks the call.
        QCoro::Task<QString> task = [&]() -> QCoro::Task<QString> {
            switch (c.exchange) {
                case Exchange::ownVerifier:
                    return auth().codeOnlyLoginAdmin(*code);
                case Exchange::afterAnotherAddress:
                    // Called only for its side effect; the address it returns is dropped. The
                    // consent's verifier must survive it.
                    auth().impersonationAuthUrl(connection);
                    return auth().codeOnlyLoginAdmin(*code);
                case Exchange::otherVerifier:
                    // A freshly generated pair, so its verifier does not match the challenge that
                    // was sent with the address.
                    return direct.exchangeWith(*code, sharePoint.tokenEndpoint, clientId, scope,
                                               generatePkceCodes().codeVerifier);
                case Exchange::noVerifier:
                    return direct.exchangeWith(*code, sharePoint.tokenEndpoint, clientId, scope,
                                               std::nullopt);
            }
            return auth().codeOnlyLoginAdmin(*code);
        }();
        if (c.accepted)
            EXPECT_FALSE(runTask(std::move(task)).isEmpty());
        else
            EXPECT_ANY_THROW(runTask(std::move(task)));
        // Holds for the refused cases too: the exchange reaches the provider once and is turned
        // down there, not stopped beforehand, and it is not tried again.
        EXPECT_EQ(peer->tokenRequests("authorization_code") - before, 1);
        // The consent is a code-only sign-in: nothing is stored or registered.
        EXPECT_FALSE(runTask(tokens().getToken(key())));
        EXPECT_TRUE(registry().state().cloudConnections().empty());
    }

    // A verifier serves one exchange: the same code is not redeemed again, and a redirect of the
    // used address gives no code.
    const QString address = runTask(auth().adminConsentAuthUrl());
    const QUrl redirect = peer->signIn(QUrl(address), QStringLiteral("alice"),
                                       QStringLiteral("http://localhost:8080"));
    const auto code = auth().adminConsentCode(redirect);
    ASSERT_TRUE(code);
    EXPECT_FALSE(runTask(auth().codeOnlyLoginAdmin(*code)).isEmpty());
    // The same code a second time must fail, although the first exchange succeeded.
    EXPECT_ANY_THROW(runTask(auth().codeOnlyLoginAdmin(*code)));
    // The same redirect gave a code before the exchange, so it is the exchange that uses the
    // address up and not the reading of the code.
    EXPECT_FALSE(auth().adminConsentCode(redirect));
}

TEST_F(AuthFlowTest, GuestTenantSignInUsesTheTenantsOwnEndpointsAndAddsTheTenant) {
    const SharePointTenant guest{tenantId(), QStringLiteral("Contoso"),
                                 QStringLiteral("contoso.test"),
                                 QStringLiteral("bob@contoso.test")};
    auto method = getAuthMethodInstance(AuthConfigs::sharePoint(), auth().signInContext());
    // No login is passed, so the hint checked below must come from the guest tenant's own entry.
    const QUrl address(runTask(method->authUrl(std::nullopt, guest)));
    // The tenant's id stands in the path where the addresses of the other code kinds have
    // "common".
    EXPECT_EQ(address.path(),
              QLatin1Char('/') + tenantId() + QStringLiteral("/oauth2/v2.0/authorize"));
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("prompt")), QStringLiteral("login"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("login_hint"), QUrl::FullyDecoded),
              QStringLiteral("bob@contoso.test"));

    const QUrl redirect =
        peer->signIn(address, QStringLiteral("bob"), QStringLiteral("http://localhost:8080"));
    // The instance that built the address also reads its redirect, and is then moved into
    // codeLogin. It must not be used after that.
    const auto code = method->codeFromRedirect(redirect);
    ASSERT_TRUE(code) << redirect.toString().toStdString();
    runTask(auth().codeLogin(*code, std::move(method), guest));
    // The code was redeemed at the guest tenant's own token address.
    const json requests = jsonValue<json>(peer->get(QStringLiteral("/test/requests")), "requests");
    // The loop overwrites this on each match and so ends with the newest code exchange; other
    // requests are skipped.
    json lastExchange;
    for (const json& r : requests)
        if (jsonValue<std::string>(r, "grantType") == "authorization_code") lastExchange = r;
    EXPECT_EQ(jsonValue<std::string>(lastExchange, "path"),
              "/" + tenantId().toStdString() + "/oauth2/v2.0/token");
    // getTenantById finds the connection under the guest tenant's id, so the sign-in has
    // registered it as a tenant of its own.
    const TenantInfo added = registry().getTenantById(tenantId());
    EXPECT_EQ(added.login, QStringLiteral("bob@contoso.test"));
    EXPECT_TRUE(runTask(tokens().getToken(key())));
}
