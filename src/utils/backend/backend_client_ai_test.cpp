/*
 * Runs the AI calls of BackendClient against a fake backend peer that answers from a scripted
 * scenario and records each request. SetUp builds two connections: T1 with lib-1 and lib-2, and
 * T2, flagged as the AI connection, with lib-ai. The test sets a scenario, runs a call to
 * completion with runTask, then checks both the returned value and, through variablesOf, the
 * variables that were sent.
 */
#include <gtest/gtest.h>

#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

class BackendAiTest : public BackendPeerTest {
protected:
    void SetUp() override {
        BackendPeerTest::SetUp();
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        BackendConnection ai = backendConnection("T2", "ai-kind", "me@x.test", false);
        ai.isAiConnection = true;
        connections.list = {backendConnection("T1", "SP", "me@x.test", true), ai};
        connections.drives = {{"lib-1", "T1"}, {"lib-2", "T1"}, {"lib-ai", "T2"}};
        connections.libraries = {
            {"lib-1", "T1", false}, {"lib-2", "T1", false}, {"lib-ai", "T2", false}};
    }
    // Returns the variables of the first recorded request whose query holds the field name
    // followed by an opening bracket, or null if there is none. The bracket stops a longer name
    // with the same beginning from matching. Requests passed on the way must also have no
    // validation errors.
    json variablesOf(const std::string& field) {
        for (const auto& r : peer.requests()) {
            EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
            if (r["body"].value("query", std::string()).find(field + "(") != std::string::npos)
                return r["body"]["variables"];
        }
        return nullptr;
    }
    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
};

TEST_F(BackendAiTest, DrivesIndexingAndPromptOnThePrimaryConnection) {
    BackendClient client(connections, tokens, clock);
    peer.setScenario({{"aiDrives", {"lib-2"}}, {"aiIndexing", {"lib-2"}}, {"aiAnswer", "42"}});
    // The scenario names only lib-2 as an AI drive, yet lib-ai is expected too, since it belongs
    // to the connection flagged isAiConnection.
    EXPECT_EQ(runTask(client.getAiCompatibleLibraries()), (QStringList{"lib-2", "lib-ai"}));
    EXPECT_EQ(variablesOf("driveAiStatusByDriveIds")["driveIds"],
              json({"lib-1", "lib-2", "lib-ai"}));
    EXPECT_EQ(runTask(client.getAiIndexingLibraries({"lib-1", "lib-2"})), QStringList{"lib-2"});
    EXPECT_EQ(runTask(client.predictAiData(QStringLiteral("How many?"))), QStringLiteral("42"));
    EXPECT_EQ(variablesOf("predictDataAi"), json({{"driveId", ""}, {"prompt", "How many?"}}));

    // A null answer without an error reads as an empty result, whereas the failures below must
    // throw.
    peer.setScenario({{"aiAnswer", nullptr}});
    EXPECT_FALSE(runTask(client.predictAiData(QStringLiteral("x"))));

    // Errors on command: the drive lists are empty (the AI connection's drives too), the prompt
    // fails.
    for (const char* failure : {"graphql", "http"}) {
        SCOPED_TRACE(failure);
        peer.setScenario({{"fail", failure}});
        EXPECT_TRUE(runTask(client.getAiCompatibleLibraries()).isEmpty());
        EXPECT_TRUE(runTask(client.getAiIndexingLibraries({"lib-1"})).isEmpty());
        EXPECT_ANY_THROW(runTask(client.predictAiData(QStringLiteral("x"))));
    }
}

}  // namespace
