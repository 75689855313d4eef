#pragma once

// Starts the Node.js Google Drive peer of this folder once per test program (the first
// `shared()` call; see peers/service_peer.h) and stops it when the program ends. It listens on two
// ports: the API origin (token endpoint, user info, Drive API) and the storage origin of upload
// sessions and thumbnails. Tests trust its authority with `trust()` and reset it between cases.
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/service_peer.h"

namespace corvanta::test {

class GDrivePeer : public ServicePeer<GDrivePeer> {
public:
    static constexpr const char* kClientId = "gdrive-test-client";
    static constexpr const char* kClientSecret = "gdrive-test-secret";
    static constexpr const char* kRootId = "0AROOTFOLDER";

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }
    QString storageOrigin() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(namedPort("storage"));
    }

    // A code the token endpoint exchanges once, for the redirect address given.
    void addCode(const QString& code, const QString& redirect) {
        call("/_control/code",
             {{"code", code.toStdString()}, {"redirect", redirect.toStdString()}});
    }
    // Adds items under the parent (the root when empty); answers their ids.
    std::vector<QString> seed(const nlohmann::json& items, const QString& parentId = {}) {
        nlohmann::json body{{"items", items}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids<QString>(call("/_control/seed", body));
    }
    std::vector<QString> seedMany(int count, const QString& parentId = {}) {
        nlohmann::json body{{"count", count}};
        if (!parentId.isEmpty()) body["parentId"] = parentId.toStdString();
        return ids<QString>(call("/_control/seed", body));
    }
    nlohmann::json item(const QString& id) {
        return call(QStringLiteral("/_control/item?id=%1")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(id))),
                    nullptr);
    }

private:
    friend class ServicePeer<GDrivePeer>;
    GDrivePeer() : ServicePeer(QStringLiteral("gdrive")) {}
};

}  // namespace corvanta::test
