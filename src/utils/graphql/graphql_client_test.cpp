/*
 * Runs GraphQLClient against a BackendPeer shared by the whole suite, and checks both the results
 * and the requests that the peer recorded. The fixture resets the peer before each test, builds
 * clients that point at it and runs single requests to their end. Token handling is driven by a
 * fake authorizer that counts its refreshes. The subscription test moves a fake clock by hand, but
 * still waits in real time for socket traffic.
 */
#include "utils/graphql/graphql_client.h"

#include <gtest/gtest.h>

#include "peers/backend/backend_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/graphql/graphql_ws_link.h"

using namespace corvanta;
using namespace corvanta::graphql;
using corvanta::test::BackendPeer;
using corvanta::test::runTask;
using corvanta::test::waitUntil;

namespace {

// Serves its token from memory. An empty renewedToken makes refresh() fail: the call is still
// counted and the old token stays.
class FakeAuthorizer : public RequestAuthorizer {
public:
    QCoro::Task<QString> authorization() override { co_return token; }
    bool tokenExpired() override { return expired; }
    QCoro::Task<bool> refresh() override {
        ++refreshes;
        // Cleared even when the renewal fails, so the token no longer reports itself as expired.
        expired = false;
        if (!renewedToken.isEmpty()) token = renewedToken;
        co_return !renewedToken.isEmpty();
    }
    QString token = QStringLiteral("Bearer old");
    QString renewedToken = QStringLiteral("Bearer new");
    bool expired = false;
    int refreshes = 0;
};

// The peer is static and lives for the whole suite. The reference `peer` is bound while each
// fixture object is built, which works because GoogleTest runs SetUpTestSuite before it creates
// the first one.
class GraphQLClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<BackendPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }
    void SetUp() override { peer.reset(); }

    // `time`: the client's clock, the system's when none is given.
    std::shared_ptr<GraphQLClient> client(
        std::shared_ptr<RequestAuthorizer> authorizer = nullptr,
        std::chrono::milliseconds timeout = std::chrono::seconds(10), Clock* time = nullptr) {
        GraphQLClient::Options options;
        options.clock = time ? time : &systemClock;
        options.httpUrl = peer.url();
        options.webSocketUrl = peer.webSocketUrl();
        options.headers = {{"CORVANTACONNECTION", "SP"}, {"MAPPED", "me@example.test"}};
        options.timeout = timeout;
        options.authorizer = std::move(authorizer);
        return std::make_shared<GraphQLClient>(std::move(options));
    }

    static GraphQLResult run(GraphQLClient& c, const char* document,
                             json variables = json::object()) {
        return runTask(c.request({QString::fromUtf8(document), std::move(variables), {}}));
    }

    static std::unique_ptr<BackendPeer> peer_;
    BackendPeer& peer = *peer_;
    // Options holds only a bare pointer to the clock. As a fixture member it outlives the clients
    // that are local to a test body.
    SystemClock systemClock;
};

std::unique_ptr<BackendPeer> GraphQLClientTest::peer_;

}  // namespace

TEST_F(GraphQLClientTest, SendsThePrintedDocumentWithHeadersAndReadsTheData) {
    auto c = client();
    const auto result =
        run(*c, "query Q($t: String) { echo(text: $t) { args nested { value } } }", {{"t", "hi"}});
    // The streamed text is evaluated only when the assertion fails, so `exception` is not
    // dereferenced on success.
    ASSERT_FALSE(result.hasException()) << result.exception->toString().toStdString();
    EXPECT_EQ(result.data["echo"]["nested"]["value"], "n");
    // The query did not ask for `__typename`; its presence shows that the rewritten document was
    // sent.
    EXPECT_EQ(result.data["echo"]["__typename"], "Echo");

    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]["validationErrors"].empty());
    // Null although the query is named Q: the name travels only inside the document text.
    EXPECT_TRUE(seen[0]["body"]["operationName"].is_null());
    EXPECT_EQ(seen[0]["body"]["variables"], json({{"t", "hi"}}));
    const json& headers = seen[0]["headers"];
    EXPECT_EQ(headers["content-type"], "application/json");
    EXPECT_EQ(headers["accept"], "*/*");
    EXPECT_EQ(headers["corvantaconnection"], "SP");
    EXPECT_EQ(headers["mapped"], "me@example.test");
    EXPECT_FALSE(headers.contains("authorization"));
}

TEST_F(GraphQLClientTest, ReportsEveryKindOfFailureInTheResultWithoutData) {
    struct Case {
        json scenario;
        GraphQLFailure::Kind kind;
        int status;
    };
    // A GraphQL error arrives inside an HTTP 200 answer, while a time-out has no answer and so
    // leaves the status at 0.
    const Case cases[] = {
        {{{"fail", "graphql"}, {"message", "boom"}}, GraphQLFailure::Kind::GraphQL, 200},
        {{{"fail", "http"}}, GraphQLFailure::Kind::Server, 500},
        {{{"fail", "timeout"}}, GraphQLFailure::Kind::Timeout, 0},
    };
    for (const auto& c : cases) {
        peer.setScenario(c.scenario);
        // This client runs on the system clock, so the time-out case really waits; 400 ms keeps
        // that short.
        auto cl = client(nullptr, std::chrono::milliseconds(400));
        const auto result = run(*cl, "{ me { uPN } }");
        ASSERT_TRUE(result.hasException()) << c.scenario.dump();
        EXPECT_EQ(result.exception->kind, c.kind) << c.scenario.dump();
        EXPECT_EQ(result.exception->statusCode, c.status) << c.scenario.dump();
        EXPECT_TRUE(result.data.is_null());
    }
    // The last case left the time-out scenario set, which would also hit the next request.
    peer.reset();
    // A document the schema does not know is refused by the peer as a GraphQL error.
    auto cl = client();
    // The client checks grammar only, not the schema, so the misspelt field still goes out.
    const auto typo = run(*cl, "{ mee { uPN } }");
    ASSERT_TRUE(typo.hasException());
    EXPECT_NE(typo.exception->firstMessage().indexOf(QLatin1String("mee")), -1);
    // Nothing listening: a network failure, not an exception.
    GraphQLClient::Options options;
    options.httpUrl = QUrl(QStringLiteral("https://127.0.0.1:1/graphql"));
    // The clock is still null at this point; the next line sets it for the client that is used
    // below.
    EXPECT_THROW(GraphQLClient{options}, std::invalid_argument) << "no clock";
    options.clock = &systemClock;
    // Also used for the syntax error at the end: had that document been sent, the failure would be
    // Network, not Response.
    auto closed = std::make_shared<GraphQLClient>(options);
    const auto refused = run(*closed, "{ me { uPN } }");
    ASSERT_TRUE(refused.hasException());
    EXPECT_EQ(refused.exception->kind, GraphQLFailure::Kind::Network);
    // A syntax error never reaches the network.
    EXPECT_EQ(run(*closed, "{ me { ").exception->kind, GraphQLFailure::Kind::Response);
}

TEST_F(GraphQLClientTest, SendsFilesAsAGraphQLMultipartRequest) {
    auto c = client();
    // `variables` holds only the note; the upload names its own place as "variables.file". The
    // quotes in the file name and the line break in the content put the multipart encoding to the
    // test.
    GraphQLRequest request{
        QStringLiteral("mutation U($file: Upload!, $note: String) { "
                       "upload(file: $file, note: $note) { fileName size content note } }"),
        {{"note", "n1"}},
        {{"variables.file",
          QStringLiteral("a \"b\".txt"),
          QStringLiteral("text/plain"),
          QByteArray("hello\nworld"),
          {}}}};
    const auto result = runTask(c->request(std::move(request)));
    ASSERT_FALSE(result.hasException()) << result.exception->toString().toStdString();
    EXPECT_EQ(result.data["upload"]["content"], "hello\nworld");
    EXPECT_EQ(result.data["upload"]["note"], "n1");
    // Five letters, one line break and five letters make 11 bytes.
    EXPECT_EQ(result.data["upload"]["size"], 11);
    const json seen = peer.requests();
    // rfind with position 0 tests for a prefix; the full value also carries the boundary, which is
    // not fixed.
    EXPECT_EQ(seen[0]["headers"]["content-type"].get<std::string>().rfind("multipart/form-data", 0),
              0u);
}

TEST_F(GraphQLClientTest, TokenLinkReplaysOnlyOnceAndOnlyAfterARefusal) {
    // `authorizations` lists the expected header of each request in sending order, so its length
    // must equal `requests`.
    struct Case {
        const char* name;
        json scenario;
        bool expired;
        bool renews;
        size_t requests;
        int refreshes;
        bool ok;
        std::vector<std::string> authorizations;
    };
    // In "401 twice", the post with "Bearer old" is refused, one refresh yields "Bearer new", and
    // the second refusal is returned: two requests, one refresh, not ok. In "expired before
    // sending", the refresh comes first, so the old token never goes out. In "no new token", the
    // failed refresh is counted but no second post follows. The upper-case "NOT AUTHORIZED" covers
    // the match in any letter case.
    const Case cases[] = {
        {"success", json::object(), false, true, 1, 0, true, {"Bearer old"}},
        {"expired before sending", json::object(), true, true, 1, 1, true, {"Bearer new"}},
        {"401 once",
         {{"fail", "unauthorized"}, {"failTimes", 1}},
         false,
         true,
         2,
         1,
         true,
         {"Bearer old", "Bearer new"}},
        {"401 twice",
         {{"fail", "unauthorized"}, {"failTimes", 2}},
         false,
         true,
         2,
         1,
         false,
         {"Bearer old", "Bearer new"}},
        {"not authorized error",
         {{"fail", "graphql"}, {"failTimes", 1}, {"message", "User NOT AUTHORIZED"}},
         false,
         true,
         2,
         1,
         true,
         {"Bearer old", "Bearer new"}},
        {"other error",
         {{"fail", "graphql"}, {"message", "boom"}},
         false,
         true,
         1,
         0,
         false,
         {"Bearer old"}},
        {"server error", {{"fail", "http"}}, false, true, 1, 0, false, {"Bearer old"}},
        {"no new token", {{"fail", "unauthorized"}}, false, false, 1, 1, false, {"Bearer old"}},
    };
    for (const auto& c : cases) {
        // The request count below is per case, so requests recorded for the case before must be
        // gone.
        peer.reset();
        peer.setScenario(c.scenario);
        // A new authorizer for each case starts again with "Bearer old" and no refreshes counted.
        auto authorizer = std::make_shared<FakeAuthorizer>();
        authorizer->expired = c.expired;
        if (!c.renews) authorizer->renewedToken.clear();
        auto cl = client(authorizer);
        // A mutation, where a needless second send could write twice.
        const auto result = run(*cl,
                                "mutation { createLog(input: {logLevel: ERROR, platform: WINDOWS, "
                                "text: \"t\", eventName: \"e\"}) { id } }");
        EXPECT_EQ(!result.hasException(), c.ok) << c.name;
        EXPECT_EQ(authorizer->refreshes, c.refreshes) << c.name;
        const json seen = peer.requests();
        // Stops the test on a mismatch, because the loop below uses the index of each request to
        // read `authorizations`.
        ASSERT_EQ(seen.size(), c.requests) << c.name;
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i]["headers"]["authorization"], c.authorizations[i]) << c.name;
    }
}

TEST_F(GraphQLClientTest, SubscriptionReceivesKeepsAliveAndResubscribesAfterALoss) {
    corvanta::test::FakeClock clock;
    // The 10 seconds limit HTTP requests; the socket's 30-second and 5-second timers run on the
    // fake clock.
    auto c = client(nullptr, std::chrono::seconds(10), &clock);
    std::vector<int> values;
    const QString id = c->subscribe(
        QStringLiteral("subscription T($s: String!) { ticks(sessionSecret: $s) { value } }"),
        {{"s", "secret"}}, [&](const GraphQLResult& r) {
            // Failures are skipped because they carry no data to read a value from.
            if (!r.hasException()) values.push_back(r.data["ticks"]["value"].get<int>());
        });
    ASSERT_FALSE(id.isEmpty());
    auto& socket = c->webSocket();
    ASSERT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    // Polled because a connected socket does not mean that the peer has handled the start message
    // yet. The publish counts once it reaches one subscriber.
    ASSERT_TRUE(waitUntil([&] { return peer.publish(1) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !values.empty() && values.back() == 1; }));

    // The start message carried the document without a top-level __typename and no headers.
    json seen = peer.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back()["socket"].get<bool>());
    // A subscription may have one root field only, so a `__typename` added at the top would break
    // that rule.
    EXPECT_TRUE(seen.back()["validationErrors"].empty());
    EXPECT_EQ(seen.back()["body"]["variables"], json({{"s", "secret"}}));

    // Keep-alives arriving in time keep the socket past the 30-second time-out.
    QSignalSpy keepAlive(&socket, &WebSocketLink::keepAliveReceived);
    clock.advance(std::chrono::seconds(20));
    // Waits in real time for a keep-alive between the two steps. It restarts the 30 seconds at 20,
    // so the socket is still open at 40; without it the limit would have passed at 30.
    ASSERT_TRUE(keepAlive.wait(5000));
    clock.advance(std::chrono::seconds(20));
    EXPECT_TRUE(socket.isConnected());

    // A dropped socket reconnects after 5 seconds and starts the subscription again.
    ASSERT_EQ(peer.dropSockets(), 1);
    // The loss must be noticed before the clock moves, since the reconnect delay starts from it.
    ASSERT_TRUE(waitUntil([&] { return !socket.isConnected(); }));
    // Four seconds are one short of the delay, so the socket must still be down; the next step
    // completes the five.
    clock.advance(std::chrono::seconds(4));
    EXPECT_FALSE(socket.isConnected());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    // Nothing subscribed again here, so reaching one subscriber shows that the link itself
    // restarted the subscription with the same handler.
    ASSERT_TRUE(waitUntil([&] { return peer.publish(2) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return values.back() == 2; }));

    // No keep-alive for 30 seconds: closed and reopened the same way.
    clock.advance(std::chrono::seconds(31));
    // As above, the close has to be seen first, so that the five seconds count from it.
    ASSERT_TRUE(waitUntil([&] { return !socket.isConnected(); }));
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return peer.publish(3) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return values.back() == 3; }));

    c->unsubscribe(id);
    // Polled because the peer may still count the subscriber until the stop has reached it; zero
    // shows that it is gone.
    ASSERT_TRUE(waitUntil([&] { return peer.publish(4) == 0; }));
}
