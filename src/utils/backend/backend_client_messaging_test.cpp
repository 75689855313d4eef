// The document chat against the backend peer: history and sending with their variables, error
// answers, pushes reaching only their document's session, and stops.
#include <gtest/gtest.h>

#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::waitUntil;
using nlohmann::json;

namespace {

// Drives the chat calls of the client against a test peer and compares what was sent, what came
// back and what was pushed. The fixture sets up one connection, T1, holding library L1, and
// collects each messagePublished signal in pushed. Tests read sent variables back from the peer's
// request log and publish messages through its control paths. Pushes arrive asynchronously, so
// tests wait for the expected ones and then a little longer to catch extra ones.
class BackendMessagingTest : public test::BackendClientPeerTest {
protected:
    BackendMessagingTest() : BackendClientPeerTest(4000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.list = {test::backendConnection("T1", "", "primary@x.test", true)};
        // This entry lets calls without a tenant resolve L1 to T1. A drive missing from it, such
        // as "nowhere", makes libraryTenant throw.
        connections.drives = {{"L1", "T1"}};
        QObject::connect(&client, &BackendClient::messagePublished, &client,
                         [this](const QString& document, const BackEndMessage& m) {
                             pushed.emplace_back(document, m);
                         });
    }
    // The variables of the last request whose document names `field`.
    json lastVariables(const char* field) {
        const json all = peer.requests();
        // Walks backwards so that the newest matching request wins when a test sends the same
        // operation several times.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->value("body", json::object()).value("query", "").find(field) !=
                std::string::npos)
                return (*it)["body"].value("variables", json::object());
        // Without a match the result is a null value, which equals none of the expected objects,
        // so the comparison fails instead of passing by accident.
        return json();
    }
    int openSessions() {
        // The fallback of -1 can never equal an expected count, so an answer without the number
        // keeps the wait going until it gives up.
        return peer.call("/messages/sessions", json::object()).value("sessions", -1);
    }

    std::vector<std::pair<QString, BackEndMessage>> pushed;
};

}  // namespace

TEST_F(BackendMessagingTest, HistoryAndSendingCarryTheirVariables) {
    EXPECT_TRUE(
        runTask(client.sendMessage("doc-1", "L1", "Hello @Ben", {"ben@x.test"}, std::nullopt)));
    // The message type is the constant 0 that sendVariables sets. The braced list with one string
    // becomes a JSON array, matching the list the client sends.
    EXPECT_EQ(lastVariables("createMessage"), (json{{"messageType", 0},
                                                    {"content", "Hello @Ben"},
                                                    {"documentId", "doc-1"},
                                                    {"mentionedUPNs", {"ben@x.test"}}}));
    EXPECT_TRUE(runTask(client.sendMessage("doc-1", "L1", "no mention", {}, std::nullopt)));
    // Guards the empty case: the variable must be [] and not null, because the mutation declares
    // the list as required.
    EXPECT_EQ(lastVariables("createMessage")["mentionedUPNs"], json::array());

    // The stored record answered to a post is the one the history holds.
    const PostedMessage posted =
        runTask(client.postMessage("doc-1", "L1", "stamped", {}, std::nullopt));
    EXPECT_TRUE(posted.stored);
    // Asserted, not expected, because the lines below dereference the record.
    ASSERT_TRUE(posted.record);
    EXPECT_EQ(posted.record->content, "stamped");

    const auto history = runTask(client.getMessages("doc-1", "L1", std::nullopt));
    // Three sends succeeded so far, so index 2 is the "stamped" message and index 0 the one with
    // the mention.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2], *posted.record);
    EXPECT_EQ(history[0].content, "Hello @Ben");
    EXPECT_EQ(history[0].mentionedUserUpns, QStringList{"ben@x.test"});
    EXPECT_TRUE(history[0].sent.isValid());
    EXPECT_EQ(lastVariables("messages("),
              (json{{"documentId", "doc-1"}, {"lastId", nullptr}, {"limit", nullptr}}));
    // Nothing was sent to doc-2, so an empty list shows that history is kept per document.
    EXPECT_TRUE(runTask(client.getMessages("doc-2", "L1", std::nullopt)).empty());

    // Error answers: no history, a send that says it failed.
    peer.setScenario({{"data", {{"messagingError", "Chat is down"}}}});
    // A reported error gives an empty history and no exception, unlike the unknown drive further
    // down.
    EXPECT_TRUE(runTask(client.getMessages("doc-1", "L1", std::nullopt)).empty());
    EXPECT_FALSE(runTask(client.sendMessage("doc-1", "L1", "lost?", {}, std::nullopt)));
    const PostedMessage refused =
        runTask(client.postMessage("doc-1", "L1", "lost?", {}, std::nullopt));
    EXPECT_FALSE(refused.stored);
    EXPECT_FALSE(refused.record);
    // This one throws while the drive is resolved, before any request, so the error scenario set
    // above plays no part in it.
    EXPECT_THROW(runTask(client.getMessages("doc-1", "nowhere", std::nullopt)), BackendError);

    // The record's reading rules.
    EXPECT_THROW(BackEndMessage::fromBackEnd(
                     json{{"sent", "2024-01-01T00:00:00Z"}, {"mentionedUsers", json::array()}}),
                 BackendError)
        << "no sender";
    const BackEndMessage bare =
        BackEndMessage::fromBackEnd(json{{"sent", "2024-01-01T00:00:00Z"},
                                         {"sender", json::object()},
                                         {"mentionedUsers", json::array()}});
    // An absent uPN or content reads as the text "null", whereas an absent user name stays an
    // empty optional.
    EXPECT_EQ(bare.upnSender, "null");
    EXPECT_EQ(bare.content, "null");
    EXPECT_FALSE(bare.usernameSender);
}

TEST_F(BackendMessagingTest, PushesReachOnlyTheirDocumentAndStopsEndTheSession) {
    runTask(client.startMessagingSession("L1", "doc-a", std::nullopt));
    runTask(client.startMessagingSession("L1", "doc-b", std::nullopt));
    // The start does not await its subscription, so the test waits until the peer counts both; a
    // message published earlier could be missed.
    ASSERT_TRUE(waitUntil([&] { return openSessions() == 2; }));
    // A second start for the same document keeps one session.
    runTask(client.startMessagingSession("L1", "doc-a", std::nullopt));
    EXPECT_TRUE(client.hasMessagingSession("doc-a"));

    peer.call("/messages/publish", {{"documentId", "doc-a"},
                                    {"content", "for a"},
                                    {"sender", {{"uPN", "ben@x.test"}, {"userName", "Ben"}}},
                                    {"mentionedUPNs", {"primary@x.test"}}});
    peer.call("/messages/publish",
              {{"documentId", "doc-b"}, {"content", "for b"}, {"sender", {{"uPN", "ben@x.test"}}}});
    ASSERT_TRUE(waitUntil([&] { return pushed.size() >= 2; }));
    // The condition is never true, so this waits out its full time. A duplicate or misdirected
    // push would land in that span and show up in the lists below.
    waitUntil([] { return false; }, 300);
    std::map<QString, QStringList> byDocument;
    // Collecting the contents per document makes a second delivery appear as an extra list entry,
    // which the comparison then catches.
    for (const auto& [document, m] : pushed) byDocument[document] << m.content;
    EXPECT_EQ(byDocument["doc-a"], QStringList{"for a"}) << "once, and only its own";
    EXPECT_EQ(byDocument["doc-b"], QStringList{"for b"});
    for (const auto& [document, m] : pushed)
        if (document == "doc-b") {
            EXPECT_FALSE(m.usernameSender) << "no user name: none";
        }

    EXPECT_TRUE(runTask(client.stopMessagingSession("doc-a", "L1", std::nullopt)));
    EXPECT_FALSE(client.hasMessagingSession("doc-a"));
    pushed.clear();
    // The push for doc-a goes first and the one for doc-b after it. Once "still b" has arrived and
    // the extra wait is over, a size of 1 shows that doc-a stayed silent.
    peer.call("/messages/publish", {{"documentId", "doc-a"}, {"content", "after stop"}});
    peer.call("/messages/publish", {{"documentId", "doc-b"}, {"content", "still b"}});
    ASSERT_TRUE(waitUntil([&] { return !pushed.empty(); }));
    waitUntil([] { return false; }, 300);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].second.content, "still b");

    // A stop without a start still tells the backend; a stop overtaking a start opens nothing.
    EXPECT_TRUE(runTask(client.stopMessagingSession("doc-never", "L1", std::nullopt)));
    // Both tasks are created before either is awaited. QCoro tasks run at once up to their first
    // suspension, so the start takes turn 1 and the stop raises it to 2 before the start sees its
    // answer.
    auto starting = client.startMessagingSession("L1", "doc-c", std::nullopt);
    auto stopping = client.stopMessagingSession("doc-c", "L1", std::nullopt);
    runTask(std::move(starting));
    runTask(std::move(stopping));
    EXPECT_FALSE(client.hasMessagingSession("doc-c"));
}

// A document whose drive is no connected library reaches its connection through that
// connection's global library; without one (or for another connection) the chat refuses.
TEST_F(BackendMessagingTest, ADriveWithoutLibraryUsesItsConnectionsGlobalLibrary) {
    connections.list.push_back(test::backendConnection("T2", "", "other@x.test", false));
    // D-shared appears in no library list. Only T2 has a global library, G2, so a call for
    // D-shared works when it names T2.
    connections.libraries = {{"L1", "T1", false}, {"G2", "T2", true}};
    EXPECT_TRUE(runTask(client.sendMessage("doc-9", "D-shared", "via the global library", {},
                                           QStringLiteral("T2"))));
    EXPECT_EQ(runTask(client.getMessages("doc-9", "D-shared", QStringLiteral("T2"))).size(), 1u);
    EXPECT_THROW(runTask(client.getMessages("doc-9", "D-shared", QStringLiteral("T1"))),
                 BackendError)
        << "T1 has no global library";
    // Without a named tenant there is no connection whose global library could stand in, so the
    // call throws although T2 has one.
    EXPECT_THROW(runTask(client.getMessages("doc-9", "D-shared", std::nullopt)), BackendError);
}
