#pragma once

// Starts the Node.js backend peer of this folder for one test (see peers/node_peer.h), with a
// CONNECT proxy on a second port.
#include <gtest/gtest.h>

#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>

#include "peers/node_peer.h"

namespace corvanta::test {

class BackendPeer : public NodePeer {
public:
    BackendPeer()
        : NodePeer(QStringLiteral("tests/peers/backend"), QStringLiteral("server.js"),
                   {QStringLiteral("*.storage.example.test")}) {}

    // The CONNECT proxy: names under "storage.example.test" reach the HTTPS port through it
    // (the server certificate covers them); names starting with "unknown" get 502.
    int proxyPort() const { return namedPort("proxy"); }
    QUrl url(const QString& path = QStringLiteral("/graphql")) const { return NodePeer::url(path); }
    QUrl webSocketUrl() const { return QUrl(QStringLiteral("wss://%1/graphql").arg(host())); }

    // Scenario keys: "fail" ("graphql", "http", "timeout", "unauthorized"), "failTimes",
    // "message", "delayMs", "delayOperation", "hold", "data", "preview", "registrations", "rest",
    // "refuseTypeAt", "fieldHasError", "ops" (document_types.js).
    void setScenario(const nlohmann::json& scenario) { call("/control", {{"scenario", scenario}}); }
    // Requests naming a root field of the scenario's "hold" wait until it is released; then
    // they and later ones go. `held` counts those waiting.
    void release(const char* field) { call("/release", {{"field", field}}); }
    int held(const char* field) { return call("/held", nullptr).value(field, 0); }
    void reset() { call("/reset", nlohmann::json::object()); }
    nlohmann::json requests() { return call("/requests", nullptr); }
    nlohmann::json restRequests() { return call("/rest", nullptr); }
    nlohmann::json tunnels() { return call("/tunnels", nullptr); }
    // The inputs of setDocumentTypeByDocId stored so far.
    nlohmann::json assignments() { return call("/assignments", nullptr); }
    // The document types and custom fields created so far: {"types": [...], "fields": [...]}.
    nlohmann::json created() { return call("/created", nullptr); }
    // The registerTags inputs of plain uploads so far.
    nlohmann::json registrations() { return call("/registrations", nullptr); }
    // The task boards and task items as stored: {"boards": [...], "tasks": [...]}.
    nlohmann::json taskBoards() { return call("/taskBoards", nullptr); }
    // The trainDocumentTypeByDocIdV3 inputs so far (the file as its name and size).
    nlohmann::json trainings() { return call("/trainings", nullptr); }
    int publish(int value) { return call("/publish", {{"value", value}}).value("subscribers", 0); }
    int dropSockets() { return call("/drop", nlohmann::json::object()).value("dropped", 0); }
};

// A fixture whose test suite shares one peer, reset before every test.
class BackendPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<BackendPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }
    void SetUp() override { peer.reset(); }

    static inline std::unique_ptr<BackendPeer> peer_;
    BackendPeer& peer = *peer_;
};

}  // namespace corvanta::test
