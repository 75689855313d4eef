#pragma once

// Starts the Node.js backend peer of this folder for one test (see peers/node_peer.h).
#include <QUrl>
#include <nlohmann/json.hpp>

#include "peers/node_peer.h"

namespace corvanta::test {

class BackendPeer : public NodePeer {
public:
    BackendPeer() : NodePeer(QStringLiteral("tests/peers/backend"), QStringLiteral("server.js")) {}

    QUrl url(const QString& path = QStringLiteral("/graphql")) const { return NodePeer::url(path); }
    QUrl webSocketUrl() const { return QUrl(QStringLiteral("wss://%1/graphql").arg(host())); }

    // Scenario keys: "fail" ("graphql", "http", "timeout", "unauthorized"), "failTimes",
    // "message", "delayMs", "data", "preview".
    void setScenario(const nlohmann::json& scenario) { call("/control", {{"scenario", scenario}}); }
    void reset() { call("/reset", nlohmann::json::object()); }
    nlohmann::json requests() { return call("/requests", nullptr); }
    int publish(int value) { return call("/publish", {{"value", value}}).value("subscribers", 0); }
    int dropSockets() { return call("/drop", nlohmann::json::object()).value("dropped", 0); }
};

}  // namespace corvanta::test
