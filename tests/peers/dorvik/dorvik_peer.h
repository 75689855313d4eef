#pragma once

// Starts the Node.js peer of the individual-storage service (this folder) once per test program
// (the first `shared()` call; see peers/node_peer.h) and stops it when the program ends. Tests
// trust its authority with `trust()` and reset it between cases.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/node_peer.h"

namespace corvanta::test {

class DorvikPeer : public NodePeer {
public:
    static DorvikPeer& shared() {
        static std::unique_ptr<DorvikPeer> peer;
        if (!peer) {
            peer.reset(new DorvikPeer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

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
    void acceptUser(const QString& user, const QString& password) {
        call("/_control/user",
             {{"user", user.toStdString()}, {"password", password.toStdString()}});
    }
    void addLibrary(const QString& id, const QString& name) {
        call("/_control/library", {{"id", id.toStdString()}, {"name", name.toStdString()}});
    }
    void setSwitches(const nlohmann::json& switches) { call("/_control/switches", switches); }
    std::vector<QString> seed(const QString& parentId, const nlohmann::json& items) {
        return ids(
            call("/_control/seed", {{"parentId", parentId.toStdString()}, {"items", items}}));
    }
    std::vector<QString> seedMany(const QString& parentId, int count, int folders = 0) {
        return ids(
            call("/_control/seed",
                 {{"parentId", parentId.toStdString()}, {"count", count}, {"folders", folders}}));
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }
    // The requests to one path, in order.
    std::vector<nlohmann::json> requests(const std::string& path) {
        std::vector<nlohmann::json> out;
        for (const auto& entry : log())
            if (entry.value("path", "") == path) out.push_back(entry);
        return out;
    }
    nlohmann::json object(const QString& guid) {
        return call(QStringLiteral("/_control/object?guid=%1")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(guid))),
                    nullptr);
    }

private:
    DorvikPeer() : NodePeer(QStringLiteral("tests/peers/dorvik"), QStringLiteral("server.js")) {}

    static std::vector<QString> ids(const nlohmann::json& answer) {
        std::vector<QString> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array()))
            out.push_back(QString::fromStdString(id.get<std::string>()));
        return out;
    }
};

}  // namespace corvanta::test
