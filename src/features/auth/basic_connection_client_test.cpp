// The clients of a connection signed in with a user name and password: what goes out as its
// Authorization, and a connection without stored credentials failing as signed out.
#include "features/auth/auth_test_fixture.h"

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
