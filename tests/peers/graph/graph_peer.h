#pragma once

// Starts the Node.js Graph peer of this folder once per test program (the first `shared()`
// call; see peers/node_peer.h) and stops it when the program ends. It listens on two ports: the
// API origin and the storage origin of pre-authorised addresses. Tests trust its authority with
// `trust()` and reset the peer between cases.
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/node_peer.h"

namespace corvanta::test {

class GraphPeer : public NodePeer {
public:
    static GraphPeer& shared() {
        static std::unique_ptr<GraphPeer> peer;
        if (!peer) {
            peer.reset(new GraphPeer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

    // The Graph root, ending in "/".
    QString base() const { return QStringLiteral("https://127.0.0.1:%1/").arg(apiPort()); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(storagePort());
    }
    int apiPort() const { return port(); }
    int storagePort() const { return ports().value(1); }
    // The Resource Manager root, without trailing "/".
    QString resourceManagerRoot() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(ports().value(2));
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
    // Adds items under the parent (the drive's root when empty); answers their ids.
    std::vector<QString> seed(const QString& drive, const nlohmann::json& items,
                              const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"items", items}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    std::vector<QString> seedMany(const QString& drive, int count, const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"count", count}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    QString rootId(const QString& drive) {
        return QString::fromStdString(call("/_control/seed", {{"drive", drive.toStdString()},
                                                              {"items", nlohmann::json::array()}})
                                          .value("rootId", ""));
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }
    nlohmann::json item(const QString& drive, const QString& id) {
        return call(QStringLiteral("/_control/item?drive=%1&id=%2")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(drive)),
                             QString::fromLatin1(QUrl::toPercentEncoding(id))),
                    nullptr);
    }

private:
    GraphPeer() : NodePeer(QStringLiteral("tests/peers/graph"), QStringLiteral("server.js")) {}

    static std::vector<QString> ids(const nlohmann::json& answer) {
        std::vector<QString> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array()))
            out.push_back(QString::fromStdString(id.get<std::string>()));
        return out;
    }
};

}  // namespace corvanta::test
