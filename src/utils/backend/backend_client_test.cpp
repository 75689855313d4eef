/*
 * Runs the backend client against a local peer that records each request and can be told to fail,
 * then compares the recorded variables and headers and the values handed back. The fixture's
 * connection list and token source are shared with the client under test, so a test can change a
 * login, a token or the list while the client lives. Failures come first, as a table of operations
 * against kinds of failure; later tests cover headers, client caching, logging, error reports and
 * tag chips. Most checks read peer.requests() by position, so the order of calls and each
 * peer.reset() matter.
 */
#include "utils/backend/backend_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_token_provider.h"
#include "utils/clock.h"
#include "utils/log_utils.h"
#include "utils/logger.h"
#include "utils/pdf_utils.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::FakeBackendConnections;
using corvanta::test::FakeBackendTokens;
using corvanta::test::runTask;

namespace {

// QCoro's waitFor does not return when a task throws before its first suspension; catching
// inside a coroutine turns the exception into none.
QCoro::Task<std::optional<bool>> caught(QCoro::Task<bool> task) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Folds the three possible ends of a boolean operation into one word, so that a table row can hold
// an exception next to a normal answer.
std::string flag(QCoro::Task<bool> task) {
    const auto result = runTask(caught(std::move(task)));
    return !result ? "throws" : (*result ? "true" : "false");
}

class BackendClientTest : public test::BackendPeerTest {
protected:
    // Both overrides are in place before a test builds its client: the host leads it to the peer,
    // and the low time limit keeps the time-out scenario from holding up the run.
    void SetUp() override {
        BackendPeerTest::SetUp();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kTimeoutSetting),
                                                QStringLiteral("400"));
        // The local entry is the one flagged true, yet calls without a connection id go out with
        // T1's token: a local connection is passed over as primary. Only T2 has a host, which
        // decides whether the host header is sent.
        connections.list = {test::backendConnection("local-device", "local", "me", true),
                            test::backendConnection("T1", "", "primary@x.test", false),
                            test::backendConnection("T2", "DRACOON", "other@x.test", false,
                                                    QStringLiteral("dr.example"))};
    }

    json headersOf(size_t index) { return peer.requests().at(index)["headers"]; }

    // These outlive the client that each test builds on its stack. The client sees later changes
    // to them, which the sign-in tests rely on.
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
};

}  // namespace

// Runs each operation under each kind of failure and compares the result as text. There is no
// common rule: some operations answer a default, some throw, so a new operation needs its own row.
TEST_F(BackendClientTest, EveryOperationFollowsItsFailureRule) {
    BackendClient client(connections, tokens, clock);
    using Op = std::function<std::string(BackendClient&)>;
    // Catches what an operation throws out of runTask itself. Rows that use flag have already
    // turned their exceptions into the same word inside the coroutine.
    auto outcome = [](const Op& op, BackendClient& c) {
        try {
            return op(c);
        } catch (const std::exception&) {
            return std::string("throws");
        }
    };
    struct Row {
        const char* name;
        Op op;
        // ok, GraphQL error, HTTP error, time-out, no primary connection
        std::array<const char*, 5> outcomes;
    };
    // For the two storage operations true means failure: an accepted call gives false, and a
    // GraphQL error, an HTTP error or a time-out gives true. Without a connection they throw,
    // while the other rows still answer something.
    const Row rows[] = {
        {"changeWorkspace",
         [](BackendClient& c) {
             return std::string(runTask(c.changeWorkspace("{}")) ? "stored" : "not stored");
         },
         {"stored", "not stored", "not stored", "not stored", "not stored"}},
        {"getWorkspace",
         [](BackendClient& c) {
             // The quotes keep an empty text apart from no value. A failed request still gives a
             // text; only a missing primary connection gives none.
             auto w = runTask(c.getWorkspace());
             return w ? "'" + w->toStdString() + "'" : std::string("none");
         },
         // The workspace stored by the row before is read back.
         {"'{}'", "''", "''", "''", "none"}},
        {"addStorageConnections",
         [](BackendClient& c) { return flag(c.addStorageConnections("L1", QString("T1"))); },
         {"false", "true", "true", "true", "throws"}},
        {"removeStorageConnections",
         [](BackendClient& c) { return flag(c.removeStorageConnections("L1")); },
         {"false", "true", "true", "true", "throws"}},
        {"log",
         [](BackendClient& c) {
             // The call has no result to compare, so the row can only show that it ends normally,
             // which it must in each column.
             runTask(
                 c.log({BackEndLogLevel::error, OS::windows, "t", std::nullopt, "PDF Extract"}));
             return std::string("done");
         },
         {"done", "done", "done", "done", "done"}},
        {"checkUserTenantAdmin",
         [](BackendClient& c) {
             return std::string(runTask(c.checkUserTenantAdmin("T2")) ? "true" : "false");
         },
         {"true", "false", "false", "false", "false"}},
        {"checkDrivesOwner",
         [](BackendClient& c) {
             // Each drive adds its id and a flag, so two owned drives read "A=1 B=1 " with a space
             // at the end. On failure the list is empty, rather than holding drives marked as not
             // owned.
             std::string out;
             for (const auto& [id, owner] : runTask(c.checkDrivesOwner({"A", "B"}, "T2")))
                 out += id.toStdString() + (owner ? "=1 " : "=0 ");
             return out;
         },
         {"A=1 B=1 ", "", "", "", ""}},
        {"getTags",
         [](BackendClient& c) {
             // The count is 0 in each column: the plain scenario has no tags for these documents,
             // and a failure also gives an empty map. What matters here is that nothing is thrown.
             return std::to_string(runTask(c.getTags({"D1", "D2"}, QString("T2"))).size());
         },
         {"0", "0", "0", "0", "0"}},
    };
    // The order must match the first four columns of outcomes, because one index serves both
    // arrays. The fifth column has no scenario; it is checked after the loop by taking the cloud
    // connections away.
    const json scenarios[] = {
        json::object(), {{"fail", "graphql"}}, {{"fail", "http"}}, {{"fail", "timeout"}}};
    for (size_t s = 0; s < 4; ++s) {
        // The reset comes before each scenario so that nothing stored in the previous round, such
        // as the workspace, carries over.
        peer.reset();
        peer.setScenario(scenarios[s]);
        for (const auto& row : rows)
            EXPECT_EQ(outcome(row.op, client), row.outcomes[s])
                << row.name << " " << scenarios[s].dump();
    }
    // Without any cloud connection nothing is sent; a given id still needs its connection.
    peer.reset();
    const auto all = connections.list;
    // Only the local connection remains. A new client is built for it, so no client cached during
    // the loop can answer instead.
    connections.list = {all[0]};
    BackendClient lonely(connections, tokens, clock);
    for (const auto& row : rows) EXPECT_EQ(outcome(row.op, lonely), row.outcomes[4]) << row.name;
    EXPECT_TRUE(peer.requests().empty());
    // The validity pass below needs the cloud connections again; without them no request would be
    // sent and its loop would check nothing.
    connections.list = all;

    // Every document the operations printed was valid against the peer's schema.
    peer.reset();
    // The outcomes are ignored here, since this pass is only there to collect one valid document
    // per operation.
    for (const auto& row : rows) outcome(row.op, client);
    for (const auto& r : peer.requests()) EXPECT_TRUE(r["validationErrors"].empty()) << r.dump();
}

// Seven calls and one rejected id leave four requests: L1 on T2, L2 on T1, the removal and the log
// entry. The calls that send nothing give the same false as an accepted one, so only the recorded
// requests tell them apart.
TEST_F(BackendClientTest, OperationsSendTheirVariablesAndReadTheAnswers) {
    BackendClient client(connections, tokens, clock);
    EXPECT_FALSE(runTask(client.addStorageConnections("L1", QString("T2"))));
    // This library id is skipped without a request, as is the local connection on the next line.
    EXPECT_FALSE(runTask(client.addStorageConnections("x_ALL_y", QString("T2"))));
    EXPECT_FALSE(runTask(client.addStorageConnections("L1", QString("local-device"))));
    // While sharing is on, the registration that succeeded above sends nothing. It has to be
    // switched off again, or the L2 call below would be skipped as well.
    connections.sharing = true;
    EXPECT_FALSE(runTask(client.addStorageConnections("L1", QString("T2"))));
    connections.sharing = false;
    // An id that matches no connection throws before anything is sent, unlike a local connection,
    // which is skipped quietly.
    EXPECT_EQ(flag(client.addStorageConnections("L1", QString("nope"))), "throws");
    EXPECT_FALSE(runTask(client.addStorageConnections("L2", QString("T1"))));
    runTask(client.removeStorageConnections("L3"));
    runTask(client.log(
        {BackEndLogLevel::error, OS::windows, "broken", QString("at x"), "PDF Extract"}));

    json seen = peer.requests();
    ASSERT_EQ(seen.size(), 4u);
    // The host is taken from the connection: T2 has one, while T1 has none and sends an explicit
    // null.
    EXPECT_EQ(seen[0]["body"]["variables"],
              json({{"docLibId", "L1"}, {"tenant", "T2"}, {"host", "dr.example"}}));
    EXPECT_EQ(seen[0]["headers"]["corvantaconnection"], "DRACOON");
    EXPECT_EQ(seen[1]["body"]["variables"],
              json({{"docLibId", "L2"}, {"tenant", "T1"}, {"host", nullptr}}));
    // Unregistration goes to the primary connection.
    EXPECT_EQ(seen[2]["headers"]["authorization"], "Bearer tok-T1");
    EXPECT_EQ(seen[3]["body"]["variables"]["logInput"], json({{"logLevel", "ERROR"},
                                                              {"platform", "WINDOWS"},
                                                              {"text", "broken"},
                                                              {"stacktrace", "at x"},
                                                              {"eventName", "PDF Extract"}}));

    // Drive A is answered twice with different values, and the workspace and the admin flag are
    // null, so this one scenario covers three odd answers.
    peer.setScenario({{"data",
                       {{"checkForOwnerRights",
                         {{{"driveId", "A"}, {"isOwner", true}},
                          {{"driveId", "B"}, {"isOwner", true}},
                          {{"driveId", "A"}, {"isOwner", false}}}},
                        {"me", {{"workspaceConfiguration", nullptr}}},
                        {"checkTenantAdmin", {{"isAdmin", nullptr}}}}}});
    const auto owners = runTask(client.checkDrivesOwner({"A", "B"}, "T2"));
    // Three records give two entries: the later answer for A replaces the earlier one but keeps
    // its place, so A comes first with false.
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0], std::make_pair(QString("A"), false));
    EXPECT_EQ(owners[1], std::make_pair(QString("B"), true));
    // A null workspace in a good answer reads as no value, unlike a failed request, which gives a
    // text.
    EXPECT_EQ(runTask(client.getWorkspace()), std::nullopt);
    // A null admin flag counts as not an admin. A local connection also ends in false, although
    // getClient throws for it.
    EXPECT_FALSE(runTask(client.checkUserTenantAdmin("T2")));
    EXPECT_FALSE(runTask(client.checkUserTenantAdmin("local-device")));
}

TEST_F(BackendClientTest, HeadersPerConnectionKindAndClientCaching) {
    BackendClient client(connections, tokens, clock);
    // A try block is used because the message is checked as well as the type. FAIL ends the test
    // if nothing is thrown.
    try {
        client.getClient(QString("local-device"));
        FAIL();
    } catch (const BackendError& e) {
        EXPECT_STREQ(e.what(), "Local connections are not supported for back end operations");
    }
    runTask(client.checkUserTenantAdmin("T2"));
    // The connection is found without regard to case, but the cache keeps the id as it was
    // written, so "T2" and "t2" give two clients with the same headers.
    runTask(client.checkUserTenantAdmin("t2"));
    runTask(client.getWorkspace());
    // The anonymous client does reach the peer, as the fourth request, but it is not counted among
    // the cached clients.
    runTask(client.anonymousClient().request({"{ me { uPN } }", json::object(), {}}));
    EXPECT_EQ(client.cachedClients(), 3);  // "T2", "t2" and the primary "T1"

    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 4u);
    for (int i : {0, 1}) {
        EXPECT_EQ(seen[i]["headers"]["corvantaconnection"], "DRACOON");
        // The mapped header carries the login of the primary connection even on a T2 request,
        // while the token is T2's own. This is why a new primary login affects the clients of
        // other connections too.
        EXPECT_EQ(seen[i]["headers"]["mapped"], "primary@x.test");
        EXPECT_EQ(seen[i]["headers"]["corvantahost"], "dr.example");
        EXPECT_EQ(seen[i]["headers"]["authorization"], "Bearer tok-T2");
    }
    EXPECT_EQ(seen[2]["headers"]["corvantaconnection"], "SP");
    // A connection without a host leaves the header out altogether instead of sending it empty.
    EXPECT_FALSE(seen[2]["headers"].contains("corvantahost"));
    const json& anonymous = seen[3]["headers"];
    EXPECT_EQ(anonymous["content-type"], "application/json");
    EXPECT_EQ(anonymous["accept"], "*/*");
    for (const char* h : {"mapped", "corvantaconnection", "corvantahost", "authorization"})
        EXPECT_FALSE(anonymous.contains(h)) << h;

    // The same headers are handed out for use outside the client. The names are compared in upper
    // case here and in lower case in the peer's record; HTTP header names ignore case.
    const auto headers = runTask(client.primaryHttpHeaders());
    EXPECT_EQ(headers.value("CORVANTACONNECTION"), "SP");
    EXPECT_EQ(headers.value("MAPPED"), "primary@x.test");
    EXPECT_EQ(headers.value("Authorization"), "Bearer tok-T1");
    EXPECT_FALSE(headers.contains("CORVANTAHOST"));
}

// Follows the mapped header through three requests on T2 while the primary login changes. The
// header is fixed when a client is made, so a new login shows only after the cached client has
// been dropped.
TEST_F(BackendClientTest, ASignInChangeDropsTheCachedClientSoTheNewLoginIsSent) {
    BackendClient client(connections, tokens, clock);
    runTask(client.checkUserTenantAdmin("T2"));
    // Another user signs in to the primary connection.
    connections.list[1].login = QStringLiteral("second@x.test");
    runTask(client.checkUserTenantAdmin("T2"));
    // The change is reported as "t1" and still matches T1. As T1 is the primary, its change clears
    // the whole cache, T2's client included.
    tokens.changed(QStringLiteral("t1"));
    EXPECT_EQ(client.cachedClients(), 0);
    runTask(client.checkUserTenantAdmin("T2"));
    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["headers"]["mapped"], "primary@x.test");
    EXPECT_EQ(seen[1]["headers"]["mapped"], "primary@x.test");  // cached until the change
    EXPECT_EQ(seen[2]["headers"]["mapped"], "second@x.test");
    // A change of another connection drops only its own client.
    runTask(client.getWorkspace());
    tokens.changed(QStringLiteral("T2"));
    // Before the change two clients were cached, T2's from the request above and the primary's
    // from getWorkspace. T2 is not the primary, so only its own goes.
    EXPECT_EQ(client.cachedClients(), 1);
}

TEST_F(BackendClientTest, ATokenStoredAfterTheClientWasMadeIsSentAndSignInChangesAreWatched) {
    // Start-up makes the backend client before anyone has signed in.
    tokens.none = true;
    BackendClient client(connections, tokens, clock);
    // With no token available the request still goes out, just without an authorization header.
    runTask(client.checkUserTenantAdmin("T2"));
    tokens.none = false;
    // The same cached client sends the token now, so the token is looked up for each request,
    // unlike the mapped login, which is fixed when the client is made.
    runTask(client.checkUserTenantAdmin("T2"));
    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0]["headers"].contains("authorization"));
    EXPECT_EQ(seen[1]["headers"]["authorization"], "Bearer tok-T2") << "the cached client too";
    // The client was built while nobody was signed in, and it must still be listening for sign-in
    // changes.
    tokens.changed(QStringLiteral("T2"));
    EXPECT_EQ(client.cachedClients(), 0);
}

namespace {

// Kept outside the fixture because Qt's message handler is a plain function pointer and cannot
// capture a test's state. The test that uses it has to clear it first.
QStringList debugLines;

void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    debugLines.push_back(message);
}

// Matches the start only, so a test need not fix the details that follow the message.
bool anyLineStartsWith(const QString& start) {
    return std::any_of(debugLines.begin(), debugLines.end(),
                       [&](const QString& line) { return line.startsWith(start); });
}

}  // namespace

TEST_F(BackendClientTest, FailuresAreLoggedOrPrintedWithTheirTexts) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath("log.txt");
    // The logger is shared by the whole process, so a test that points it at its temporary folder
    // must reset it before that folder is removed.
    logger().setOutputPath(logPath);
    debugLines.clear();
    // The previous handler is kept and put back before the log is read; otherwise later tests
    // would go on filling debugLines.
    const auto previous = qInstallMessageHandler(keepDebugLine);

    BackendClient client(connections, tokens, clock);
    // The operation swallows the refusal of the local connection and answers false, so the printed
    // line and the log entry are the only traces of the cause.
    EXPECT_FALSE(runTask(client.checkUserTenantAdmin("local-device")));
    EXPECT_TRUE(anyLineStartsWith("FATAL: Local connections are not supported for back end"));
    peer.setScenario({{"fail", "graphql"}});
    EXPECT_TRUE(runTask(client.checkDrivesOwner({"A"}, "T2")).empty());
    // The owner check runs at every start: its notes go to the log, not the console.
    EXPECT_FALSE(anyLineStartsWith("Running User Owner Check Back-End function..."));
    // Leaving only the local connection makes the next call fail for want of a primary one, which
    // gives the workspace error looked for in the log.
    connections.list = {connections.list[0]};
    BackendClient lonely(connections, tokens, clock);
    EXPECT_FALSE(runTask(lonely.changeWorkspace("{}")));

    qInstallMessageHandler(previous);
    logger().setOutputPath(QString());
    const QString log = QString::fromUtf8(corvanta::test::readFile(logPath));
    EXPECT_TRUE(log.contains("Error getting checking tenant admin")) << log.toStdString();
    EXPECT_TRUE(log.contains("Error changing workspace")) << log.toStdString();
    // The closing line break shows that this note is a whole line. The exception note below is
    // matched without one, because more text follows it.
    EXPECT_TRUE(log.contains("[D]  Running User Owner Check Back-End function...\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("[D]  Exception while checking owner rights ")) << log.toStdString();
}

// The error reports of the PDF text check reach the backend's log through the primary
// connection, and a report never fails, whatever the backend answers.
TEST_F(BackendClientTest, ErrorReportsReachTheBackendLogAndNeverFail) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath("log.txt");
    logger().setOutputPath(logPath);
    BackendClient client(connections, tokens, clock);
    // The reports ask a function for the client each time rather than holding it, so the function
    // may also return null, as tested further down. The client is declared first and so outlives
    // them.
    LogUtils reports([&client] { return &client; });

    runTask(reports.logErrorInfo("invalid file format", "PdfUtils::hasText"));
    json seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]["validationErrors"].empty()) << seen[0].dump();
    EXPECT_EQ(seen[0]["headers"]["authorization"], "Bearer tok-T1");
    // The caller supplies only the text and the trace; level, platform and event name are the same
    // for each report.
    EXPECT_EQ(seen[0]["body"]["variables"]["logInput"], json({{"logLevel", "ERROR"},
                                                              {"platform", "WINDOWS"},
                                                              {"text", "invalid file format"},
                                                              {"stacktrace", "PdfUtils::hasText"},
                                                              {"eventName", "PDF Extract"}}));

    // A damaged PDF answers false only once its report has been sent.
    peer.reset();
    // The content starts like a PDF but has no readable body, so the check gets as far as opening
    // it and fails there.
    corvanta::test::writeFile(dir.filePath("damaged.pdf"), "%PDF-1.4\nthis is not a pdf at all");
    EXPECT_FALSE(runTask(PdfUtils::hasText(dir.filePath("damaged.pdf"), &reports)));
    seen = peer.requests();
    // The request is already recorded when runTask returns, so the report is awaited, not left
    // running in the background.
    ASSERT_EQ(seen.size(), 1u);
    const json& sent = seen[0]["body"]["variables"]["logInput"];
    EXPECT_EQ(sent["eventName"], "PDF Extract");
    EXPECT_EQ(sent["stacktrace"], "PdfUtils::hasText");
    EXPECT_FALSE(sent["text"].get<std::string>().empty());
    // A readable PDF, or no PDF at all, reports nothing.
    peer.reset();
    // A file without the PDF header also answers false, but counts as no PDF rather than a damaged
    // one, so no report is sent.
    corvanta::test::writeFile(dir.filePath("notes.txt"), "text");
    EXPECT_FALSE(runTask(PdfUtils::hasText(dir.filePath("notes.txt"), &reports)));
    EXPECT_TRUE(peer.requests().empty());

    // Refusals, broken answers and time-outs of the backend end the report quietly.
    for (const char* failure : {"graphql", "http", "timeout", "unauthorized"}) {
        peer.reset();
        peer.setScenario({{"fail", failure}});
        EXPECT_NO_THROW(runTask(reports.logErrorInfo("broken", "trace"))) << failure;
        // Exactly one request per failure: the report is tried once, not repeated, and the error
        // is swallowed.
        EXPECT_EQ(peer.requests().size(), 1u) << failure;
    }
    // Without a backend client, or without a primary connection, nothing is sent.
    peer.reset();
    EXPECT_NO_THROW(runTask(LogUtils().logErrorInfo("offline", "trace")));
    EXPECT_NO_THROW(runTask(LogUtils([] { return nullptr; }).logErrorInfo("offline", "trace")));
    // The third offline case has a client but only a local connection, so the report is given up
    // before a request is made.
    connections.list = {connections.list[0]};
    BackendClient lonely(connections, tokens, clock);
    EXPECT_NO_THROW(
        runTask(LogUtils([&lonely] { return &lonely; }).logErrorInfo("offline", "trace")));
    EXPECT_TRUE(peer.requests().empty());

    // Every report is also one line of the local log, in the logger's error form.
    logger().setOutputPath(QString());
    const QString log = QString::fromUtf8(corvanta::test::readFile(logPath));
    for (const char* text : {"invalid file format", "broken", "offline"})
        EXPECT_TRUE(log.contains(Logger::formatLine(LogLevel::Error, "PDF Extract", text) + "\n"))
            << text << "\n"
            << log.toStdString();
    // The sum follows the test: one direct report, one for the damaged PDF, four under backend
    // failures and three offline, 9 in all. The text file adds none, and a failed sending does not
    // log a second line with this name.
    EXPECT_EQ(log.count(QStringLiteral("PDF Extract")), 1 + 1 + 4 + 3) << log.toStdString();
}

namespace {

// Builds one stored value together with its field's description, as a listing answer carries it.
// The field id is 7 for each value, so the type, name and options are what tell the fields apart.
json valueOf(const char* document, const char* value, int type, const char* name,
             json items = json::array()) {
    return {{"value", value},
            {"customFieldId", 7},
            {"documentGuid", document},
            {"customField",
             {{"customFieldName", name},
              {"customFieldId", 7},
              {"customFieldTypeENumber", type},
              {"type", "string"},
              {"customFieldSelectionItems", std::move(items)}}}};
}

// Writes each chip as text, value, then colour and single items where present. An absent part
// leaves no gap: "[Colour: Green|Green|Green;]" has no colour, and its last part is the item list,
// marked by the semicolon.
std::string chipsText(const std::vector<BackEndQuickResult>& chips) {
    std::string out;
    for (const auto& chip : chips) {
        out += "[" + chip.text.toStdString() + "|" + chip.value.toStdString();
        if (chip.fieldColor) out += "|" + chip.fieldColor->toStdString();
        if (chip.multiTagItems) {
            out += "|";
            for (const auto& item : *chip.multiTagItems) out += item.toStdString() + ";";
        }
        out += "]";
    }
    return out;
}

}  // namespace

TEST_F(BackendClientTest, TagChipsOfAListingPageComeInOneRequest) {
    BackendClient client(connections, tokens, clock);
    const json options =
        json::array({{{"text", "Blue"}, {"color", "#0000ff"}, {"id", 1}, {"order", 1}},
                     {{"text", "Red"}, {"color", "#ff0000"}, {"id", 2}, {"order", 2}}});
    json values = json::object();
    values["D1"] = json::array(
        {valueOf("D1", "Red", 7, "Colour", options), valueOf("D1", "Green", 7, "Colour", options)});
    // json::array makes this a list of one; with plain braces around a single value, some
    // compilers copy the value instead of wrapping it.
    values["D2"] = json::array({valueOf("D2", "a,,b", 8, "Tags")});
    values["D3"] = json::array({valueOf("D3", "lib-7", 9, "Library")});
    json data = json::object();
    // Only D1 has both a document type and values. D2 and D3 have values alone, so their chips
    // start without a type chip, and D4 is asked for but has no answer.
    data["documentTypes"] = {{"D1", "Invoice"}, {"D9", "Never asked"}};
    data["customFieldValues"] = std::move(values);
    peer.setScenario({{"data", std::move(data)}});
    const auto tags = runTask(client.getTags({"D1", "D2", "D3", "D4"}, QString("T2")));
    struct Row {
        const char* document;
        std::optional<std::string> chips;  // none: no entry
    };
    const Row rows[] = {
        // The type's chip first, then the values in the server's order; a select value takes
        // the colour of its option, and one that matches none has no colour.
        {"D1", "[Invoice|Invoice][Colour: Red|Red|#ff0000|Red;][Colour: Green|Green|Green;]"},
        // The single items of a multi-value field leave out empty pieces.
        {"D2", "[Tags: a,,b|a,,b|a;b;]"},
        // Library-selection values give no chip, but the document has its entry.
        {"D3", ""},
        {"D4", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto it = tags.find(QString::fromLatin1(row.document));
        // Presence is compared first, because D3 must have an entry with no chips while D4 must
        // have no entry. ASSERT stops the test before a missing entry could be dereferenced.
        ASSERT_EQ(it != tags.end(), row.chips.has_value()) << row.document;
        if (row.chips) {
            EXPECT_EQ(chipsText(it->second), *row.chips) << row.document;
        }
    }
    EXPECT_EQ(tags.at("D1")[0].tagType, TagType::documentType);
    EXPECT_EQ(tags.at("D1")[1].tagType, TagType::customField);
    EXPECT_EQ(tags.at("D1")[1].customField->customFieldName, "Colour");

    const json seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u) << "one request for the whole page";
    EXPECT_EQ(seen[0]["body"]["variables"]["documentGuids"], json::array({"D1", "D2", "D3", "D4"}));
    // The operation name is sent as null although the query text names itself getFileTags, so the
    // name has to be looked for in the text.
    EXPECT_EQ(seen[0]["body"]["operationName"], nullptr);
    EXPECT_NE(seen[0]["body"]["query"].get<std::string>().find("query getFileTags"),
              std::string::npos);
    EXPECT_TRUE(seen[0]["validationErrors"].empty());
    EXPECT_EQ(seen[0]["headers"]["authorization"], "Bearer tok-T2") << "the given connection";

    // A local connection is refused before any request; the error is logged, nothing thrown.
    QTemporaryDir dir;
    const QString logPath = dir.filePath("log.txt");
    logger().setOutputPath(logPath);
    EXPECT_TRUE(runTask(client.getTags({"D1"}, QString("local-device"))).empty());
    logger().setOutputPath(QString());
    EXPECT_TRUE(corvanta::test::readFile(logPath).contains("Error loading tags"));
    // The count is still the one request from the page above, so the local connection sent
    // nothing.
    EXPECT_EQ(peer.requests().size(), 1u);
}
