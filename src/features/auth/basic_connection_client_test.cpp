// The clients of a connection signed in with a user name and password: what goes out as its
// Authorization, and a connection without stored credentials failing as signed out.
#include "features/auth/auth_test_fixture.h"
#include "peers/dorvik/dorvik_peer.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// The last step of the client's chain: keeps each request as it would leave and answers 200
// without any network.
class Recorder : public HttpInterceptor {
public:
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next) override {
        sent.push_back(std::move(request));
        HttpResponse answer;
        answer.status = 200;
        co_return answer;
    }
    std::vector<HttpRequest> sent;
};

class BasicConnectionClientTest : public corvanta::test::AuthPeerTest {
protected:
    TenantInfo addBasicConnection() {
        TenantInfo c;
        c.tenantId = QStringLiteral("dorvik-basic");
        c.displayName = c.login = QStringLiteral("ada@example.test");
        c.key = QStringLiteral("dorvik");
        c.authConfig = AuthConfigs::dorvikPassword(QStringLiteral("https://dorvik.example.test"));
        registry().addNewConnection(c);
        return c;
    }
    QCoro::Task<HttpResponse> get(HttpClient* client) {
        HttpRequest request;
        request.url = QUrl(QStringLiteral("https://dorvik.example.test/dorvik/api/checklogin"));
        co_return co_await client->send(request);
    }
};

}  // namespace

TEST_F(BasicConnectionClientTest, WithoutStoredCredentialsNothingIsSentAndTheLinkIsSignedOut) {
    const TenantInfo connection = addBasicConnection();
    const QString key = AuthCubit::connectionKey(connection.tenantId);
    auto& utils = httpClients();
    HttpClient* client = utils.getDioClient(connection.tenantId);
    auto recorder = std::make_shared<Recorder>();
    client->addInterceptor(recorder);

    struct Case {
        const char* stored;
        std::optional<QString> user, password;
        QByteArray authorization;  // empty: the request fails as signed out
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, {}},
        {"user only", QStringLiteral("ada"), std::nullopt, {}},
        {"password only", std::nullopt, QStringLiteral("secret"), {}},
        {"both empty", QString(), QString(), {}},
        {"both", QStringLiteral("ada"), QStringLiteral("s3cret:ü"),
         "Basic " + QByteArray("ada:s3cret:\xC3\xBC").toBase64()},
    };
    for (const Case& c : cases) {
        runTask(tokens().deleteConnection(key));
        if (c.user) runTask(tokens().saveUsername(key, *c.user));
        if (c.password) runTask(tokens().savePassword(key, *c.password));
        // The clients read the store again, as after a sign-in or sign-out.
        utils.forget(connection.tenantId);
        const std::size_t before = recorder->sent.size();
        auto link = utils.getFreshQl(connection);
        const QString graphQl = runTask(link->authorization());
        if (c.authorization.isEmpty()) {
            EXPECT_THROW(runTask(get(client)), RevokedRequestError) << c.stored;
            EXPECT_EQ(recorder->sent.size(), before) << c.stored;
            EXPECT_TRUE(graphQl.isEmpty()) << c.stored;
            EXPECT_TRUE(link->signedOut()) << c.stored;
        } else {
            EXPECT_EQ(runTask(get(client)).status, 200) << c.stored;
            ASSERT_EQ(recorder->sent.size(), before + 1) << c.stored;
            EXPECT_EQ(recorder->sent.back().header("Authorization"), c.authorization);
            EXPECT_EQ(graphQl.toUtf8(), c.authorization) << c.stored;
            EXPECT_FALSE(link->signedOut()) << c.stored;
        }
        for (const HttpRequest& r : recorder->sent)
            EXPECT_NE(r.header("Authorization"), "Basic Og==") << c.stored;
    }
}

// A refused request makes the connection's client check the password again. A check that fails
// for the moment (the server cannot be reached) keeps the credentials: that request fails with
// the check's failure, the next one carries them again. A refusing check takes them away until a
// later check passes, which gives them back.
TEST_F(BasicConnectionClientTest, CredentialsSurviveAMomentaryCheckAndComeBackAfterARefusal) {
    auto& dorvik = corvanta::test::DorvikPeer::shared();
    dorvik.trust();
    dorvik.reset();
    dorvik.acceptUser(QStringLiteral("ada"), QStringLiteral("pw"));
    TenantInfo c;
    c.tenantId = QStringLiteral("dorvik-peer");
    c.displayName = c.login = QStringLiteral("ada");
    c.key = QStringLiteral("dorvik");
    c.authConfig = AuthConfigs::dorvikPassword(dorvik.host());
    registry().addNewConnection(c);
    const QString key = AuthCubit::connectionKey(c.tenantId);
    runTask(tokens().saveUsername(key, QStringLiteral("ada")));
    runTask(tokens().savePassword(key, QStringLiteral("pw")));
    runTask(auth().checkAuthByTenantId(c.tenantId));
    ASSERT_TRUE(auth().isTenantsAuthenticated(c.tenantId));
    HttpClient* client = httpClients().getDioClient(c.tenantId);
    const QString path = QStringLiteral("/dorvik/api/cclistownstbs");
    const auto sites = [&]() -> QCoro::Task<HttpResponse> {
        co_return co_await client->get(QUrl(QStringLiteral("https://") + dorvik.host() + path));
    };
    ASSERT_EQ(runTask(sites()).status, 200);

    struct Case {
        const char* what;
        json check;  // the login check's answer while a request is refused
        bool revoked;
    };
    const Case cases[] = {
        {"momentary", "drop", false},
        {"refused", 403, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dorvik.setSwitches({{"status", {{path.toStdString(), 401}}}, {"checkStatus", k.check}});
        std::string failure;
        bool revoked = false;
        try {
            runTask(sites());
        } catch (const RevokedRequestError& e) {
            revoked = true;
            failure = e.what();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(revoked, k.revoked) << failure;
        EXPECT_EQ(QString::fromStdString(failure).contains(QStringLiteral("renewed")), k.revoked)
            << failure;
        // The re-check that the failure started meets the same answer.
        test::waitUntilDriving(
            clock, [] { return false; }, 500);
        EXPECT_EQ(auth().isTenantsAuthenticated(c.tenantId), !k.revoked);
        dorvik.setSwitches(json::object());
        if (k.revoked) runTask(auth().checkAuthByTenantId(c.tenantId));
        EXPECT_TRUE(auth().isTenantsAuthenticated(c.tenantId));
        EXPECT_EQ(runTask(sites()).status, 200) << "the credentials go out again";
        const auto last = dorvik.requests(path.toStdString()).back();
        EXPECT_EQ(last.at("headers").value("authorization", ""),
                  "Basic " + QByteArray("ada:pw").toBase64().toStdString());
    }
}
