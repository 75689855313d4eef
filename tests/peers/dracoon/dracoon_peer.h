#pragma once

// Starts the Node.js DRACOON peer of this folder once per test program (the first `shared()`
// call; see peers/node_peer.h) and stops it when the program ends. It listens on two ports: the
// server itself and the storage origin of pre-signed addresses (which also answers the
// backend's document-editor sessions). Tests trust its authority with `trust()` and reset the
// peer between cases.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/node_peer.h"

namespace corvanta::test {

class DracoonPeer : public NodePeer {
public:
    static DracoonPeer& shared() {
        static std::unique_ptr<DracoonPeer> peer;
        if (!peer) {
            peer.reset(new DracoonPeer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

    int storagePort() const { return ports().value(1); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(storagePort());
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
    void setClient(const QString& clientId, const QString& secret) {
        call("/_control/client",
             {{"clientId", clientId.toStdString()}, {"secret", secret.toStdString()}});
    }
    void addCode(const QString& code) { call("/_control/code", {{"code", code.toStdString()}}); }
    void addRefreshToken(const QString& token) {
        call("/_control/refresh-token", {{"token", token.toStdString()}});
    }
    // Adds nodes under the parent (0: rooms); answers their node numbers (files: reference ids).
    std::vector<long long> seed(long long parentId, const nlohmann::json& items) {
        return ids(call("/_control/seed", {{"parentId", parentId}, {"items", items}}));
    }
    std::vector<long long> seedMany(long long parentId, int count) {
        return ids(call("/_control/seed", {{"parentId", parentId}, {"count", count}}));
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }
    nlohmann::json node(long long id) {
        return call(QStringLiteral("/_control/node?id=%1").arg(id), nullptr);
    }

private:
    DracoonPeer() : NodePeer(QStringLiteral("tests/peers/dracoon"), QStringLiteral("server.js")) {}

    static std::vector<long long> ids(const nlohmann::json& answer) {
        std::vector<long long> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array()))
            out.push_back(id.get<long long>());
        return out;
    }
};

}  // namespace corvanta::test
