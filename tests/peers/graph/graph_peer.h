#pragma once

// Starts the Node.js Graph peer of this folder once per test program (the first `shared()`
// call; see peers/service_peer.h) and stops it when the program ends. It listens on two ports: the
// API origin and the storage origin of pre-authorised addresses. Tests trust its authority with
// `trust()` and reset the peer between cases.
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/service_peer.h"

namespace corvanta::test {

class GraphPeer : public ServicePeer<GraphPeer> {
public:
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

    // Adds items under the parent (the drive's root when empty); answers their ids.
    std::vector<QString> seed(const QString& drive, const nlohmann::json& items,
                              const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"items", items}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids<QString>(call("/_control/seed", body));
    }
    std::vector<QString> seedMany(const QString& drive, int count, const QString& parentId = {}) {
        nlohmann::json body{{"drive", drive.toStdString()}, {"count", count}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids<QString>(call("/_control/seed", body));
    }
    QString rootId(const QString& drive) {
        return QString::fromStdString(call("/_control/seed", {{"drive", drive.toStdString()},
                                                              {"items", nlohmann::json::array()}})
                                          .value("rootId", ""));
    }
    nlohmann::json item(const QString& drive, const QString& id) {
        return call(QStringLiteral("/_control/item?drive=%1&id=%2")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(drive)),
                             QString::fromLatin1(QUrl::toPercentEncoding(id))),
                    nullptr);
    }

private:
    friend class ServicePeer<GraphPeer>;
    GraphPeer() : ServicePeer(QStringLiteral("graph")) {}
};

}  // namespace corvanta::test
