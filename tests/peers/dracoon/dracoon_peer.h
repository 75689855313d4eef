#pragma once

// Starts the Node.js DRACOON peer of this folder once per test program (the first `shared()`
// call; see peers/service_peer.h) and stops it when the program ends. It listens on two ports: the
// server itself and the storage origin of pre-signed addresses (which also answers the
// backend's document-editor sessions). Tests trust its authority with `trust()` and reset the
// peer between cases.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/service_peer.h"

namespace corvanta::test {

class DracoonPeer : public ServicePeer<DracoonPeer> {
public:
    int storagePort() const { return ports().value(1); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(storagePort());
    }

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
        return ids<long long>(call("/_control/seed", {{"parentId", parentId}, {"items", items}}));
    }
    std::vector<long long> seedMany(long long parentId, int count) {
        return ids<long long>(call("/_control/seed", {{"parentId", parentId}, {"count", count}}));
    }
    nlohmann::json node(long long id) {
        return call(QStringLiteral("/_control/node?id=%1").arg(id), nullptr);
    }

private:
    friend class ServicePeer<DracoonPeer>;
    DracoonPeer() : ServicePeer(QStringLiteral("dracoon")) {}
};

}  // namespace corvanta::test
