/*
 * Runs the notification code through a real client against a scripted backend peer, which answers
 * by authorization header and records the requests it gets. The token stub puts the tenant id into
 * that header, so a scenario can give each connection its own notifications, counts or errors. The
 * tests then check both the returned values and the recorded requests: paging and marking as read,
 * document notices and failures, and the merging of several connections. The peer is shared by the
 * suite and reset before each test, while the connections and the client are new each time.
 */
#include "features/notifications/cubit/backend_notifications.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "peers/backend/backend_peer.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/backend_connections.h"
#include "utils/backend/backend_token_provider.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// One local connection and two cloud ones. The list is public and copied out on every call, so a
// connection added in the middle of a test counts from the next call on.
class NoticeConnections : public BackendConnections {
public:
    std::vector<BackendConnection> connections() const override { return list; }
    bool sharingMode() const override { return false; }
    std::optional<QString> tenantForDrive(const QString&) const override { return std::nullopt; }
    std::vector<BackendConnection> list{{"pc", "local", "me", {}, false, false},
                                        {"T1", "SP", "me@x.test", {}, false, true},
                                        {"T2", "SP", "me@y.test", {}, false, false}};
};

// The header names the tenant exactly as spelled, so T2 and t2 would be two different keys in a
// scenario. Tokens never expire here, which keeps refreshing out of these tests.
class NoticeTokens : public BackendTokenProvider {
public:
    QCoro::Task<QString> authorization(const QString& tenantId) override {
        co_return "Bearer tok-" + tenantId;
    }
    bool tokenExpired(const QString&) override { return false; }
    QCoro::Task<bool> refreshToken(const QString&) override { co_return false; }
};

// Builds one notification as the server would send it. Odd ids become COMMENT and even ones
// MENTIONED_MESSAGE, the sender's userName is null to exercise the optional fields, and
// withDocument = false leaves out the document that page() needs to keep an entry.
json notification(int id, const char* tenant, bool withDocument = true,
                  const char* created = "2026-01-02T10:00:00.000Z") {
    json n = {{"userNotificationType", id % 2 ? "COMMENT" : "MENTIONED_MESSAGE"},
              {"read", false},
              {"createdTime", created},
              {"id", id},
              {"message",
               {{"content", "<b>hi</b> @me"},
                {"sender", {{"uPN", "bob@x.test"}, {"userName", nullptr}, {"externalId", "b1"}}}}}};
    if (withDocument)
        n["message"]["document"] = {
            {"documentName", "Doc " + std::to_string(id)},
            {"documentGuid", "g" + std::to_string(id)},
            {"documentLibraryGuid", "lib1"},
            {"documentLibrary", {{"siteName", "Sales"}, {"tenantId", tenant}}}};
    return n;
}

std::vector<qint64> idsOf(const std::vector<BackEndUserNotification>& list) {
    std::vector<qint64> out;
    for (const auto& n : list) out.push_back(n.id);
    return out;
}

// The members are built in the order they are declared, and the client holds on to the
// connections, tokens and clock, so these must stay above it, and the client above notices. The
// two callbacks given to notices mean that the news were never looked at and that no connection is
// skipped as signed out.
class BackendNotificationsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<BackendPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }
    void SetUp() override {
        peer.reset();
        // Points the client at the peer's address. It is set again for each test, after the peer's
        // reset.
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
    }
    // Searches the whole request as text, so a shared beginning matches several mutations:
    // "notifyExternalDocument" finds renames and deletions, while "notifyExternalDocumentRenamed"
    // finds renames only.
    std::vector<json> requestsNamed(const char* field) {
        std::vector<json> out;
        for (const json& r : peer.requests())
            if (r.dump().find(field) != std::string::npos) out.push_back(r);
        return out;
    }
    static std::unique_ptr<BackendPeer> peer_;
    BackendPeer& peer = *peer_;
    NoticeConnections connections;
    NoticeTokens tokens;
    SystemClock clock;
    BackendClient client{connections, tokens, clock};
    BackendNotifications notices{{&client, &connections, [] { return std::nullopt; }, {}}};
};
std::unique_ptr<BackendPeer> BackendNotificationsTest::peer_;

}  // namespace

TEST_F(BackendNotificationsTest, PagesPerConnectionAndMarksRead) {
    // T1: five pages of two, one of them of another connection and one without a document.
    json t1 = json::array({notification(1, "t1"), notification(2, "T2"), notification(3, "T1"),
                           notification(4, "T1", false), notification(5, "T1")});
    json t2 = json::array({notification(21, "T2")});
    peer.setScenario({{"notificationPage", 2},
                      {"notifications", {{"Bearer tok-T1", t1}, {"Bearer tok-T2", t2}}},
                      {"newsCounters", {{"Bearer tok-T1", 4}, {"Bearer tok-T2", 3}}}});
    // T1's first page holds 1 and 2, and 2 is dropped because its library belongs to T2. T2's page
    // holds 21. Both kept entries have the same time, so the stable sort leaves T1's first.
    auto first = runTask(notices.getAllUserNotifications(true));
    EXPECT_EQ(idsOf(first), (std::vector<qint64>{1, 21})) << "tenant ids match ignoring case";
    EXPECT_EQ(first[0].content, "<b>hi</b> @me");
    EXPECT_EQ(first[0].usernameSender, "");
    EXPECT_EQ(notices.skipOf("T1"), 1) << "only kept notifications move the counter";
    // T1 is now asked with skip 1 and gets 2 and 3, of which 3 is kept. T2 is asked with skip 1,
    // past its single entry, and the empty page takes it out of the rotation.
    auto second = runTask(notices.getAllUserNotifications(false));
    EXPECT_EQ(idsOf(second), (std::vector<qint64>{3})) << "T2 left the rotation";
    EXPECT_EQ(notices.skipOf("T1"), 2);
    // The counter moves by the kept notifications only, so the next page starts at the third
    // entry again.
    auto third = runTask(notices.getAllUserNotifications(false));
    EXPECT_EQ(idsOf(third), (std::vector<qint64>{3}));
    EXPECT_EQ(idsOf(runTask(notices.getAllUserNotifications(true))), (std::vector<qint64>{1, 21}));

    // 4 from T1 and 3 from T2. The local connection is not asked.
    EXPECT_EQ(runTask(notices.getAllNewsCounter()), 7);

    runTask(notices.setUserNotificationsRead({first[0], first[1]}));
    const auto marks = requestsNamed("setUserNotificationsToRead");
    ASSERT_EQ(marks.size(), 2u) << "one request per connection";
    // Starts again from the first page, so the entries just marked come back from the peer with
    // their new state.
    auto reread = runTask(notices.getAllUserNotifications(true));
    for (const auto& n : reread) EXPECT_TRUE(n.read);

    // A notification that has lost its document names no tenant to send the mark to, so the call
    // throws while grouping, before any request.
    BackEndUserNotification orphan = first[0];
    orphan.document.reset();
    EXPECT_THROW(runTask(notices.setUserNotificationsRead({orphan})), std::exception);
    runTask(notices.setAllUserNotificationsRead());
    EXPECT_EQ(requestsNamed("setAllUserNotificationsToRead").size(), 2u);
}

// Prints of the debug console while it lives.
class DebugPrints {
public:
    // The handler in place before is kept and put back by the destructor, so prints are caught
    // only within the object's scope.
    DebugPrints() { previous_ = qInstallMessageHandler(&DebugPrints::take); }
    ~DebugPrints() { qInstallMessageHandler(previous_); }
    // The message handler is a plain function without an object, so the lines sit in a static
    // list. They outlive the instance, which is why a test clears them first.
    static QStringList& lines() {
        static QStringList printed;
        return printed;
    }

private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines() << message;
    }
    QtMessageHandler previous_;
};

TEST_F(BackendNotificationsTest, NoticesAndFailures) {
    {
        // A rename or deletion on the local disk tells the backend nothing (it keeps no record
        // of local files) and prints no refusal: only the cloud connections' notices are sent.
        DebugPrints prints;
        DebugPrints::lines().clear();
        notices.documentRenamed("l1", "Local.txt", "pc");
        notices.documentDeleted("l2", "pc");
        notices.documentRenamed("g1", "New <name>", "T1");
        notices.documentDeleted("g2", "T2");
        // The notices return before their requests are sent, so the test has to wait for them. The
        // further 200 ms give a wrongly sent notice for a local file time to arrive and raise the
        // count above 2.
        ASSERT_TRUE(waitUntil([&] { return requestsNamed("notifyExternalDocument").size() == 2; }));
        QTest::qWait(200);
        EXPECT_EQ(requestsNamed("notifyExternalDocument").size(), 2u);
        EXPECT_EQ(DebugPrints::lines().filter("Local connections").size(), 0)
            << DebugPrints::lines().join('\n').toStdString();
    }
    // The brackets must reach the peer unchanged, as the name is sent as a variable.
    const json renamed = requestsNamed("notifyExternalDocumentRenamed").at(0);
    EXPECT_NE(renamed.dump().find("New <name>"), std::string::npos);

    // From here on the peer answers with GraphQL errors, and the same failure shows in three ways:
    // reading gives an empty list and leaves the counter at 0, marking all as read throws, and
    // counting gives 0 with a warning in the log.
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_TRUE(runTask(notices.getAllUserNotifications(true)).empty())
        << "an error answer adds none";
    EXPECT_EQ(notices.skipOf("T1"), 0);
    EXPECT_THROW(runTask(notices.setAllUserNotificationsRead()), std::exception);
    // A failed count counts as none; the log names the connection, for the user to know which
    // one to look at.
    QTemporaryDir dir;
    // The log goes to a file so that its text can be checked, and is directed away again before
    // dir removes the folder at the end of the test.
    logger().setOutputPath(dir.filePath("log.txt"));
    EXPECT_EQ(runTask(notices.getAllNewsCounter()), 0) << "failed counts count as none";
    logger().setOutputPath(QString());
    EXPECT_TRUE(readFile(dir.filePath("log.txt"))
                    .contains("The news counter of the connection me@x.test, SP could not be "
                              "loaded"));
    notices.documentDeleted("g3", "unknown-connection");  // logged, never thrown
}

// The pages of several connections merge newest first; a connection whose count fails counts as
// none while the others still add up.
TEST_F(BackendNotificationsTest, MergesNewestFirstAndCountsAFailedConnectionAsNone) {
    // The times interleave the two connections: 3 is of 5 January, 21 of the 3rd, 1 of the 2nd and
    // 22 of the 1st. Simply joining the pages would give 1, 3, 21, 22 instead.
    json t1 = json::array({notification(1, "T1", true, "2026-01-02T08:00:00.000Z"),
                           notification(3, "T1", true, "2026-01-05T08:00:00.000Z")});
    json t2 = json::array({notification(21, "T2", true, "2026-01-03T08:00:00.000Z"),
                           notification(22, "T2", true, "2026-01-01T08:00:00.000Z")});
    peer.setScenario({{"notifications", {{"Bearer tok-T1", t1}, {"Bearer tok-T2", t2}}},
                      {"newsCounters", {{"Bearer tok-T1", "error"}, {"Bearer tok-T2", 3}}}});
    EXPECT_EQ(idsOf(runTask(notices.getAllUserNotifications(true))),
              (std::vector<qint64>{3, 21, 1, 22}));
    // T1's count answers with an error and adds nothing, which leaves T2's 3.
    EXPECT_EQ(runTask(notices.getAllNewsCounter()), 3);

    // A second connection of the same tenant (its OneDrive beside its SharePoint) shares the
    // tenant's notifications: listed and counted once.
    connections.list.push_back({"t2", "SP", "me@y.test", {}, false, false});
    peer.setScenario(
        {{"notifications", {{"Bearer tok-T1", t1}, {"Bearer tok-T2", t2}, {"Bearer tok-t2", t2}}},
         {"newsCounters", {{"Bearer tok-T1", 1}, {"Bearer tok-T2", 3}, {"Bearer tok-t2", 3}}}});
    EXPECT_EQ(idsOf(runTask(notices.getAllUserNotifications(true))),
              (std::vector<qint64>{3, 21, 1, 22}));
    EXPECT_EQ(runTask(notices.getAllNewsCounter()), 4);
}
