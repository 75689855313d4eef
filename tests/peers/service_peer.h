#pragma once

// The Node.js peer of one storage service (a folder under tests/peers/ with its server.js),
// started once per test program on the first `Peer::shared()` call (see peers/node_peer.h) and
// stopped when the program ends, with the control routes every such peer answers. Tests trust
// its authority with `trust()` and reset it between cases.
#include <QCoreApplication>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <vector>

#include "peers/node_peer.h"

namespace corvanta::test {

template <class Peer>
class ServicePeer : public NodePeer {
public:
    static Peer& shared() {
        static std::unique_ptr<Peer> peer;
        if (!peer) {
            peer.reset(new Peer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

    // Seeding a large listing takes a while.
    nlohmann::json call(const QString& path, const nlohmann::json& body) {
        return NodePeer::call(path, body, 30000);
    }
    void reset() { call("/_control/reset", nlohmann::json::object()); }
    void acceptToken(const QString& token, int expiresInMs = 0) {
        nlohmann::json body{{"token", token.toStdString()}};
        if (expiresInMs > 0) body["expiresInMs"] = expiresInMs;
        call("/_control/token", body);
    }
    void expireToken(const QString& token) {
        call("/_control/expire", {{"token", token.toStdString()}});
    }
    void setSwitches(const nlohmann::json& switches) { call("/_control/switches", switches); }
    nlohmann::json log() { return call("/_control/log", nullptr); }

protected:
    // `folder`: the peer's folder under tests/peers/.
    explicit ServicePeer(const QString& folder)
        : NodePeer(QStringLiteral("tests/peers/") + folder, QStringLiteral("server.js")) {}

    // The "ids" of a seeding answer.
    template <class Id>
    static std::vector<Id> ids(const nlohmann::json& answer) {
        std::vector<Id> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array())) {
            if constexpr (std::is_same_v<Id, QString>)
                out.push_back(QString::fromStdString(id.get<std::string>()));
            else
                out.push_back(id.get<Id>());
        }
        return out;
    }
};

}  // namespace corvanta::test
