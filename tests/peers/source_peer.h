#pragma once

// The Node.js peers of the data sources (tests/peers/atlassian, zoho, budibase), each started
// once per test program on first use and stopped when the program ends; tests reset it between
// cases.
#include <QCoreApplication>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "peers/node_peer.h"

namespace corvanta::test {

class SourcePeer : public NodePeer {
public:
    // `name`: the folder under tests/peers/.
    static SourcePeer& shared(const QString& name) {
        static std::map<QString, std::unique_ptr<SourcePeer>> peers;
        auto& peer = peers[name];
        if (!peer) {
            peer.reset(new SourcePeer(name));
            // Stopped while the application object still lives.
            static bool cleanup = false;
            if (!cleanup) {
                cleanup = true;
                qAddPostRoutine([] { peers.clear(); });
            }
        }
        return *peer;
    }

    QString origin() const { return QStringLiteral("https://%1").arg(host()); }
    void reset() { call("/_control/reset", nlohmann::json::object()); }
    void setSwitches(const nlohmann::json& switches) { call("/_control/switches", switches); }
    void acceptToken(const QString& token) {
        call("/_control/token", {{"token", token.toStdString()}});
    }
    void expireToken(const QString& token) {
        call("/_control/expire", {{"token", token.toStdString()}});
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }

private:
    explicit SourcePeer(const QString& name)
        : NodePeer(QStringLiteral("tests/peers/") + name, QStringLiteral("server.js")) {}
};

}  // namespace corvanta::test
