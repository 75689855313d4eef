/*
 * Runs the chat client over HTTP against a scripted peer and checks two things: the events it
 * publishes and the requests the peer logged. The fixture wires client, peer, token and clock
 * together. A case sets the peer's switches, opens a session, sends a prompt and pumps the event
 * loop until the last collected event is an end or an error. Switches have to be set before the
 * request they should affect. One peer object serves all the cases, so the fixture resets it
 * before each of them.
 */
#include "features/smart_chat/api/smart_chat_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "peers/smart_chat/smart_chat_peer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/preferences_store.h"

using namespace corvanta;
using corvanta::test::runTask;
using nlohmann::json;

namespace {

// Adds the connection's token, as the connection's client does.
class ChatBearer : public HttpInterceptor {
public:
    // Sets the header before passing the request on, because the request is moved into the next
    // step and can't be changed after that. The token matches the one the fixture tells the peer
    // to accept.
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        request.setHeader("Authorization", "Bearer chat-token");
        HttpResponse answer = co_await next(std::move(request));
        co_return answer;
    }
};

class ChatClientOnPeer : public testing::Test {
protected:
    // The clock is chosen first, since the throttle and the client both take a reference to it.
    // The choice is made here and not in a constructor, where the virtual call would not yet reach
    // the derived fixture's override.
    void SetUp() override {
        if (handClock()) clockChoice = &fakeClock;
        peer.reset();
        peer.acceptToken(QStringLiteral("chat-token"));
        peer.trust();
        http.addInterceptor(std::make_shared<ThrottleInterceptor>(*clockChoice));
        http.addInterceptor(std::make_shared<ChatBearer>());
        SmartChatClientServices services;
        // Hands out the same client for any tenant id, so only the connection lookup below tells
        // known tenants from unknown ones.
        services.connectionClient = [this](const QString&) { return &http; };
        services.connection =
            [this](const QString& tenantId) -> std::optional<SmartChatConnection> {
            // Only "t1" has a connection. The host is read from the fixture at each call, so a
            // case can set or reset it between two sessions.
            if (tenantId != QLatin1String("t1")) return std::nullopt;
            return SmartChatConnection{QStringLiteral("sharepoint"), host};
        };
        // Puts a fixed prefix before the prompt, so an answer shows that it came this way: "hello"
        // gives "predicted: hello".
        services.predictAiData = [](QString prompt) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("predicted: ") + prompt;
        };
        // The store of threads keeps its file beside the preferences, so the temporary directory
        // holds both and no case sees another's threads.
        preferences = std::make_unique<PreferencesStore>(dir.filePath("prefs.ini"));
        client = std::make_unique<SmartChatClient>(peer.baseUrl(), *clockChoice, *preferences,
                                                   std::move(services));
        // The event is copied, because the reference is only good during the signal.
        QObject::connect(client.get(), &SmartChatClientBase::chatEvent, client.get(),
                         [this](const SmartChatEvent& e) { events.push_back(e); });
    }
    // Looks at the last event only, and checks for an empty list first because back() on one is
    // undefined. An end left over from an earlier prompt also counts, so clear the events before
    // waiting for a second answer.
    bool finished() const {
        return !events.empty() && (events.back().type == SmartChatEventType::end ||
                                   events.back().type == SmartChatEventType::error);
    }
    // Copies the logged requests for one path and keeps the log's order, so back() on the result
    // is the latest one. Entries without a url count as having an empty one and are skipped.
    std::vector<json> logOf(const std::string& url) {
        std::vector<json> out;
        for (const json& e : peer.log())
            if (e.value("url", "") == url) out.push_back(e);
        return out;
    }
    test::SmartChatPeer& peer = test::SmartChatPeer::shared();
    QTemporaryDir dir;
    // The watchdog's case moves the time by hand; the others wait in real time.
    virtual bool handClock() const { return false; }
    test::FakeClock fakeClock;
    SystemClock systemClock;
    Clock* clockChoice = &systemClock;
    HttpClient http{std::chrono::seconds(10)};
    std::optional<QString> host;
    std::unique_ptr<PreferencesStore> preferences;
    // Declared after the clocks, the HTTP client and the preferences it refers to: members are
    // destroyed in reverse order, so the client goes before them.
    std::unique_ptr<SmartChatClient> client;
    std::vector<SmartChatEvent> events;
};

// One row of the table below: how the peer should behave, and what the client must publish for it.
struct SwitchCase {
    const char* name;
    json switches;
    // The kinds of the events, in order.
    std::vector<SmartChatEventType> kinds;
    // The text gathered by the last event, which is checked for rows ending in an error too.
    QString answer;
    size_t sources;
};

using T = SmartChatEventType;
// What the peer answers to the prompt "hi". It repeats the prompt, so cases comparing with this
// text have to send exactly that.
const QString kPeerAnswer =
    QStringLiteral("You asked: hi\nSee [Invoice 1](https://x.test/?chunkId=c1).");

// Sends the same prompt under different peer behaviours, with one client throughout. The list of
// kinds is compared whole, so a missing or additional event fails the row even when the final
// answer is right.
TEST_F(ChatClientOnPeer, SwitchesGiveTheirEvents) {
    const SwitchCase cases[] = {
        {"plain",
         json::object(),
         {T::start, T::token, T::token, T::token, T::token, T::end},
         kPeerAnswer,
         2},
        {"one byte pieces, CR LF, noise",
         {{"chunkBytes", 1}, {"crlf", true}, {"noise", true}},
         {T::start, T::start, T::token, T::token, T::token, T::token, T::end},
         kPeerAnswer,
         2},
        {"token first",
         {{"tokenFirst", true}},
         {T::start, T::token, T::token, T::token, T::token, T::end},
         kPeerAnswer,
         0},
        {"end alone", {{"endAlone", true}}, {T::end}, QString(), 0},
        {"error event",
         {{"errorEvent", true}},
         {T::start, T::token, T::token, T::token, T::token, T::error},
         kPeerAnswer,
         2},
        {"busy once",
         {{"busy", {{"count", 1}, {"retryAfter", "1"}}}},
         {T::start, T::token, T::token, T::token, T::token, T::end},
         kPeerAnswer,
         2},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the session is created, because creating it also opens the event stream the
        // switches act on.
        peer.setSwitches(c.switches);
        events.clear();
        runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
        runTask(client->streamMessage(QStringLiteral("hi"),
                                      {MessageModel::user(QStringLiteral("before"))},
                                      QStringLiteral("t1")));
        // Leaves the test on a timeout, so the checks below don't call back() on an empty list.
        ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 10000));
        std::vector<T> kinds;
        for (const auto& e : events) kinds.push_back(e.type);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(events.back().response.answer, c.answer);
        EXPECT_EQ(events.back().response.sources.size(), c.sources);
    }
    // A second answer in the same session starts afresh.
    peer.setSwitches({{"tokenFirst", true}});
    // Without this the end event of the last row would satisfy finished() at once. No new session
    // is opened, so text kept from the previous answer would show up as a longer answer here.
    events.clear();
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 10000));
    EXPECT_EQ(events.back().response.answer, kPeerAnswer);
}

// Checks what goes over the wire. The create request carries the token and the connection's
// headers; the stream request carries no token and names its session in the body.
TEST_F(ChatClientOnPeer, RequestsCarryTheirHeadersAndHistory) {
    host = QStringLiteral("tenant.example.test");
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(
        QStringLiteral("hi"),
        {MessageModel::user(QStringLiteral("q")), MessageModel::bot(QStringLiteral("a"))},
        QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 10000));
    const auto create = logOf("/create_session");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0]["headers"]["authorization"], "Bearer chat-token");
    EXPECT_EQ(create[0]["headers"]["corvantaconnection"], "sharepoint");
    EXPECT_EQ(create[0]["headers"]["corvantahost"], "tenant.example.test");
    // Compares the whole body, so an additional field fails as well.
    EXPECT_EQ(create[0]["body"], json({{"driveId", "drive-1"}}));
    const auto stream = logOf("/stream");
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_FALSE(stream[0]["headers"].contains("authorization"));
    EXPECT_EQ(stream[0]["headers"]["accept"], "text/event-stream");
    EXPECT_EQ(stream[0]["headers"]["cache-control"], "no-cache");
    EXPECT_EQ(stream[0]["headers"]["keep-alive"], "timeout=5, max=1000");
    EXPECT_EQ(stream[0]["body"], json({{"sessionId", "s1"}}));
    const auto prompt = logOf("/prompt");
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0]["body"]["prompt"], "hi");
    // The history is compared as parsed JSON, so the order of keys doesn't matter. A bot message
    // carries its files even when there are none; a user message has no such field.
    EXPECT_EQ(prompt[0]["body"]["history"], json::parse(R"([{"message":"q","runtimeType":"user"},
                              {"message":"a","files":[],"runtimeType":"bot"}])"));

    // Without a host no "CORVANTAHOST" goes out.
    host.reset();
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-2")));
    EXPECT_FALSE(logOf("/create_session").back()["headers"].contains("corvantahost"));
}

// After a single 400 the client opens another session and sends the prompt again by itself: two
// sessions and two prompts are logged although the test asked for one of each. Changing the
// switches keeps the log, so the first session is counted.
TEST_F(ChatClientOnPeer, RefusedPromptsAreResentOnceThenFail) {
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    peer.setSwitches({{"promptStatus", {{"status", 400}, {"count", 1}}}});
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 10000));
    EXPECT_EQ(events.back().type, T::end);
    EXPECT_EQ(logOf("/create_session").size(), 2u);
    EXPECT_EQ(logOf("/prompt").size(), 2u);

    // These refusals outlast the resend, so the failure must reach the caller as an exception. Two
    // sessions exist by now, and the bound after the loop leaves room for one more across all
    // three refusals.
    for (const json& refusal :
         {json{{"promptStatus", {{"status", 400}}}}, json{{"promptStatus", {{"status", 503}}}},
          json{{"busy", {{"count", 10}, {"retryAfter", "0"}}}}}) {
        SCOPED_TRACE(refusal.dump());
        peer.setSwitches(refusal);
        EXPECT_THROW(runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1"))),
                     std::runtime_error);
    }
    // At most one resend per prompt.
    EXPECT_LE(logOf("/create_session").size(), 3u);
}

TEST_F(ChatClientOnPeer, ABrokenStreamErrsAndReconnectsOnce) {
    peer.setSwitches({{"breakAfter", 120}});
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 10000));
    EXPECT_EQ(events.back().type, T::error);
    // Restores normal behaviour before the delayed reconnect, so the new stream isn't cut in its
    // turn.
    peer.setSwitches(json::object());
    // A new session two seconds later.
    ASSERT_TRUE(test::waitUntil([this] { return logOf("/create_session").size() == 2; }, 8000));
    // The test doesn't pass the drive again; the client has to carry it over from the broken
    // session.
    EXPECT_EQ(logOf("/create_session").back()["body"]["driveId"], "drive-1");
}

// An event of 5 MiB (5,242,880 bytes) must end the answer with an error event, while a null
// session id must make createSession itself throw.
TEST_F(ChatClientOnPeer, OversizedEventAndMissingSessionIdAreErrors) {
    peer.setSwitches({{"hugeLine", 5 * 1024 * 1024}});
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 20000));
    EXPECT_EQ(events.back().type, T::error);

    peer.setSwitches({{"sessionId", nullptr}});
    EXPECT_THROW(runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("d"))),
                 std::runtime_error);
    EXPECT_THROW(runTask(client->createSession(QStringLiteral("unknown"), QStringLiteral("d"))),
                 std::runtime_error);
}

// The session id alone selects this path: when the peer returns the client's kTestSession value,
// the answer comes from predictAiData and no prompt request is made.
TEST_F(ChatClientOnPeer, TheTestSessionAsksTheBackend) {
    peer.setSwitches({{"sessionId", "Test-Session"}});
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(QStringLiteral("hello"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 5000));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back().response.answer, QStringLiteral("predicted: hello"));
    EXPECT_TRUE(logOf("/prompt").empty());
}

TEST_F(ChatClientOnPeer, AReplacedStreamDeliversNothingMore) {
    peer.setSwitches({{"pauseMs", 150}});
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    // Two events mean the answer is under way; the pause between pieces keeps it from finishing
    // before the session is replaced.
    ASSERT_TRUE(test::waitUntil([this] { return events.size() >= 2; }, 10000));
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-2")));
    // Counted only once the new session exists, as events up to that moment are allowed. The new
    // session gets no prompt, so a later event would belong to the old stream.
    const size_t seen = events.size();
    // The condition is never true, so this pumps the event loop for the full 1500 ms, ten times
    // the peer's pause, giving leftover pieces time to arrive.
    test::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(events.size(), seen);
}

// The same fixture on the fake clock, so two minutes of silence pass without waiting for them.
class ChatClientSilence : public ChatClientOnPeer {
protected:
    bool handClock() const override { return true; }
};

// An answer that stops mid-way for 120 seconds ends with an error and a new session.
TEST_F(ChatClientSilence, SilenceMidAnswerIsAnError) {
    peer.setSwitches({{"stall", true}});
    runTask(client->createSession(QStringLiteral("t1"), QStringLiteral("drive-1")));
    runTask(client->streamMessage(QStringLiteral("hi"), {}, QStringLiteral("t1")));
    ASSERT_TRUE(test::waitUntil([this] { return events.size() == 2; }, 10000));
    // One second short of the 120-second limit, so nothing may happen yet. The short real wait
    // after it lets the event loop deliver an error that came too early.
    fakeClock.advance(std::chrono::seconds(119));
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(events.size(), 2u);
    // Brings the silence to 121 seconds, past the limit. The error event must still carry the part
    // of the answer received so far.
    fakeClock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(test::waitUntil([this] { return finished(); }, 5000));
    EXPECT_EQ(events.back().type, T::error);
    EXPECT_EQ(events.back().response.answer, QStringLiteral("You asked: "));
    // The reconnect delay runs on the fake clock too, so it needs its own step: 3 seconds covers
    // the two-second delay.
    fakeClock.advance(std::chrono::seconds(3));
    EXPECT_TRUE(test::waitUntil([this] { return logOf("/create_session").size() == 2; }, 5000));
}

}  // namespace
