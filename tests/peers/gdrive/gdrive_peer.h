#pragma once

// Starts the Node.js Google Drive peer of this folder once per test program (the first
// `shared()` call; see peers/node_peer.h) and stops it when the program ends. It listens on two
// ports: the API origin (token endpoint, user info, Drive API) and the storage origin of upload
// sessions and thumbnails. Tests trust its authority with `trust()` and reset it between cases.
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/node_peer.h"

namespace corvanta::test {

class GDrivePeer : public NodePeer {
public:
    static constexpr const char* kClientId = "gdrive-test-client";
    static constexpr const char* kClientSecret = "gdrive-test-secret";
    static constexpr const char* kRootId = "0AROOTFOLDER";

    static GDrivePeer& shared() {
        static std::unique_ptr<GDrivePeer> peer;
        if (!peer) {
            peer.reset(new GDrivePeer());
            // Stopped while the application object still lives.
            qAddPostRoutine([] { peer.reset(); });
        }
        return *peer;
    }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(namedPort("storage"));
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
    // A code the token endpoint exchanges once, for the redirect address given.
    void addCode(const QString& code, const QString& redirect) {
        call("/_control/code",
             {{"code", code.toStdString()}, {"redirect", redirect.toStdString()}});
    }
    void setSwitches(const nlohmann::json& switches) { call("/_control/switches", switches); }
    // Adds items under the parent (the root when empty); answers their ids.
    std::vector<QString> seed(const nlohmann::json& items, const QString& parentId = {}) {
        nlohmann::json body{{"items", items}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    std::vector<QString> seedMany(int count, const QString& parentId = {}) {
        nlohmann::json body{{"count", count}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids(call("/_control/seed", body));
    }
    nlohmann::json log() { return call("/_control/log", nullptr); }
    nlohmann::json item(const QString& id) {
        return call(QStringLiteral("/_control/item?id=%1")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(id))),
                    nullptr);
    }

private:
    GDrivePeer() : NodePeer(QStringLiteral("tests/peers/gdrive"), QStringLiteral("server.js")) {}

    static std::vector<QString> ids(const nlohmann::json& answer) {
        std::vector<QString> out;
        for (const auto& id : answer.value("ids", nlohmann::json::array()))
            out.push_back(QString::fromStdString(id.get<std::string>()));
        return out;
    }
};

}  // namespace corvanta::test
