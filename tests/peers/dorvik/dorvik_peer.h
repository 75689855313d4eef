#pragma once

// Starts the Node.js peer of the individual-storage service (this folder) once per test program
// (the first `shared()` call; see peers/service_peer.h) and stops it when the program ends. Tests
// trust its authority with `trust()` and reset it between cases.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "peers/service_peer.h"

namespace corvanta::test {

class DorvikPeer : public ServicePeer<DorvikPeer> {
public:
    void acceptUser(const QString& user, const QString& password) {
        call("/_control/user",
             {{"user", user.toStdString()}, {"password", password.toStdString()}});
    }
    void addLibrary(const QString& id, const QString& name) {
        call("/_control/library", {{"id", id.toStdString()}, {"name", name.toStdString()}});
    }
    std::vector<QString> seed(const QString& parentId, const nlohmann::json& items) {
        return ids<QString>(
            call("/_control/seed", {{"parentId", parentId.toStdString()}, {"items", items}}));
    }
    std::vector<QString> seedMany(const QString& parentId, int count, int folders = 0) {
        return ids<QString>(
            call("/_control/seed",
                 {{"parentId", parentId.toStdString()}, {"count", count}, {"folders", folders}}));
    }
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
    friend class ServicePeer<DorvikPeer>;
    DorvikPeer() : ServicePeer(QStringLiteral("dorvik")) {}
};

}  // namespace corvanta::test
